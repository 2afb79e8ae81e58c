#!/usr/bin/env bash
# scripts/screenshot.sh still makes the README's picture from the program as
# it is: a PNG of the whole window, nothing more or less. The picture's
# pixels are not compared with the committed one: fonts and themes differ
# between machines.
#   screenshot_test.sh SCRIPT PROGRAM
set -euo pipefail
script=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

set +e
"$script" "$program" "$work/screenshot.png"
code=$?
set -e
[ "$code" = 77 ] && { echo "SKIP: no mount namespace for the throwaway home"; exit 77; }
[ "$code" = 0 ] || { echo "FAIL: the script ended with $code" >&2; exit 1; }
size=$(identify -format '%m %wx%h' "$work/screenshot.png")
# The window's fixed size at 96 pixels per inch (real_window_test checks it too).
[ "$size" = "PNG 396x183" ] || { echo "FAIL: the picture is $size, not a PNG of the 396x183 window" >&2; exit 1; }
echo "screenshot: $size"
