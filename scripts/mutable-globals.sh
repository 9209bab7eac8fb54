#!/usr/bin/env bash
# Lists the program's mutable variables of static storage (namespace-scope
# variables, class statics and function-local statics) from the object files
# of a build: symbols in writable data sections (.data, .bss, not .data.rel.ro),
# without the compiler's own (guard variables, vtables, type information).
# External linkage only (--external) counts what other modules can reach.
# Usage: scripts/mutable-globals.sh [BUILD] [--count] [--external]
set -euo pipefail
BUILD="${1:-build}"
objects=$(find "$BUILD/CMakeFiles/lentiva_core.dir" "$BUILD/CMakeFiles/lentiva_ui.dir" -name '*.o' 2>/dev/null | sort)
[ -n "$objects" ] || { echo "no objects in $BUILD" >&2; exit 1; }
external=0
count=0
for a in "${@:2}"; do
  case "$a" in --external) external=1 ;; --count) count=1 ;; esac
done
list=$(for o in $objects; do
  nm -C --format=sysv "$o" 2>/dev/null |
    awk -F'|' -v obj="${o#"$BUILD"/CMakeFiles/}" -v external="$external" '
      $4 ~ /OBJECT/ && ($7 ~ /^\.(data|bss)(\.|$)/) && $7 !~ /rel\.ro/ {
        if (external == 1 && $3 !~ /[BD]/) next
        name = $1; gsub(/ +$/, "", name)
        if (name ~ /guard variable|^vtable|^typeinfo|^__|^\./) next
        print name "\t" obj
      }'
done | sort -u)
if [ "$count" = 1 ]; then
  printf '%s\n' "$list" | grep -c . || true
else
  printf '%s\n' "$list"
fi
