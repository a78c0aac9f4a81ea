#!/bin/sh
# The Windows SDK package: makes the ZIP with cpack from a built mingw tree, checks that it
# holds every file a Windows host developer needs and no path of the build machine, that
# the MSVC import library lists the three exports at their ordinals and that the DLL's
# version resource names its maker, and builds hosts against the unpacked ZIP alone,
# running each under Wine on the bundled example: examples/host.c with MinGW both ways
# (loading the DLL at run time; linking -lcssfilter with -static), the CMake consumer
# project through the package, and msvc/msvc_host.c the way MSVC links (clang for the MSVC
# target and lld-link against lib/cssfilter.lib), by hand and through the package. Last,
# the same sources copied to another folder and built there must give the same ZIP, byte
# for byte.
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

# ---- The MSVC-style link -----------------------------------------------------------------
# No MSVC and no C runtime: an import library of the kernel32 functions the program calls,
# made from a .def file, and the SDK's cssfilter.lib are all it links.
msvc=$work/msvc
mkdir -p "$msvc/by_hand"
printf 'LIBRARY kernel32.dll\nEXPORTS\n' >"$msvc/kernel32.def"
for name in ExitProcess GetStdHandle ReadFile WriteFile GlobalAlloc GlobalReAlloc GlobalLock GlobalUnlock \
            GlobalSize GlobalFree; do
  printf '    %s\n' "$name" >>"$msvc/kernel32.def"
done
llvm-dlltool -m i386:x86-64 -d "$msvc/kernel32.def" -l "$msvc/kernel32.lib"

# msvc_runs DIR HOW: runs DIR/msvc_host.exe beside the packaged DLL on the bundled example.
msvc_runs() {
  cp "$sdk/bin/cssfilter.dll" "$1/"
  if ! (cd "$1" && "$root/cmake/wine-run.sh" "$wine" "$build/wine-prefix" msvc_host.exe \
          <"$root/examples/article.css" >"$1/out.css"); then
    problem "msvc_host.exe ($2) failed under Wine"
  elif ! cmp -s "$1/out.css" "$root/examples/article.roundtrip.css"; then
    problem "msvc_host.exe ($2) wrote CSS that differs from examples/article.roundtrip.css"
  else
    echo "sdk: msvc_host.exe ($2) runs under Wine: its CSS equals examples/article.roundtrip.css"
  fi
}

clang --target=x86_64-pc-windows-msvc -fgnuc-version=4.2.1 -ffreestanding -fno-stack-protector -std=c99 -Wall \
  -Wextra -pedantic -Werror -I"$sdk/include" -I"$root/examples" -isystem /usr/x86_64-w64-mingw32/include \
  -c "$root/tests/sdk/msvc/msvc_host.c" -o "$msvc/by_hand/msvc_host.obj"
lld-link /nologo /subsystem:console /entry:start /nodefaultlib /out:"$msvc/by_hand/msvc_host.exe" \
  "$msvc/by_hand/msvc_host.obj" "$sdk/lib/cssfilter.lib" "$msvc/kernel32.lib"
echo "sdk: lld-link linked msvc_host.exe against lib/cssfilter.lib; it imports:"
llvm-readobj --coff-imports "$msvc/by_hand/msvc_host.exe" | sed -n 's/^ *Name: /  /p; s/^ *Symbol: /    /p'
llvm-readobj --coff-imports "$msvc/by_hand/msvc_host.exe" | grep -q 'Symbol: QZ_Export (6)' ||
  problem "msvc_host.exe does not import QZ_Export at ordinal 6"
msvc_runs "$msvc/by_hand" "linked by hand"

cmake -S "$root/tests/sdk/msvc" -B "$msvc/cmake" -G Ninja --toolchain "$root/tests/sdk/msvc/clang-msvc.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$sdk" -DEXAMPLES="$root/examples" -DKERNEL32="$msvc/kernel32.lib" \
  >"$msvc/cmake.log" 2>&1 && cmake --build "$msvc/cmake" >>"$msvc/cmake.log" 2>&1 ||
  { cat "$msvc/cmake.log" >&2; problem "the MSVC-target CMake project did not build"; }
linked=$(cat "$msvc/cmake/linked_library.txt" 2>/dev/null || true)
if [ "$linked" != "$sdk/lib/cssfilter.lib" ]; then
  problem "the CMake package gave an MSVC-target project '$linked', not lib/cssfilter.lib"
else
  echo "sdk: the CMake package gives an MSVC-target project lib/cssfilter.lib"
  msvc_runs "$msvc/cmake" "CMake project"
fi

# ---- No path of the build machine, the same ZIP from another folder ------------------------
# dlltool, for one, names members and symbols after the paths it is given, with _ for every
# character other than a letter or digit.
for path in "$root" "$build"; do
  mangled=$(printf '%s' "$path" | tr -c 'A-Za-z0-9' '_')
  if grep -rlaF -e "$path" -e "$mangled" "$sdk" >"$work/with-path"; then
    problem "these files of the ZIP hold the path $path: $(tr '\n' ' ' <"$work/with-path")"
  fi
done
# The sources as they stand (committed or not), in a folder of another name and depth, built
# with the shipped targets alone and the time this build stamped on its files.
epoch=$(sed -n 's/^CSSFILTER_SOURCE_DATE_EPOCH:STRING=//p' "$build/CMakeCache.txt")
elsewhere=$work/elsewhere/copy/of/cssfilter
mkdir -p "$elsewhere" "$work/zip2"
tar -C "$root" --exclude=./build --exclude=./.git -cf - . | tar -C "$elsewhere" -xf -
if (cd "$elsewhere" && SOURCE_DATE_EPOCH=$epoch cmake --preset mingw -B "$work/elsewhere/build" \
      -DCSSFILTER_BUILD_TESTS=OFF -DCSSFILTER_BUILD_EXAMPLES=OFF >"$work/elsewhere.log" 2>&1 &&
    cmake --build "$work/elsewhere/build" ${CSSFILTER_JOBS:+--parallel "$CSSFILTER_JOBS"} >>"$work/elsewhere.log" 2>&1 &&
    cpack --config "$work/elsewhere/build/CPackConfig.cmake" -G ZIP -B "$work/zip2" >>"$work/elsewhere.log" 2>&1); then
  here=$(sha256sum <"$zip" | cut -d' ' -f1)
  there=$(sha256sum <"$work/zip2/$(basename "$zip")" | cut -d' ' -f1)
  echo "sdk: SOURCE_DATE_EPOCH $epoch; sha256 of the ZIP built in $build: $here"
  echo "sdk: sha256 of the ZIP built in $work/elsewhere/build: $there"
  [ "$here" = "$there" ] || problem "the ZIP built in another folder differs"
else
  cat "$work/elsewhere.log" >&2
  problem "the build in another folder failed"
fi

if [ "$failures" -ne 0 ]; then
  echo "sdk: $failures problems" >&2
  exit 1
fi
echo "sdk: all checks passed"
