#!/usr/bin/env bash
# The committed icon sizes are what their generator renders from the SVG now.
set -euo pipefail
icons="$1/data/Graphics/Icons"
out="$(mktemp -d "${TMPDIR:-/tmp}/lentiva-icons-XXXXXX")"
trap 'rm -rf "$out"' EXIT
"$icons/make-icons.sh" "$out"
status=0
for f in "$out"/*.png; do
  if ! cmp -s "$f" "$icons/$(basename "$f")"; then
    echo "FAIL: $(basename "$f") differs from what make-icons.sh renders; run it and commit the result" >&2
    status=1
  fi
done
[ "$(ls "$out"/*.png | wc -l)" = "$(ls "$icons"/*.png | wc -l)" ] || {
  echo "FAIL: the committed PNG sizes are not the ones make-icons.sh renders" >&2
  status=1
}
exit $status
