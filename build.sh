#!/bin/sh
# The project's entry point, for a bare Debian 12 with nothing but this checkout: it installs
# what the build needs (scripts/setup.sh: compilers, cmake, ninja, the libraries), configures
# and builds, then
#   ./build.sh demo    builds only what the demo needs (the host, the module and the screen
#                      generator) and prints the demo (scripts/demo.sh)
#   ./build.sh check   builds everything and runs all tests
#   ./build.sh build   builds everything (the default)
# The environment may set BUILD (the build folder, default build), CMAKE_FLAGS (more cmake
# options, e.g. -DZEZIVO_WERROR=ON) and JOBS (parallel jobs, default the number of cores).
# Plain POSIX sh, so that it runs before make or anything else is installed.
set -eu
cd "$(dirname "$0")"
what=${1:-build}
case $what in
  demo | check | build) ;;
  -h | --help)
    sed -n '2,11s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
  *)
    echo "build.sh: unknown command '$what' (demo, check or build)" >&2
    exit 2
    ;;
esac
BUILD=${BUILD:-build}
CMAKE_FLAGS=${CMAKE_FLAGS:-}
JOBS=${JOBS:-$(nproc)}

./scripts/setup.sh
# shellcheck disable=SC2086
cmake -S . -B "$BUILD" -G Ninja $CMAKE_FLAGS >/dev/null
case $what in
  demo)
    cmake --build "$BUILD" -j "$JOBS" --target zezivo
    ./scripts/demo.sh "$BUILD"
    ;;
  check)
    cmake --build "$BUILD" -j "$JOBS"
    ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
    ;;
  build)
    cmake --build "$BUILD" -j "$JOBS"
    ;;
esac
