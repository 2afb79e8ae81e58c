#!/usr/bin/env bash
# Makes the Windows resources from the shared pictures in resources/ (with
# ImageMagick); the results are checked in, so building needs no ImageMagick.
#   src/win32/resources/make-resources.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
shared=$here/../../../resources

# The icon: every size the shared drawing comes in, for the title bar (16),
# the task bar (24, 32) and Explorer (48).
convert "$shared/icons/hoardwright-16.png" "$shared/icons/hoardwright-24.png" \
    "$shared/icons/hoardwright-32.png" "$shared/icons/hoardwright-48.png" "$here/MAINICON.ico"

# The gold field's arrows: black triangles on white, one bit a pixel, drawn
# onto the arrow's face with a mask.
for arrow in SpinUp SpinDown; do
    convert "$shared/$arrow.png" -background white -flatten -threshold 50% -type bilevel \
        "BMP3:$here/$arrow.bmp"
done
