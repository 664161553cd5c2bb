#!/usr/bin/env bash
# Every drawing under data/art is well-formed XML: strict SVG tools (and browsers) refuse a
# document that repeats an attribute, even where our own rasteriser takes the last one.
set -euo pipefail
art_dir=$1
status=0
count=0
for svg in "$art_dir"/*.svg; do
  count=$((count + 1))
  xmllint --noout "$svg" || status=1
done
[ "$count" -gt 0 ] || { echo "no drawings found in $art_dir" >&2; exit 1; }
exit $status
