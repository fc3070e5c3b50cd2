#!/bin/bash
# Files as renderers write them, each part also as a single-part file of its
# own (exrmultipart -separate), and what OpenEXR's RGBA interface reads from
# those single-part files, for render_cases to judge halfload by.
# Usage: make_render_fixtures.sh MAKER REFERENCE FOLDER
set -euo pipefail
maker=$1 reference=$2 dir=$3
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
"$maker" .
exrmultipart -separate -i render_parts.exr -o part > /dev/null
exrmultipart -separate -i wide.exr -o wide > /dev/null
# file and layer; the reading lands in FILE.LAYER.rgba (LAYER "default" for '').
# wide.5.exr, chroma at full resolution, and wide.8.exr, deep tiles, are
# ones the interface refuses.
while read -r file layer; do
  "$reference" "$file" "$layer" "$file.${layer:-default}.rgba"
done << 'END'
part.1.exr
part.3.exr
part.3.exr diffuse
part.3.exr specular
part.4.exr
part.5.exr
views.exr
views.exr right
views.exr left
deep.exr
deep_unsorted.exr
wide.1.exr
wide.2.exr
wide.3.exr
wide.4.exr
wide.6.exr
wide.7.exr
END
# Levels: a mip map and a rip map made by OpenEXR's own tool from the first
# part, with small tiles, so that each level has several; each level as the
# tiled RGBA interface reads it lands in FILE.KX.KY.rgba.
exrmaketiled -m -t 16 8 -z piz part.1.exr mip.exr > /dev/null
exrmaketiled -r -u -t 8 16 part.1.exr rip.exr > /dev/null
for file in mip.exr rip.exr; do
  "$reference" --levels "$file" "" "$file"
done
