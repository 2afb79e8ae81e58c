#!/usr/bin/env bash
# hoardwright.exe at 96, 144 and 192 pixels per inch (Wine's LogPixels):
# the window grows with the text, the gold field's arrow triangles grow
# with their buttons (not a 7x4 picture at every size), and the number
# sits in the field's height where it sits at 96. Screenshots of the field
# at each resolution land in SHOT_DIR for a person to look at.
#   dpi_test.sh SESSION_DIR HOARDWRIGHT_EXE SHOT_DIR
set -euo pipefail

# shellcheck source=../support/e2e.sh
. "$(dirname "$0")/../support/e2e.sh"
enter_wine_session "$1" "$2" "$3" 'dpi-*.png'

set_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
# The session's other tests expect 96.
trap 'set_dpi 96 || true; cleanup' EXIT

# The screen as $work/screen-$dpi.png; whether the text part of the field
# (fx, fy, fw, fh), left of its arrows, has a dark pixel.
field_drawn() {
    import -window root "$work/screen-$dpi.png"
    local dark
    dark=$(convert "$work/screen-$dpi.png" -crop "$((fw - fw * 15 / 81 - 6))x$((fh - 4))+$((fx + 3))+$((fy + 2))" \
        +repage -colorspace gray -threshold 50% -negate -format '%[fx:round(mean*w*h)]' info:)
    [ "$dark" -gt 0 ]
}

ref_centre=""
for dpi in 96 144 192; do
    set_dpi "$dpi"
    show_wine_program
    W=$WIDTH H=$HEIGHT
    # The form scales by its measured text height; the field keeps its
    # place and size in the same proportion (32,144 81x22 of 396x183).
    fx=$((X + 32 * W / 396)); fy=$((Y + 144 * H / 183)); fw=$((81 * W / 396)); fh=$((22 * H / 183))
    # The window drawn: the screen taken until the field's number is on it.
    wait_until 20 "the gold field's number drawn at $dpi dpi" field_drawn
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    convert "$work/screen-$dpi.png" -crop "$((fw + 12))x$((fh + 12))+$((fx - 4))+$((fy - 4))" +repage \
        -filter point -resize 400% "$shots/dpi-$dpi-field.png"
    convert "$work/screen-$dpi.png" -crop "${W}x$H+$X+$Y" +repage "$shots/dpi-$dpi-window.png"
    echo "$dpi dpi: client ${W}x$H, field ${fw}x$fh at $fx,$fy"
    expected=$((396 * dpi / 96))
    [ "$W" -ge $((expected * 9 / 10)) ] && [ "$W" -le $((expected * 11 / 10)) ] ||
        fail "at $dpi dpi the window is $W wide, not about $expected"

    # The arrows: the right-hand end of the field, inside its 2-pixel edge.
    aw=$((fw * 15 / 81))
    for half in up down; do
        if [ $half = up ]; then ay=$((fy + 2)); else ay=$((fy + fh / 2)); fi
        convert "$work/screen-$dpi.png" -crop "$((aw - 2))x$((fh / 2 - 2))+$((fx + fw - aw))+$ay" +repage \
            "$work/arrow-$dpi-$half.png"
        black=$(convert "$work/arrow-$dpi-$half.png" -colorspace gray -threshold 20% -negate \
            -format '%[fx:round(mean*w*h)]' info:)
        # 16 pixels (7x4) at 96; as many more as the arrow is larger.
        want=$((16 * dpi * dpi / 96 / 96 * 7 / 10))
        echo "  $half arrow: $black black pixels (at least $want)"
        [ "$black" -ge "$want" ] || fail "the $half arrow's triangle does not grow at $dpi dpi ($black pixels)"
    done

    # The number: the dark rows of the text part of the field, left of the
    # arrows, inside the edge.
    convert "$work/screen-$dpi.png" -crop "$((fw - aw - 6))x$((fh - 4))+$((fx + 3))+$((fy + 2))" +repage \
        -colorspace gray -threshold 50% "$work/text-$dpi.png"
    rows=$(convert "$work/text-$dpi.png" txt:- | awk -F'[,: ]+' 'NR > 1 && /#000000/ { print $2 }' | sort -n | uniq)
    [ -n "$rows" ] || fail "no number in the field at $dpi dpi"
    top=$(head -n 1 <<<"$rows"); bottom=$(tail -n 1 <<<"$rows")
    # Where the middle of the digits sits in the field's inner height, 0..1.
    centre=$(awk -v t="$top" -v b="$bottom" -v h="$((fh - 4))" 'BEGIN { printf "%.3f", (t + b + 1) / 2 / h }')
    echo "  number: rows $top..$bottom of $((fh - 4)), middle at $centre"
    if [ -z "$ref_centre" ]; then
        ref_centre=$centre
    else
        awk -v c="$centre" -v r="$ref_centre" 'BEGIN { d = c - r; exit !(d < 0.07 && d > -0.07) }' ||
            fail "at $dpi dpi the number's middle is at $centre of the field, at 96 dpi $ref_centre"
    fi
done
echo "dpi: every resolution passed"
