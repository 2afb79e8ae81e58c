#!/usr/bin/env bash
# Makes the Windows program's icon from the shared pictures in resources/
# (ImageMagick, and rsvg-convert for the drawing); the result is checked
# in, so building needs neither.
#   src/win32/resources/make-resources.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared=$here/../../../resources
"$here/../../../scripts/deps.sh" resources

# The sizes Windows draws at: the title bar (16, 24 at 150 %), the task bar
# (24, 32, 48 when scaled), Explorer's views (48, 64, and 256, which it
# scales down for "large" and up to "extra large"). The small ones are the
# hand-made pictures; 256 is the drawing itself, kept as PNG inside the icon
# as Windows expects at that size (a 128 would add 66 KB for what 256 gives).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rsvg-convert -w 256 -h 256 "$shared/mainicon.svg" -o "$work/hoardwright-256.png"
convert "$shared/icons/hoardwright-16.png" "$shared/icons/hoardwright-24.png" \
    "$shared/icons/hoardwright-32.png" "$shared/icons/hoardwright-48.png" \
    "$shared/icons/hoardwright-64.png" \
    "$work/hoardwright-256.png" "$here/MAINICON.ico"
