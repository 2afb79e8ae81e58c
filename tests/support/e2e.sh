# Sourced by the end-to-end test scripts: a scratch folder ($work), removed
# at the end together with every program the script left running, fail(),
# and a private X server, session bus and window manager where a test wants
# them.

work=$(mktemp -d)
cleanup() {
    local running
    running=$(jobs -p)
    # shellcheck disable=SC2086
    [ -z "$running" ] || kill $running 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Says what failed, then what the program printed: a sanitizer's report
# lands there.
fail() {
    echo "FAIL: $*" >&2
    if [ -s "$work/app.log" ]; then
        echo "--- the program's output:" >&2
        cat "$work/app.log" >&2
    fi
    exit 1
}

# Sets DISPLAY, XDG_RUNTIME_DIR and a session bus of the test's own, and
# clears what would move the program off this server or change its dialogs.
start_xvfb() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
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
    for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.05; done
    [ -s "$work/bus" ] || fail "the session bus did not start"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
    export DBUS_SESSION_BUS_ADDRESS
}

start_window_manager() {
    openbox >"$work/openbox.log" 2>&1 &
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.05
    done
    fail "the window manager did not start"
}

# The id of the first visible window whose name matches, waited for up to
# 10 s; nothing if none appeared.
wait_window() {
    timeout 10 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true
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
