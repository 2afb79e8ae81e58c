#!/usr/bin/env bash
# Installs what is missing, builds Hoardwright and starts it. Its own build
# folder, build-run/, without the tests: the `dev` preset's build/ keeps its
# tests and settings.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): Hoardwright needs a desktop session to open its window." >&2
    exit 1
fi

scripts/deps.sh run
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build-run
exec ./build-run/hoardwright
