#!/bin/sh
# Renders the PNG sizes of the icon from its SVG (needs rsvg-convert, Debian's librsvg2-bin).
# The PNGs are kept in the repository, so building never needs the renderer.
set -eu
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" org.velmora.Velmora.svg -o "org.velmora.Velmora-$size.png"
done
