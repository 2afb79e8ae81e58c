# Sourced by the end-to-end test scripts of both programs: a scratch folder
# ($work), removed at the end together with every program the script left
# running, fail(), a private X server, session bus and window manager where
# a test wants them, the run's Wine session for the Windows program's
# scripts, and the player's moves on the main window, whose stored layout
# both programs share.

work=$(mktemp -d)
cleanup() {
    local running
    running=$(jobs -p)
    # shellcheck disable=SC2086
    [ -z "$running" ] || kill $running 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Says what failed, keeps a picture of the screen as $shots/$failure_shot.png
# where the script names one, then shows what the program printed: a
# sanitizer's report lands there.
fail() {
    echo "FAIL: $*" >&2
    [ -z "${failure_shot:-}" ] || shot "$failure_shot" 2>/dev/null || true
    if [ -s "$work/app.log" ]; then
        echo "--- the program's output:" >&2
        cat "$work/app.log" >&2
    fi
    exit 1
}

# Waits up to 30 s (a loaded machine can take more than 5) for a server to
# write its first line into the given file.
wait_for_line() {
    local until=$((${EPOCHREALTIME/./} + 30 * 1000000))
    until [ -s "$1" ] || [ "${EPOCHREALTIME/./}" -ge "$until" ]; do sleep 0.05; done
}

# Runs COMMAND again and again (every 0.05 s) until it succeeds, for up to
# SECONDS (whole seconds; a loaded machine, a sanitized build and Wine are
# slow, so give plenty); when it never does, the test fails, saying what it
# waited for. For what a script would otherwise sleep a fixed time for.
wait_until() {  # seconds what command...
    local seconds=$1 what=$2
    shift 2
    local until=$((${EPOCHREALTIME/./} + seconds * 1000000))
    until "$@"; do
        [ "${EPOCHREALTIME/./}" -lt "$until" ] || fail "waited ${seconds} s for $what"
        sleep 0.05
    done
}

# The conditions the scripts wait for.
# A visible window whose name matches is on the screen.
shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# No visible window's name matches.
not_shown() { ! shown "$1"; }
# The window (an id) no longer exists.
window_closed() { ! xdotool getwindowname "$1" >/dev/null 2>&1; }
# The window (an id) has the keyboard focus.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# The process has ended.
process_gone() { ! kill -0 "$1" 2>/dev/null; }
# The file holds a line matching the pattern (grep -E).
has_line() { grep -Eqs -e "$2" "$1"; }
# The folders the process watches for changes, by inode (hex): Qt's file
# dialog watches the one folder it shows (its file list's inotify watch).
watched_inodes() { cat /proc/"$1"/fdinfo/* 2>/dev/null | sed -n 's/^inotify wd:[0-9]* ino:\([0-9a-f]*\) .*/\1/p'; }
# The process watches FOLDER: its file dialog shows that folder.
watches_folder() {  # pid folder
    watched_inodes "$1" | grep -qx "$(printf '%x' "$(stat -c %i "$2")")"
}
# The process watches some folder: its file dialog shows one.
watches_a_folder() { [ -n "$(watched_inodes "$1")" ]; }
# A thread of the process waits for a FUSE server's answer
# (tests/support/slowfs.py): it has reached the stalled share.
caught_in_fuse() { grep -qsxE 'request_wait_answer|fuse_[a-z_]*' /proc/"$1"/task/*/wchan; }

# Each time FOLDER is opened (to be listed, by anyone) from now on, a line
# "listed" in LOG: an inotify watch, kept by a small watcher that lives as
# long as the script. Ready when this returns.
watch_listings() {  # folder log
    /usr/bin/python3 - "$1" "$2" <<'PY' &
import ctypes, os, struct, sys
libc = ctypes.CDLL(None, use_errno=True)
IN_OPEN = 0x20
fd = libc.inotify_init()
if fd < 0 or libc.inotify_add_watch(fd, os.fsencode(sys.argv[1]), IN_OPEN) < 0:
    sys.exit("cannot watch " + sys.argv[1])
with open(sys.argv[2], "a", buffering=1) as log:
    log.write("ready\n")
    while True:
        data = os.read(fd, 65536)
        at = 0
        while at < len(data):
            _, _, _, size = struct.unpack_from("iIII", data, at)
            name = data[at + 16:at + 16 + size].rstrip(b"\0")
            at += 16 + size
            if not name:  # the folder itself, not a file in it
                log.write("listed\n")
PY
    wait_until 10 "the watch on $1" has_line "$2" '^ready$'
}
# How many times the folder was listed, and whether more than N times.
listings() { grep -c '^listed$' "$1" || true; }
listed_more_than() { [ "$(listings "$1")" -gt "$2" ]; }

# A FUSE mirror of SOURCE at MOUNTPOINT (made if need be) that sleeps
# SECONDS before answering each call (tests/support/slowfs.py), as a network
# share does when its server stalls: unmounted and its server killed when
# the script ends, before the scratch folder goes, so that a call caught in
# it (the program's or a child's) ends too. Exits 77 (skipped) where FUSE
# cannot be used.
mount_slowfs() {  # source mountpoint seconds
    if [ ! -r /dev/fuse ] || [ ! -w /dev/fuse ]; then echo "SKIP: /dev/fuse is not usable here"; exit 77; fi
    if ! /usr/bin/python3 -c 'import fusepy' 2>/dev/null; then echo "SKIP: python3-fusepy is not installed"; exit 77; fi
    mkdir -p "$1" "$2"
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/slowfs.py" "$1" "$2" "$3" >"$work/slowfs.log" 2>&1 &
    slowfs_pid=$! slowfs_mount=$2
    for _ in $(seq 100); do grep -q " $2 fuse" /proc/mounts && break; sleep 0.05; done
    grep -q " $2 fuse" /proc/mounts || { echo "SKIP: the FUSE mirror could not be mounted"; exit 77; }
    trap 'unmount_slowfs; cleanup' EXIT
}
unmount_slowfs() {
    fusermount3 -u -z "$slowfs_mount" 2>/dev/null || umount -l "$slowfs_mount" 2>/dev/null || true
    kill -KILL "$slowfs_pid" 2>/dev/null || true
}

# A private X server with a screen of the given size (1024x768 unless
# said), the server itself choosing a free display number: sets DISPLAY, and
# xvfb to the server's process.
start_x_server() {
    rm -f "$work/display"
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    exec 3>&-
    wait_for_line "$work/display"
    [ -s "$work/display" ] || fail "Xvfb did not start${1:+ at $1}"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
}

# Sets DISPLAY, XDG_RUNTIME_DIR and a session bus of the test's own, and
# clears what would move the program off this server or change its dialogs.
start_xvfb() {
    start_x_server
    export XDG_RUNTIME_DIR="$work/runtime"
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME XDG_CURRENT_DESKTOP WAYLAND_DISPLAY WINEPREFIX
    start_session_bus
}

# A session bus of the test's own: the program and the toolkit find this one,
# never the desktop's, and none is started by X11 autolaunch (dbus-x11),
# which would write into the home folder.
start_session_bus() {
    exec 4>"$work/bus"
    dbus-daemon --session --nofork --nopidfile --print-address=4 >"$work/dbus.log" 2>&1 &
    exec 4>&-
    wait_for_line "$work/bus"
    [ -s "$work/bus" ] || fail "the session bus did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

# openbox on the test's X server, ready when this returns (within 30 s: on
# a loaded machine it has taken more than 10); wm is its process. The
# argument, if any, says which screen in a failure, which shows what
# openbox printed.
start_window_manager() {
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm=$!
    local until=$((${EPOCHREALTIME/./} + 30 * 1000000))
    while :; do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$wm" 2>/dev/null || break
        [ "${EPOCHREALTIME/./}" -lt "$until" ] || break
        sleep 0.1
    done
    cat "$work/openbox.log" >&2
    fail "the window manager did not start${1:+ at $1}"
}

# The id of the first visible window whose name matches, waited for up to
# the given seconds (wait_seconds, or 10, unless said); nothing if none
# appeared. Searched for again and again rather than with xdotool's --sync:
# a search ends with BadWindow when a window goes while it looks (Wine makes
# and drops windows of its own as a program starts or opens a dialog), and
# --sync then gives up at once, long before the window comes.
wait_window() {  # name [seconds]
    local until=$((${EPOCHREALTIME/./} + ${2:-${wait_seconds:-10}} * 1000000)) found
    while :; do
        found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
        if [ -n "$found" ]; then
            echo "$found"
            return 0
        fi
        [ "${EPOCHREALTIME/./}" -lt "$until" ] || return 0
        sleep 0.1
    done
}

# A window's client area as the X server places it: sets X, Y, WIDTH and
# HEIGHT. xwininfo, not xdotool: xdotool adds a window manager's frame to a
# reparented window's place once more.
client_geometry() {  # window id
    local info
    info=$(xwininfo -id "$1")
    X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# A window's whole frame (the title bar and border the window manager adds
# included) once the window manager has settled it, the same place twice in
# a row; "bare" as the second argument, with no window manager: the window
# itself. Sets fx, fy, fw and fh, and the client area as client_geometry.
settled_frame() {  # window id [bare]
    local last="" now extents=""
    for _ in $(seq 50); do
        sleep 0.1
        if [ "${2:-}" = bare ]; then
            extents="0, 0, 0, 0"
        else
            extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' || true)
        fi
        client_geometry "$1"
        now="$X,$Y,$WIDTH,$HEIGHT,$extents"
        [ -n "$extents" ] && [ "$now" = "$last" ] && break
        last=$now
    done
    [ -n "$extents" ] || fail "the window manager gave window $1 no frame"
    local left right top bottom
    IFS=', ' read -r left right top bottom <<<"$extents"
    fx=$((X - left)) fy=$((Y - top)) fw=$((WIDTH + left + right)) fh=$((HEIGHT + top + bottom))
}

# A picture of the whole screen, $shots/NAME.png.
shot() { import -window root "$shots/$1.png"; }

# Starts $program (its output in $work/app.log) and waits for its window:
# sets app_pid, win, the window's X, Y, WIDTH and HEIGHT, and wx, wy its
# origin for clicks.
show_program() {
    "$program" >"$work/app.log" 2>&1 &
    app_pid=$!
    win=$(wait_window '^Hoardwright$')
    [ -n "$win" ] || fail "the window never appeared"
    eval "$(xdotool getwindowgeometry --shell "$win")"
    wx=$X
    wy=$Y
}

# The Linux program's scripts: PROGRAM and SHOT_DIR as given, an X server,
# session bus and empty home folder of the test's own.
start_linux_test() {  # program [shot-dir]
    program=$(realpath "$1") shots=${2:-}
    [ -z "$shots" ] || mkdir -p "$shots"
    start_xvfb
    export HOME="$work/home"
    mkdir -p "$HOME"
}

# The Windows program's scripts: the run's Wine session (its X server with a
# window manager, and its prefix) entered, program and shots set, and the
# pictures a run before left removed.
#   enter_wine_session SESSION_DIR HOARDWRIGHT_EXE SHOT_DIR PICTURES
enter_wine_session() {
    session=$(realpath "$1")
    program=$(realpath "$2")
    shots=$(realpath -m "$3")
    # shellcheck disable=SC1091
    . "$session/env"
    mkdir -p "$shots"
    # shellcheck disable=SC2086
    rm -f "$shots"/$4
}

# The Windows program started under Wine (its output in $work/app.log),
# after COMMAND where given (env and its settings), and its window waited
# for, as long as a prefix's first program may take, until the window
# manager has settled it (settled_frame; "bare" as the first argument with
# no window manager): sets app_pid, win, the client area as
# client_geometry, the frame as settled_frame, and wx, wy the client's
# origin for clicks.
show_wine_program() {  # [bare] [command...]
    local bare=""
    if [ "${1:-}" = bare ]; then bare=bare; shift; fi
    "$@" wine "$program" >"$work/app.log" 2>&1 &
    app_pid=$!
    win=$(wait_window '^Hoardwright$' 60)
    [ -n "$win" ] || fail "the window never appeared"
    settled_frame "$win" $bare
    wx=$X wy=$Y
}

# A click at X,Y of the main window's client area (wx, wy its origin). The
# X server hands the program the click and the keys typed after it in
# their order, so keys reach what the click focused inside the window;
# what the click brings about (a window, a box, the keyboard's return to
# the window) is for the caller to wait for.
click() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; }
# The main window's buttons and gold field, where the stored layout puts
# them in both programs.
click_choose_file() { click $((32 + 37)) $((96 + 12)); }
click_gold_field() { click $((32 + 30)) $((144 + 11)); }
click_fix() { click $((200 + 37)) $((144 + 12)); }
click_exit() { click $((296 + 37)) $((144 + 12)); }

# The Linux program's open-file dialog after Choose File: on the screen,
# with the keyboard, showing a folder (its file list watches it). Sets
# dialog.
open_dialog() {
    click_choose_file
    wait_until 30 "the open-file dialog after Choose File" shown '^Open$'
    dialog=$(wait_window '^Open$')
    wait_until 10 "the dialog to have the keyboard" has_focus "$dialog"
    wait_until 15 "the dialog to show a folder" watches_a_folder "$app_pid"
}

# The Linux program's Choose File, until the dialog opens in FOLDER: it
# opens where the newest save the search has found so far lies, so this
# waits for the search to have found that save. A dialog that opened
# elsewhere (the search had not got there yet) is cancelled, which leaves
# the next one to open at the newest save again. Sets dialog. For
# wait_until.
dialog_opens_in() {  # folder
    open_dialog
    watches_folder "$app_pid" "$1" && return 0
    echo "the dialog opened in another folder (the search was not there yet): cancelled"
    xdotool key Escape
    wait_until 10 "the dialog to close after Escape" not_shown '^Open$'
    return 1
}

# The Windows program's Choose File under Wine, until the dialog opens in
# FOLDER, whose listings LOG counts (watch_listings): the dialog lists the
# folder it opens in, and the search lists a folder once, so a listing
# after the click is the dialog's. A dialog that lists nothing there within
# 10 s opened elsewhere (the search had not found the save yet) and is
# cancelled. Sets dialog. For wait_until.
wine_dialog_opens_in() {  # folder log
    local before until
    before=$(listings "$2")
    click_choose_file
    wait_until 30 "the open-file dialog after Choose File" shown '^Open$'
    dialog=$(wait_window '^Open$')
    until=$((${EPOCHREALTIME/./} + 10 * 1000000))
    until listed_more_than "$2" "$before"; do
        if [ "${EPOCHREALTIME/./}" -ge "$until" ]; then
            echo "the dialog did not open in $1 (the search was not there yet): cancelled"
            wait_until 10 "the dialog to have the keyboard" has_focus "$dialog"
            xdotool key Escape
            wait_until 10 "the dialog to close after Escape" window_closed "$dialog"
            return 1
        fi
        sleep 0.05
    done
}

# The processes of the test's Wine session (the program, its child
# listers, the wineserver): those whose WINEPREFIX is the session's.
wine_session_pids() {
    local pid
    for pid in $(pgrep -d ' ' .); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && echo "$pid"
    done
    return 0
}
# A process of the session waits on a FUSE share: the search is caught there.
wine_caught_in_fuse() {
    local pid
    for pid in $(wine_session_pids); do caught_in_fuse "$pid" && return 0; done
    return 1
}

# A moment before a picture of what was just drawn: a window's painting
# cannot be seen from outside the program, and the picture is for a person
# to look at, not for a check.
picture_pause() { sleep 0.3; }

# A box (its window id; its title for the messages) answered with Enter:
# it has the keyboard first, and is gone after.
answer_box() {  # box-id title
    wait_until 10 "the box '$2' to have the keyboard" has_focus "$1"
    xdotool key Return
    wait_until 10 "the box '$2' to close after Enter" window_closed "$1"
}

# Exit pressed: the program must end within the given tenths of seconds
# (50 unless said), with exit code 0.
exit_with_code_0() {  # [tenths]
    click_exit
    for _ in $(seq $((${1:-50} * 2))); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$app_pid" 2>/dev/null; then fail "Exit did not end the program"; fi
    local code
    set +e
    wait "$app_pid"
    code=$?
    set -e
    [ "$code" = 0 ] || fail "exit code $code"
}

# The two gold bytes of a save, in hex as they lie in the file.
gold_bytes() { od -An -tx1 -j652 -N2 "$1" | tr -d ' \n'; }

# The save's gold is the expected bytes and every other byte is as in the
# copy made before.
expect_only_gold() {  # save copy-before hex
    local gold
    gold=$(gold_bytes "$1")
    [ "$gold" = "$3" ] || fail "gold bytes of $1 are $gold, expected $3"
    cmp -s <(head -c 652 "$1") <(head -c 652 "$2") || fail "bytes before the field changed"
    cmp -s <(tail -c +655 "$1") <(tail -c +655 "$2") || fail "bytes after the field changed"
}
