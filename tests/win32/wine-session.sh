#!/usr/bin/env bash
# One Wine session for a whole test run: a private X server (Xvfb) with a
# small window manager, and a throwaway Wine prefix made once with wineboot,
# whose wineserver stays up until the session is stopped. Every test program
# is then run in it by wine-run.sh.
#   wine-session.sh start SESSION_DIR
#   wine-session.sh stop SESSION_DIR
set -euo pipefail

action=$1
session=$2

stop() {
    [ -f "$session/env" ] || return 0
    # shellcheck disable=SC1091
    . "$session/env"
    WINEPREFIX=$WINEPREFIX wineserver -k 2>/dev/null || true
    for pid in ${HOARDWRIGHT_SESSION_PIDS:-}; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$session"
}

start() {
    stop
    mkdir -p "$session"
    local pids=""
    # A free display number, chosen by the server itself. Every daemon's
    # output goes to a file: ctest waits for the pipes it handed out.
    exec 3>"$session/display"
    setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp </dev/null >"$session/xvfb.log" 2>&1 &
    pids="$!"
    exec 3>&-
    for _ in $(seq 200); do [ -s "$session/display" ] && break; sleep 0.05; done
    [ -s "$session/display" ] || { echo "Xvfb did not start" >&2; cat "$session/xvfb.log" >&2; exit 1; }
    local display=":$(head -n 1 "$session/display")"

    # Without a window manager Wine's windows never get the keyboard focus.
    DISPLAY=$display setsid openbox --sm-disable </dev/null >"$session/openbox.log" 2>&1 &
    pids="$pids $!"

    local prefix="$session/prefix"
    {
        echo "export DISPLAY=$display"
        # Quoted: the tree may lie in a folder with spaces in its name.
        printf 'export WINEPREFIX=%q\n' "$prefix"
        echo "export WINEDEBUG=-all"
        echo "export WINEDLLOVERRIDES='mscoree,mshtml='"
        echo "export HOARDWRIGHT_SESSION_PIDS='$pids'"
    } >"$session/env"
    # shellcheck disable=SC1091
    . "$session/env"
    local started=$SECONDS
    # The wineserver outlives every program until "stop" ends it, so each
    # test starts in a warm prefix.
    setsid wineserver -p </dev/null >"$session/wineserver.log" 2>&1 || true
    wineboot -i </dev/null >"$session/wineboot.log" 2>&1 || { cat "$session/wineboot.log" >&2; exit 1; }
    # "MS Sans Serif" as Windows draws it, 13 pixels high at 96 pixels per
    # inch: with Debian's 32-bit Wine come fonts-liberation and fonts-wine,
    # after which Wine picks a face 12 pixels high and every form shrinks.
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'MS Sans Serif' /t REG_SZ /d 'DejaVu Sans' /f \
        </dev/null >>"$session/wineboot.log" 2>&1 || true
    echo "Wine session ready on $display in $((SECONDS - started)) s ($(wine --version))"
}

case "$action" in
    start) start ;;
    stop) stop; echo "Wine session stopped" ;;
    *) echo "usage: $0 start|stop SESSION_DIR" >&2; exit 2 ;;
esac
