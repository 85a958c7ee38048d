#!/bin/sh
# Renders the program icon's PNG sizes from its SVG source. The PNGs are committed, so
# building the program does not need this script or rsvg-convert (librsvg2-bin).
set -eu
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "org.qzr.RudderPanel-$size.png" org.qzr.RudderPanel.svg
done
# The Windows icon of the .exe: the sizes Explorer asks for, in one .ico (ImageMagick).
convert org.qzr.RudderPanel-16.png org.qzr.RudderPanel-24.png org.qzr.RudderPanel-32.png \
  org.qzr.RudderPanel-48.png org.qzr.RudderPanel-64.png org.qzr.RudderPanel-128.png \
  org.qzr.RudderPanel-256.png org.qzr.RudderPanel.ico
