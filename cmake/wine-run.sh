#!/bin/sh
# Runs a Windows program under Wine for CTest: in a prefix of its own inside the build
# tree, with Wine's diagnostics off, and with the prefix created only once even when many
# tests start at the same time.
#   wine-run.sh WINE PREFIX PROGRAM [ARGUMENTS...]
#   wine-run.sh WINE PREFIX --prepare    only makes sure the prefix exists
set -eu
wine=$1 prefix=$2
shift 2
# Wine takes the ANSI code page from the locale; the tests expect Windows-1252, which the
# C locale gives whatever the caller's environment says.
export WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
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
if [ "${1-}" = --prepare ]; then
  # The prefix answers: a builtin program runs in it.
  exec "$wine" cmd /c exit 0
fi
exec "$wine" "$@"
