#!/usr/bin/env bash
# Redraws the application icon's PNG sizes from resources/install/tarvelin.svg after the drawing
# changed (the PNGs are committed, so a build needs no SVG renderer). Needs rsvg-convert from
# Debian's librsvg2-bin.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
svg="$root/resources/install/tarvelin.svg"
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$svg" -o "$root/resources/install/tarvelin-$size.png"
done
