#!/bin/sh
# Shows that a built binary carries no test hook: no symbol of the failure hook's namespace
# anywhere in its symbol table, local symbols included, not only among its exports. The
# table must hold the library's own symbols, so that a stripped binary fails the check
# instead of passing it unseen.
#
#   check_exports_hooks.sh elf|pe TOOL FILE [present]
#
# TOOL is nm for elf and the MinGW objdump for pe. With `present` the check is reversed:
# FILE must carry the hook. It runs on the test variant's hook object, to show that the
# listing and the pattern do find a hook where there is one.
set -eu

if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: $0 elf|pe TOOL FILE [present]" >&2
  exit 2
fi
format=$1 tool=$2 file=$3 want=${4:-absent}
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT

case $format in
  elf) "$tool" -C "$file" >"$listing" ;;
  pe) "$tool" -t -C "$file" >"$listing" ;;
  *)
    echo "unknown format: $format" >&2
    exit 2
    ;;
esac

own=$(grep -c 'cssfilter::' "$listing" || true)
hooks=$(grep -c 'cssfilter::platform::fault::' "$listing" || true)
echo "$file: $own symbols of the library's own, $hooks of the failure hook"
if [ "$own" -eq 0 ]; then
  echo "no symbols of the library to look through (stripped?)"
  exit 1
fi
if [ "$want" = present ]; then
  [ "$hooks" -gt 0 ] || { echo "the hook was expected here but not found"; exit 1; }
else
  if [ "$hooks" -gt 0 ]; then
    grep 'cssfilter::platform::fault::' "$listing" | head -n 5
    exit 1
  fi
fi
