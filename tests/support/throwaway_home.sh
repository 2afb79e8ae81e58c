#!/usr/bin/env bash
# Runs a test with a home folder of its own, made empty for this run and
# removed after it: what the toolkit's dialogs remember (Qt's QtProject.conf,
# GTK's recently used files) never reaches the real home.
# Usage: throwaway_home.sh COMMAND [ARG...]
set -uo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
       XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state"
"$@"
