#!/usr/bin/env bash
# Renders the PNG sizes of the application icon from varnholt.svg. The PNGs are
# kept in the repository, so building needs no SVG renderer; run this again
# after changing the SVG. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert --width "$size" --height "$size" varnholt.svg \
        --output "hicolor/${size}x${size}/apps/varnholt.png"
done
