# Sourced by the Windows save-search scripts, after shot() and fail():
# one player's run of the program under Wine. Choose File two seconds after
# the window appears (the search has found the saves by then), the save's
# bare name typed into the dialog, an amount, Fix, Exit.
#   player_run AMOUNT SHOT_NAME COMMAND...   (COMMAND starts the program)
player_run() {
    local amount=$1 name=$2
    shift 2
    "$@" >"$work/app.log" 2>&1 &
    local app=$!
    local win
    win=$(timeout 60 xdotool search --sync --onlyvisible --name '^Hoardwright$' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] || fail "the window never appeared"
    sleep 2
    local info wx wy
    info=$(xwininfo -id "$win")
    wx=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
    wy=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
    click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; sleep 0.4; }
    click $((32 + 37)) $((96 + 12))
    local dialog
    dialog=$(timeout 30 xdotool search --sync --onlyvisible --name '^Open$' 2>/dev/null | head -n 1 || true)
    [ -n "$dialog" ] || fail "the open-file dialog did not appear"
    sleep 1
    shot "$name"
    xdotool type --delay 10 "DARKOMEN.SAV"
    xdotool key Return
    sleep 1
    xdotool key Tab
    sleep 0.2
    xdotool type --delay 30 "$amount"
    click $((200 + 37)) $((144 + 12))
    local box
    box=$(timeout 15 xdotool search --sync --onlyvisible --name '^(Fixed|Not fixed)$' 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] || fail "no box after Fix"
    [ "$(xdotool getwindowname "$box")" = Fixed ] || { shot "$name-box"; fail "Fix did not fix"; }
    xdotool key Return
    sleep 0.5
    click $((296 + 37)) $((144 + 12))
    wait "$app" || true
}
