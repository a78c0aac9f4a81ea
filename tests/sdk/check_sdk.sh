#!/bin/sh
# The Windows SDK package: makes the ZIP with cpack from a built mingw tree, checks that it
# holds every file a Windows host developer needs, that the MSVC import library lists the
# three exports at their ordinals and that the DLL's version resource names its maker, and
# builds examples/host.c against the unpacked ZIP alone, both ways (loading the DLL at run
# time; linking -lcssfilter with -static) and the CMake consumer project against its CMake
# package, then runs each under Wine on the bundled example.
#
#   tests/sdk/check_sdk.sh BUILD_DIR    BUILD_DIR: a configured and built mingw tree
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
problem() {
  echo "sdk: $*" >&2
  failures=$((failures + 1))
}

cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work" >/dev/null
zip=$(ls "$work"/*.zip)
echo "sdk: $(basename "$zip")"
(cd "$work" && cmake -E tar xf "$zip")
sdk=$work/$(basename "$zip" .zip)
(cd "$sdk" && find . -type f | sed 's|^\./||' | sort) >"$work/listing"
sed 's/^/  /' "$work/listing"

for file in bin/cssfilter.dll bin/cssfilter.exe include/cssfilter/cssfilter.h lib/cssfilter.def \
            lib/libcssfilter.dll.a lib/libcssfilter.a lib/cssfilter.lib docs/host-format.md LICENSE \
            lib/cmake/cssfilter/cssfilterConfig.cmake lib/pkgconfig/cssfilter.pc; do
  grep -qxF "$file" "$work/listing" || problem "the package lacks $file"
done

# The MSVC import library: one member per export, whose hint is the export's ordinal.
objdump=x86_64-w64-mingw32-objdump
"$objdump" -s -j '.idata$6' "$sdk/lib/cssfilter.lib" | awk '
  function hexValue(digits,   i, v) {
    v = 0
    for (i = 1; i <= length(digits); i++) v = v * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
    return v
  }
  function flush(   name, i) {
    if (hex == "") return
    name = ""
    for (i = 5; i + 1 <= length(hex); i += 2) {
      if (substr(hex, i, 2) == "00") break
      name = name sprintf("%c", hexValue(substr(hex, i, 2)))
    }
    # The hint is little-endian.
    print name, hexValue(substr(hex, 3, 2) substr(hex, 1, 2))
    hex = ""
  }
  /^Contents of section/ { flush(); inside = 1; next }
  inside && /^ [0-9a-f]+ / { hex = hex $2 $3 $4 $5; next }
  { inside = 0 }
  END { flush() }
' | sort >"$work/lib-exports"
echo "sdk: lib/cssfilter.lib imports from cssfilter.dll:"
sed 's/^/  /' "$work/lib-exports"
printf 'GetFilterInfo 7\nQZ_Export 6\nQZ_Import 5\n' >"$work/expected-exports"
cmp -s "$work/lib-exports" "$work/expected-exports" || problem "lib/cssfilter.lib does not list exactly QZ_Import 5, QZ_Export 6, GetFilterInfo 7"
x86_64-w64-mingw32-strings -a "$sdk/lib/cssfilter.lib" | grep -qxF cssfilter.dll ||
  problem "lib/cssfilter.lib does not name cssfilter.dll"

# The version resource (UTF-16 strings).
for text in "the cssfilter developers" "Copyright (c) 2026 the cssfilter developers; MIT licence"; do
  x86_64-w64-mingw32-strings -a -el "$sdk/bin/cssfilter.dll" | grep -qxF "$text" ||
    problem "the DLL's version resource lacks \"$text\""
done

# examples/host.c against the unpacked package alone, run beside the packaged DLL.
cc=x86_64-w64-mingw32-gcc
flags="-std=c99 -Wall -Wextra -pedantic -Werror -I$sdk/include"
mkdir "$work/run"
cp "$sdk/bin/cssfilter.dll" "$work/run/"
# shellcheck disable=SC2086  # the flags are separate words
$cc $flags -o "$work/run/host.exe" "$root/examples/host.c"
# shellcheck disable=SC2086
$cc $flags -DHOST_LINKED -static -o "$work/run/host_linked.exe" "$root/examples/host.c" -L"$sdk/lib" -lcssfilter
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
for host in host host_linked; do
  if ! (cd "$work/run" && "$root/cmake/wine-run.sh" "$wine" "$build/wine-prefix" "$host.exe" \
          "$root/examples/article.css" "$work/run/$host.css" >"$work/run/$host.log" 2>&1); then
    cat "$work/run/$host.log" >&2
    problem "$host.exe failed under Wine"
  elif ! cmp -s "$work/run/$host.css" "$root/examples/article.roundtrip.css"; then
    problem "$host.exe wrote CSS that differs from examples/article.roundtrip.css"
  else
    echo "sdk: $host.exe built against the package: $(tr -d '\r' <"$work/run/$host.log" | tail -n 1)"
  fi
done

# The CMake package inside the ZIP, as a MinGW CMake project finds it: the outside project
# of tests/consumer imports the example to the document kept beside it.
cmake -S "$root/tests/consumer" -B "$work/consumer" -G Ninja --toolchain "$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$sdk" >/dev/null
cmake --build "$work/consumer" >/dev/null
cp "$sdk/bin/cssfilter.dll" "$work/consumer/"
if ! (cd "$work/consumer" && "$root/cmake/wine-run.sh" "$wine" "$build/wine-prefix" consumer.exe \
        "$root/examples/article.css" "$work/consumer/article.doc"); then
  problem "the CMake consumer failed under Wine"
elif ! cmp -s "$work/consumer/article.doc" "$root/examples/article.doc"; then
  problem "the CMake consumer's document differs from examples/article.doc"
else
  echo "sdk: a CMake project using find_package(cssfilter) on the package imports the example"
fi

if [ "$failures" -ne 0 ]; then
  echo "sdk: $failures problems" >&2
  exit 1
fi
echo "sdk: all checks passed"
