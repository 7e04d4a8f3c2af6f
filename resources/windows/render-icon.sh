#!/bin/sh
# Makes the application icon, orvik-go-updater.ico, from the amplifier picture of the window:
# two sizes, 256 x 256 (stored as PNG) and 32 x 32. Needs ImageMagick. The icon is committed, so
# the build never runs this script; run it again after changing the picture.
set -eu
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 256 32; do
    convert ../pictures/amplifier.png -resize "${size}x${size}" -background none -gravity center \
        -extent "${size}x${size}" "PNG32:$work/icon-$size.png"
done
convert "$work/icon-256.png" "$work/icon-32.png" orvik-go-updater.ico
