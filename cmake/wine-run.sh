#!/bin/sh
# Runs a Windows program under Wine for CTest: in a prefix of its own inside the build
# tree, with Wine's diagnostics off, and with the prefix created only once even when many
# tests start at the same time.
#   wine-run.sh WINE PREFIX PROGRAM [ARGUMENTS...]
set -eu
wine=$1 prefix=$2
shift 2
export WINEPREFIX="$prefix" WINEDEBUG=-all
if [ ! -e "$prefix.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -e "$prefix.ready" ]; then
      "$wine" wineboot --init >/dev/null 2>&1
      touch "$prefix.ready"
    fi
  ) 9>"$prefix.lock"
fi
exec "$wine" "$@"
