#!/bin/sh
# Compares the export (and, for the DLL, import) table of the built shared library with
# library_surface.txt. Prints one line per difference and exits non-zero if there is any.
#
#   check_exports.sh pe  SURFACE TOOL LIBRARY    TOOL: the MinGW objdump
#   check_exports.sh elf SURFACE TOOL LIBRARY    TOOL: nm
#   check_exports.sh pe|elf SURFACE --dump FILE  reads a saved listing instead (self-tests)
set -eu

if [ $# -ne 4 ]; then
  echo "usage: $0 pe|elf SURFACE TOOL LIBRARY | $0 pe|elf SURFACE --dump FILE" >&2
  exit 2
fi
format=$1 surface=$2 tool=$3 target=$4
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT

if [ "$tool" = --dump ]; then
  cp "$target" "$listing"
elif [ "$format" = pe ]; then
  "$tool" -p "$target" >"$listing"
elif [ "$format" = elf ]; then
  "$tool" -D --defined-only --format=posix "$target" >"$listing"
else
  echo "unknown format: $format" >&2
  exit 2
fi

# awk reads the surface list first, then the listing.
awk -v format="$format" '
  function lower(s) { return tolower(s) }
  # Shell-style pattern (only * is used) to an anchored regular expression.
  function patternToRegex(p,   r) {
    r = lower(p)
    gsub(/[.]/, "[.]", r)
    gsub(/[*]/, ".*", r)
    return "^" r "$"
  }
  function problem(text) { print text; problems++ }

  FNR == NR {
    if ($1 == "version") {
      wantedNode = $2
    } else if ($1 == "export") {
      if (format == "elf" || $3 != "native") { wanted[$2] = $3; wantedCount++ }
    } else if ($1 == "import") {
      allowed[++allowedCount] = patternToRegex($2)
    }
    next
  }

  format == "elf" {
    # nm --format=posix: NAME[@@NODE] TYPE VALUE [SIZE]; a version node shows as a symbol of
    # its own, of type A.
    if (NF < 2) next
    name = $1
    at = index(name, "@")
    if (at > 0) {
      node = substr(name, at)
      sub(/^@+/, "", node)
      name = substr(name, 1, at - 1)
    } else if ($2 == "A" && wantedNode != "") {
      nodes[name] = 1
      next
    } else {
      node = ""
    }
    seen[name] = "-"
    nodeOf[name] = node
    next
  }

  # objdump -p of a PE image.
  /^[ \t]*DLL Name:/ {
    dll = $3; ok = 0
    for (i = 1; i <= allowedCount; i++) if (lower(dll) ~ allowed[i]) ok = 1
    if (!ok) problem("import from a non-system DLL: " dll)
    imports++
    next
  }
  /^Export Address Table -- Ordinal Base/ { base = $NF; section = "addresses"; next }
  /^\[Ordinal\/Name Pointer\] Table/ { section = "names"; next }
  /^[ \t]*$/ || /^[^ \t]/ { section = "" }
  section == "addresses" && /\+base\[/ { addressCount++; next }
  section == "names" && /^[ \t]*\[ *[0-9]+\]/ {
    index_ = $0
    sub(/^[ \t]*\[ */, "", index_); sub(/\].*/, "", index_)
    name = $NF
    seen[name] = base + index_
    namedCount++
    next
  }

  END {
    for (name in seen) {
      if (!(name in wanted)) problem("unexpected export: " name)
      else if (format == "pe" && seen[name] != wanted[name])
        problem("wrong ordinal: " name " is " seen[name] ", expected " wanted[name])
    }
    for (name in wanted) if (!(name in seen)) problem("missing export: " name)
    if (format == "elf" && wantedNode != "") {
      if (!(wantedNode in nodes)) problem("missing version node: " wantedNode)
      for (node in nodes) if (node != wantedNode) problem("unexpected version node: " node)
      for (name in seen)
        if ((name in wanted) && nodeOf[name] != wantedNode)
          problem("export outside version node " wantedNode ": " name)
    }
    if (format == "pe") {
      if (base == "") problem("no export table")
      if (addressCount != namedCount)
        problem("exports without a name: " addressCount - namedCount)
      if (imports == 0) problem("no import table")
    }
    printf "%s: %d exports expected, %d problems\n", format, wantedCount, problems
    exit (problems > 0 ? 1 : 0)
  }
' "$surface" "$listing"
