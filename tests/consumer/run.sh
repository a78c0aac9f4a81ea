#!/bin/sh
# Installs the release build into a temporary prefix, runs the installed tool's round trip
# of the bundled example, and builds tests/consumer/consumer.c the three ways an outside
# project would, each importing the bundled example to a document that must equal
# examples/article.doc:
#   - against an install of the release build, through find_package(cssfilter CONFIG)
#   - against the same install, through pkg-config
#   - with add_subdirectory of the source tree
#
#   tests/consumer/run.sh BUILD_DIR    BUILD_DIR: a configured and built release tree
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
example=$root/examples/article.css
expected=$root/examples/article.doc

# check NAME PROGRAM: runs the consumer and compares its document.
check() {
  "$2" "$example" "$work/$1.doc"
  if ! cmp "$work/$1.doc" "$expected"; then
    echo "consumer ($1): the imported document differs from $expected" >&2
    exit 1
  fi
  echo "consumer ($1): imported $(wc -c <"$work/$1.doc") bytes, equal to examples/article.doc"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null

# The installed tool finds the installed library on its own.
"$work/prefix/bin/cssfilter" convert "$example" "$work/converted.css"
if ! cmp "$work/converted.css" "$root/examples/article.roundtrip.css"; then
  echo "consumer: the installed tool's round trip differs from examples/article.roundtrip.css" >&2
  exit 1
fi
echo "consumer (installed tool): the round trip equals examples/article.roundtrip.css"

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
