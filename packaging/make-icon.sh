#!/usr/bin/env bash
# Renders kiv.svg into windows/kiv.ico in the sizes Windows asks for (taskbar, title bar, Explorer views,
# Start menu); 256 is stored as PNG, as Windows expects for that size. Run after changing kiv.svg; needs
# the Debian packages librsvg2-bin and icoutils.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
small=()
for size in 16 20 24 32 40 48 64; do
    rsvg-convert -w "$size" -h "$size" "$here/kiv.svg" -o "$work/$size.png"
    small+=("$work/$size.png")
done
rsvg-convert -w 256 -h 256 "$here/kiv.svg" -o "$work/256.png"
icotool -c -o "$here/windows/kiv.ico" "${small[@]}" --raw="$work/256.png"
icotool -l "$here/windows/kiv.ico"
