#!/bin/sh
# Installs the library the way the README says, with the test stack hidden (no GoogleTest,
# no Google Benchmark, no clang), into a temporary prefix; checks what the install holds and
# that the installed tool's and examples/host.py's round trips of the bundled example are
# the expected ones; then builds tests/consumer/consumer.c the three ways an outside project
# would, each importing the bundled example to a document that must equal
# examples/article.doc:
#   - against that install, through find_package(cssfilter CONFIG)
#   - against the same install, through pkg-config
#   - with add_subdirectory of the source tree
#
#   tests/consumer/run.sh
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
example=$root/examples/article.css
expected=$root/examples/article.doc
# What a machine without the test stack has: find_package finds neither package, and the
# compiler is GCC.
hidden="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_CXX_COMPILER=g++"

# check NAME PROGRAM: runs the consumer and compares its document.
check() {
  "$2" "$example" "$work/$1.doc"
  if ! cmp "$work/$1.doc" "$expected"; then
    echo "consumer ($1): the imported document differs from $expected" >&2
    exit 1
  fi
  echo "consumer ($1): imported $(wc -c <"$work/$1.doc") bytes, equal to examples/article.doc"
}

# left_out LOG: the configure step's one line naming what it left out.
left_out() {
  lines=$(grep -c '^-- cssfilter: left out ' "$1" || true)
  if [ "$lines" -ne 1 ]; then
    echo "consumer: configuring printed $lines lines naming what it left out, not one" >&2
    exit 1
  fi
  grep '^-- cssfilter: left out ' "$1" | sed 's/^-- //'
}

# Without a preset, the tests are left out because GoogleTest is missing, and said so.
# shellcheck disable=SC2086  # the switches are separate words
cmake -S "$root" -B "$work/default" -G Ninja $hidden >"$work/default.log" 2>&1 ||
  { cat "$work/default.log" >&2; echo "consumer: configuring without the test stack failed" >&2; exit 1; }
line=$(left_out "$work/default.log")
case $line in
  *"the tests and fuzz replays (CSSFILTER_BUILD_TESTS, GoogleTest not found)"*) ;;
  *) echo "consumer: without GoogleTest configuring said: $line" >&2; exit 1 ;;
esac
echo "consumer (configure without the test stack): $line"

# The README's install: the install preset, built and installed.
# shellcheck disable=SC2086
(cd "$root" && cmake --preset install -B "$work/build" $hidden >"$work/install.log" 2>&1 &&
  cmake --build "$work/build" ${CSSFILTER_JOBS:+--parallel "$CSSFILTER_JOBS"} >>"$work/install.log" 2>&1 &&
  cmake --install "$work/build" --prefix "$work/prefix" >>"$work/install.log" 2>&1) ||
  { cat "$work/install.log" >&2; echo "consumer: the install without the test stack failed" >&2; exit 1; }
echo "consumer (install preset): $(left_out "$work/install.log")"
for file in lib/libcssfilter.so.1.0.0 lib/libcssfilter.so.1 lib/libcssfilter.so include/cssfilter/cssfilter.h \
            bin/cssfilter lib/cmake/cssfilter/cssfilterConfig.cmake lib/cmake/cssfilter/cssfilterConfigVersion.cmake \
            lib/cmake/cssfilter/cssfilterTargets.cmake lib/pkgconfig/cssfilter.pc \
            share/doc/cssfilter/host-format.md share/doc/cssfilter/LICENSE share/man/man1/cssfilter.1 \
            share/bash-completion/completions/cssfilter share/zsh/site-functions/_cssfilter; do
  if [ ! -e "$work/prefix/$file" ]; then
    echo "consumer: the install lacks $file" >&2
    exit 1
  fi
done
echo "consumer (install preset): installed $(cd "$work/prefix" && find . -type f -o -type l | wc -l) files"

# The installed tool finds the installed library on its own.
"$work/prefix/bin/cssfilter" convert "$example" "$work/converted.css" 2>"$work/converted.log"
if ! cmp "$work/converted.css" "$root/examples/article.roundtrip.css"; then
  echo "consumer: the installed tool's round trip differs from examples/article.roundtrip.css" >&2
  exit 1
fi
echo "consumer (installed tool): the round trip equals examples/article.roundtrip.css"

# The Python example host, through ctypes on the installed library.
python3 "$root/examples/host.py" --library "$work/prefix/lib/libcssfilter.so.1" "$example" "$work/host_py.css" \
  >"$work/host_py.log"
if ! cmp "$work/host_py.css" "$root/examples/article.roundtrip.css"; then
  echo "consumer: examples/host.py's round trip differs from examples/article.roundtrip.css" >&2
  exit 1
fi
echo "consumer (examples/host.py): $(tail -n 1 "$work/host_py.log"), equal to examples/article.roundtrip.css"

cmake -S "$root/tests/consumer" -B "$work/find_package" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/find_package" >/dev/null
check find_package "$work/find_package/consumer"

export PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig"
libdir=$(pkg-config --variable=libdir cssfilter)
# shellcheck disable=SC2046  # the flags are separate words
cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/pkg_config" "$root/tests/consumer/consumer.c" \
  $(pkg-config --cflags --libs cssfilter) -Wl,-rpath,"$libdir"
check pkg-config "$work/pkg_config"

cmake -S "$root/tests/consumer" -B "$work/subdirectory" -G Ninja -DCSSFILTER_SOURCE_DIR="$root" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/subdirectory" >/dev/null
check add_subdirectory "$work/subdirectory/consumer"
