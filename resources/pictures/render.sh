#!/bin/sh
# Renders the SVG sources in this folder to the 8-bit RGBA PNGs the updater embeds.
# Needs rsvg-convert (Debian package librsvg2-bin). The PNGs are committed, so the build
# itself never runs this script; run it again after changing an SVG.
set -eu
cd "$(dirname "$0")"

render() {
    # $1 = name, $2 = width, $3 = height
    rsvg-convert --format=png --width="$2" --height="$3" --output="$1.png" "$1.svg"
}

render connectTheAmplifier   590 591
render amplifier 456 341
render badgeUpd      48  48
render badgeOk       48  48
render badgeErr      48  48
