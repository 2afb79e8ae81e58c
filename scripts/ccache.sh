# Sourced by the test scripts: rebuilds reuse what did not change, through
# ccache where it is installed (scripts/deps.sh test installs it). CMake
# takes the launcher from the environment when a build folder is first
# configured. The release (scripts/release.sh) never uses it.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    # Objects are shared between build folders and clones of the tree.
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
fi
