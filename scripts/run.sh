#!/usr/bin/env bash
# Installs what is missing, builds Hoardwright and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set): Hoardwright needs a desktop session to open its window." >&2
    exit 1
fi

scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHOARDWRIGHT_BUILD_TESTS=OFF >/dev/null
cmake --build build
exec ./build/hoardwright
