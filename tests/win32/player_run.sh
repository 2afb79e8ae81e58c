# Sourced by the Windows save-search scripts, after e2e.sh: one player's
# run of the program under Wine. Choose File once the search has found the
# newest save (it has listed the save's folder, and the dialog then opens
# there), the save's bare name typed into the dialog, an amount, Fix, Exit.
#   player_run AMOUNT SHOT_NAME FOLDER [COMMAND...]   (COMMAND before wine: env)
# FOLDER is the newest save's folder, where the dialog must open.
player_run() {
    local amount=$1 name=$2 folder=$3 listed box
    shift 3
    listed=$work/listings-$name.log
    watch_listings "$folder" "$listed"
    show_wine_program "$@"
    wait_until 60 "the search to list $folder" listed_more_than "$listed" 0
    wait_until 120 "Choose File to open the dialog in $folder" wine_dialog_opens_in "$folder" "$listed"
    picture_pause
    shot "$name"
    wait_until 10 "the dialog to have the keyboard" has_focus "$dialog"
    xdotool type --delay 10 "DARKOMEN.SAV"
    xdotool key Return
    wait_until 15 "the dialog to close after Return" window_closed "$dialog"
    wait_until 10 "the main window to have the keyboard back" has_focus "$win"
    xdotool key Tab
    xdotool type --delay 30 "$amount"
    click_fix
    box=$(wait_window '^(Fixed|Not fixed)$' 15)
    [ -n "$box" ] || fail "no box after Fix"
    [ "$(xdotool getwindowname "$box")" = Fixed ] || { shot "$name-box"; fail "Fix did not fix"; }
    answer_box "$box" Fixed
    click_exit
    wait "$app_pid" || true
}
