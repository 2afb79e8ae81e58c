#!/usr/bin/env bash
# The release checks, a tier of their own (label `release`): the release
# made twice from two clones and compared byte for byte, and lintian on the
# Debian package. CI runs them after scripts/test.sh; scripts/release.sh
# runs them before it calls a release done. They use the Linux tree that
# scripts/test.sh builds (build/), building it when it is not there.
# Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/deps.sh windows
# shellcheck source=scripts/ccache.sh
source scripts/ccache.sh
cmake --preset dev >/dev/null
cmake --build build
ctest --preset dev -L release --output-on-failure "$@"
