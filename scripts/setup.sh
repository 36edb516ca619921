# Set-up shared by run.sh, test.sh and scripts/screenshots.sh: the Debian packages the project
# needs, and the CMake build directory. Sourced, not run.
#
#   TARVELIN_BUILD_DIR   build directory (default: build, or build-<sanitizer>)
#   TARVELIN_SANITIZE    a checked build in a directory of its own:
#                          address  AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
#                          thread   ThreadSanitizer
#                          fuzz     the fuzz targets only, built with clang and libFuzzer

TARVELIN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARVELIN_SANITIZE="${TARVELIN_SANITIZE:-}"
case "$TARVELIN_SANITIZE" in
    "" | address | thread | fuzz) ;;
    *) echo "TARVELIN_SANITIZE: address, thread or fuzz, not '$TARVELIN_SANITIZE'" >&2; exit 2 ;;
esac
if [[ -n "$TARVELIN_SANITIZE" ]]; then
    BUILD_DIR="${TARVELIN_BUILD_DIR:-$TARVELIN_ROOT/build-$TARVELIN_SANITIZE}"
else
    BUILD_DIR="${TARVELIN_BUILD_DIR:-$TARVELIN_ROOT/build}"
fi

# The one list of Debian packages. Building and running the program:
BUILD_PACKAGES=(
    cmake ninja-build g++        # compiler and build tools
    ccache                       # rebuilds of unchanged sources come from the cache
    qt6-base-dev libgl-dev       # Qt 6 Widgets (its CMake files want the OpenGL headers)
    fonts-dejavu-core            # a font for the widgets, also on the offscreen platform
    nlohmann-json3-dev           # the report mode's JSON
    libloc-dev                   # the network owner of a hop from the offline location database
    libsqlite3-dev               # the monitor's recordings
    prometheus-cpp-dev           # the monitor's metrics feed and its HTTP endpoint
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools   # translations (Qt Linguist) and QtDBus tools
)
# Only the tests need these:
TEST_PACKAGES=(
    googletest libgtest-dev libgmock-dev   # GoogleTest and GoogleMock
    iproute2                               # the test network's namespaces and links
    desktop-file-utils appstream           # validators of the installed desktop entry and metainfo
    xvfb dbus at-spi2-core                 # the accessibility test: X server, D-Bus, AT-SPI bus
    python3-gi gir1.2-atspi-2.0            #   and Python's AT-SPI binding that reads the window
    mtr-tiny                               # the peer the report mode is compared with
    dpkg-dev lintian                       # the Debian package: cpack's dependency list, its checker
    systemd                                #   systemd-analyze, which checks the monitor's user unit
    libloc-database                        # Debian's location database, read as it is installed
    prometheus                             # a real Prometheus (and promtool) scrapes the monitor
)
# Only the fuzz targets (TARVELIN_SANITIZE=fuzz) need these:
FUZZ_PACKAGES=(
    clang libclang-rt-14-dev               # clang 14 and its libFuzzer and sanitizer runtimes
    libloc-dev                             # the core links libloc
    libsqlite3-dev prometheus-cpp-dev      #   and SQLite and prometheus-cpp
)

# The compiler cache: every build directory and every clone of the repository share one cache,
# keyed by paths relative to the repository's top folder, so a fresh clone (CI) rebuilds from it.
export CCACHE_BASEDIR="$TARVELIN_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
# Sanitizer flags differ per build directory anyway; compiler checks by content, not mtime.
export CCACHE_COMPILERCHECK=content

# Prints the packages of the arguments that are not installed.
missing_packages() {
    local package status
    for package in "$@"; do
        status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
        if [[ "$status" != "install ok installed" ]]; then
            echo "$package"
        fi
    done
}

# Installs whatever of the arguments is missing; does nothing (and asks nothing) when all are
# there.
install_packages() {
    local missing=()
    mapfile -t missing < <(missing_packages "$@")
    if ((${#missing[@]} == 0)); then
        return 0
    fi
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "Missing packages: ${missing[*]}. Install them with your system's package manager." >&2
        return 1
    fi
    local sudo=()
    if [[ "$(id -u)" -ne 0 ]]; then
        sudo=(sudo)
    fi
    echo "Installing Debian packages: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -qq
    "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures the build directory when it has no configuration yet, or when the tests are wanted
# and the existing one was made without them. $1: ON to build the tests, OFF otherwise.
configure_build() {
    local tests="$1"
    local cache="$BUILD_DIR/CMakeCache.txt"
    if [[ -f "$cache" ]]; then
        if [[ "$tests" == OFF ]] || grep -q '^TARVELIN_TESTS:BOOL=ON$' "$cache"; then
            return 0  # ninja re-runs CMake by itself when a CMake file or the source list changes
        fi
    fi
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    fi
    if [[ "$TARVELIN_SANITIZE" == fuzz ]]; then
        CC=clang CXX=clang++ cmake -S "$TARVELIN_ROOT" -B "$BUILD_DIR" -G Ninja -DTARVELIN_FUZZ=ON \
            "${launcher[@]}"
        return
    fi
    cmake -S "$TARVELIN_ROOT" -B "$BUILD_DIR" -G Ninja -DTARVELIN_TESTS="$tests" \
        -DTARVELIN_SANITIZE="$TARVELIN_SANITIZE" "${launcher[@]}"
}

# The test programs CTest would run with these ctest arguments (-L, -R, -E ...): a checked pass
# builds only what it runs.
test_targets() {
    ctest --test-dir "$BUILD_DIR" -N "$@" | sed -n 's/^ *Test *#[0-9]*: \([A-Za-z0-9_]*\)$/\1/p'
}

# Builds the given targets (all when none is given).
build_targets() {
    if (($# == 0)); then
        cmake --build "$BUILD_DIR"
    else
        cmake --build "$BUILD_DIR" --target "$@"
    fi
}
