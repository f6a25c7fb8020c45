#!/usr/bin/env bash
# Set up, build and run Scrubline or its tests on Debian 12.
#   ./build.sh play [game options...]   install what is missing, build, start the game
#   ./build.sh test                     install what is missing, build, run every test
# Environment: BUILD_DIR (default build), SL_SANITIZE=1 (address and undefined
# behaviour sanitizers), SL_WERROR=1 (warnings are errors), SL_FUZZ_SECONDS
# (seconds each fuzz target runs, default 30), SL_FUZZ=1 (build the libFuzzer
# targets and run them as tests; needs CXX=clang++), CXX (compiler).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build pkg-config g++ clang libclang-rt-14-dev libode-dev duktape-dev
          libpng-dev zlib1g-dev libsdl2-dev nettle-dev libfreetype-dev libgtest-dev
          libbenchmark-dev xvfb libgl1-mesa-dri xauth xdotool x11-apps netpbm fonts-dejavu-core)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

configure_and_build() {
    local dir=${BUILD_DIR:-build}
    local args=(-G Ninja -S . -B "$dir" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo})
    [ "${SL_SANITIZE:-0}" = 1 ] && args+=(-DSL_SANITIZE=ON)
    [ "${SL_WERROR:-0}" = 1 ] && args+=(-DSL_WERROR=ON)
    [ "${SL_FUZZ:-0}" = 1 ] && args+=(-DSL_FUZZ=ON)
    [ -n "${SL_FUZZ_SECONDS:-}" ] && args+=(-DSL_FUZZ_SECONDS="$SL_FUZZ_SECONDS")
    [ -n "${CXX:-}" ] && args+=(-DCMAKE_CXX_COMPILER="$CXX")
    cmake "${args[@]}" >/dev/null
    cmake --build "$dir"
}

cmd=${1:-}
shift || true
case "$cmd" in
    play)
        install_missing
        configure_and_build
        exec "${BUILD_DIR:-build}/scrubline" "$@"
        ;;
    test)
        install_missing
        configure_and_build
        root=$PWD
        cd "${BUILD_DIR:-build}"
        # One virtual X server for the whole suite: window tests draw with
        # Mesa's software GL, and everything else ignores it. Its messages
        # are kept beside the test results.
        SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SL_XVFB_LOG="$PWD/xvfb.log" \
            "$root/tests/run_with_x_server.sh" ctest --output-on-failure -j"$(nproc)"
        ;;
    *)
        echo "usage: $0 play [options] | test" >&2
        exit 2
        ;;
esac
