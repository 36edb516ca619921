#!/usr/bin/env bash
# Builds Tarvelin and its tests (installing missing Debian packages first) and runs the tests.
# Exits with CTest's exit code. Extra arguments go to ctest (for example -R app_).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_build ON
build_targets

# Debian's Qt is not built with ThreadSanitizer: its own threads' hand-overs are suppressed.
if [[ "$TARVELIN_SANITIZE" == thread ]]; then
    export TSAN_OPTIONS="suppressions=$TARVELIN_ROOT/scripts/tsan-qt.supp ${TSAN_OPTIONS:-}"
fi

# The widget tests run on Qt's offscreen platform (each test sets it); tests that need a network
# namespace of their own report SKIPPED without root.
set +e
ctest --test-dir "$BUILD_DIR" --output-on-failure "$@"
status=$?
set -e
exit "$status"
