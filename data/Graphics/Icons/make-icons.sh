#!/usr/bin/env bash
# Renders the application icon Lentiva.svg into the PNG sizes that desktops
# look for (the hicolor theme's usual sizes). The PNGs are committed; run this
# after changing the SVG. An argument names another output folder (the test
# renders there and compares the files byte for byte).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here}"
mkdir -p "$out"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" "$here/Lentiva.svg" -o "$out/Lentiva-$size.png"
done
