#!/bin/sh
# Shows that check_exports.sh catches each kind of fault: every case feeds it a small
# saved listing and expects its exit status and one line of its report.
set -u
checker=$(dirname "$0")/check_exports.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cat >"$work/surface.txt" <<'LIST'
version CSSFILTER_1
export QZ_Export 6
export GetFilterInfo 7
export GlobalAlloc native
import KERNEL32.dll
import msvcrt.dll
import api-ms-win-crt-*.dll
LIST

# pe_listing IMPORTS BASE ADDRESS_COUNT NAME...  (names in index order from 0)
pe_listing() {
  imports=$1 base=$2 addresses=$3
  shift 3
  printf 'The Import Tables (interpreted .idata section contents)\n\n'
  for dll in $imports; do printf '\tDLL Name: %s\n\tvma:  Hint/Ord Member-Name Bound-To\n\t346a0\t   20  Sleep\n\n' "$dll"; done
  printf 'Export Address Table -- Ordinal Base %s\n' "$base"
  i=0
  while [ "$i" -lt "$addresses" ]; do printf '\t[%4d] +base[%4d] 14f0 Export RVA\n' "$i" $((base + i)); i=$((i + 1)); done
  printf '\n[Ordinal/Name Pointer] Table\n'
  i=0
  for name in "$@"; do printf '\t[%4d] %s\n' "$i" "$name"; i=$((i + 1)); done
  printf '\nThe Function Table (interpreted .pdata section contents)\n'
}

# expect NAME FORMAT LISTING_FILE STATUS LINE
expect() {
  output=$("$checker" "$2" "$work/surface.txt" --dump "$3" 2>&1)
  status=$?
  if [ "$status" -ne "$4" ] || ! printf '%s\n' "$output" | grep -qxF "$5"; then
    printf 'FAIL %s: status %s, wanted %s and the line "%s"; output:\n%s\n' "$1" "$status" "$4" "$5" "$output"
    failures=$((failures + 1))
  else
    printf 'ok   %s\n' "$1"
  fi
}

pe_listing "KERNEL32.dll msvcrt.dll api-ms-win-crt-heap-l1-1-0.dll" 6 2 QZ_Export GetFilterInfo >"$work/good.pe"
expect "matching DLL" pe "$work/good.pe" 0 "pe: 2 exports expected, 0 problems"
pe_listing "kernel32.DLL msvcrt.dll" 6 3 QZ_Export GetFilterInfo QZ_Extra >"$work/extra.pe"
expect "extra DLL export" pe "$work/extra.pe" 1 "unexpected export: QZ_Extra"
pe_listing "KERNEL32.dll" 6 2 GetFilterInfo QZ_Export >"$work/swapped.pe"
expect "swapped ordinals" pe "$work/swapped.pe" 1 "wrong ordinal: GetFilterInfo is 6, expected 7"
pe_listing "KERNEL32.dll" 5 2 QZ_Export GetFilterInfo >"$work/shifted.pe"
expect "ordinal base off by one" pe "$work/shifted.pe" 1 "wrong ordinal: QZ_Export is 5, expected 6"
pe_listing "KERNEL32.dll" 6 3 QZ_Export GetFilterInfo >"$work/nameless.pe"
expect "export by ordinal only" pe "$work/nameless.pe" 1 "exports without a name: 1"
pe_listing "KERNEL32.dll" 6 1 QZ_Export >"$work/missing.pe"
expect "missing DLL export" pe "$work/missing.pe" 1 "missing export: GetFilterInfo"
pe_listing "KERNEL32.dll libstdc++-6.dll" 6 2 QZ_Export GetFilterInfo >"$work/runtime.pe"
expect "runtime DLL import" pe "$work/runtime.pe" 1 "import from a non-system DLL: libstdc++-6.dll"
: >"$work/empty.pe"
expect "no tables at all" pe "$work/empty.pe" 1 "no export table"

printf 'CSSFILTER_1 A 0\nGetFilterInfo@@CSSFILTER_1 T 28429 47b\nGlobalAlloc@@CSSFILTER_1 T 41431 12\nQZ_Export@@CSSFILTER_1 T 288a4 3d\n' >"$work/good.elf"
expect "matching shared object" elf "$work/good.elf" 0 "elf: 3 exports expected, 0 problems"
{ cat "$work/good.elf"; printf '_ZNSt8_Rb_treeIiiE8_M_eraseEv W 304be 4a\n'; } >"$work/template.elf"
expect "leaked template instantiation" elf "$work/template.elf" 1 "unexpected export: _ZNSt8_Rb_treeIiiE8_M_eraseEv"
printf 'CSSFILTER_1 A 0\nGetFilterInfo@@CSSFILTER_1 T 28429 47b\nQZ_Export@@CSSFILTER_1 T 288a4 3d\n' >"$work/missing.elf"
expect "missing global memory export" elf "$work/missing.elf" 1 "missing export: GlobalAlloc"
printf 'GetFilterInfo T 28429 47b\nGlobalAlloc T 41431 12\nQZ_Export T 288a4 3d\n' >"$work/unversioned.elf"
expect "no version node" elf "$work/unversioned.elf" 1 "missing version node: CSSFILTER_1"
expect "export without its node" elf "$work/unversioned.elf" 1 "export outside version node CSSFILTER_1: QZ_Export"
sed 's/CSSFILTER_1/CSSFILTER_2/g' "$work/good.elf" >"$work/renamed.elf"
expect "another version node" elf "$work/renamed.elf" 1 "unexpected version node: CSSFILTER_2"

if [ "$failures" -ne 0 ]; then
  echo "$failures cases failed"
  exit 1
fi
echo "all cases passed"
