# Sourced by the Windows save-search scripts, after e2e.sh: one player's
# run of the program under Wine. Choose File two seconds after the window
# appears (the search has found the saves by then), the save's bare name
# typed into the dialog, an amount, Fix, Exit.
#   player_run AMOUNT SHOT_NAME [COMMAND...]   (COMMAND before wine: env)
player_run() {
    # shellcheck disable=SC2034  # click_pause: read by click()
    local amount=$1 name=$2 click_pause=0.4
    shift 2
    show_wine_program 2 "$@"
    click_choose_file
    local dialog
    dialog=$(wait_window '^Open$' 30)
    [ -n "$dialog" ] || fail "the open-file dialog did not appear"
    sleep 1
    shot "$name"
    xdotool type --delay 10 "DARKOMEN.SAV"
    xdotool key Return
    sleep 1
    xdotool key Tab
    sleep 0.2
    xdotool type --delay 30 "$amount"
    click_fix
    local box
    box=$(wait_window '^(Fixed|Not fixed)$' 15)
    [ -n "$box" ] || fail "no box after Fix"
    [ "$(xdotool getwindowname "$box")" = Fixed ] || { shot "$name-box"; fail "Fix did not fix"; }
    xdotool key Return
    sleep 0.5
    click_exit
    wait "$app_pid" || true
}
