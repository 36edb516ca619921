#!/usr/bin/env bash
# Builds Tarvelin and its tests (installing missing Debian packages first) and runs the tests.
# Exits with CTest's exit code. Extra arguments go to ctest (for example -R app_).
#
# TARVELIN_SANITIZE picks a checked run in a build directory of its own (build-<name>):
#   TARVELIN_SANITIZE=address ./test.sh               every test with ASan, LSan and UBSan
#   TARVELIN_SANITIZE=thread ./test.sh -L threaded    the tests that run worker threads, with TSan
#   TARVELIN_SANITIZE=fuzz ./test.sh                  every fuzz target, TARVELIN_FUZZ_SECONDS each
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"

if [[ "$TARVELIN_SANITIZE" == fuzz ]]; then
    install_packages cmake ninja-build "${FUZZ_PACKAGES[@]}"
else
    install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
fi
configure_build ON
if [[ "$TARVELIN_SANITIZE" == thread && $# -gt 0 ]]; then
    # The ThreadSanitizer pass runs a chosen set of tests (-L threaded): only they are built.
    mapfile -t selected < <(test_targets "$@")
    build_targets "${selected[@]}"
else
    build_targets
fi

case "$TARVELIN_SANITIZE" in
    address)
        # Any report fails the test that caused it. LeakSanitizer's list names only leaks inside
        # Qt's and the system's libraries (each with its reason).
        export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
        export LSAN_OPTIONS="suppressions=$TARVELIN_ROOT/scripts/lsan-qt.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
        ;;
    thread)
        # Debian's Qt is not built with ThreadSanitizer: its own threads' hand-overs are suppressed.
        export TSAN_OPTIONS="suppressions=$TARVELIN_ROOT/scripts/tsan-qt.supp ${TSAN_OPTIONS:-}"
        ;;
    fuzz)
        # Only the fuzz targets are built; each runs for TARVELIN_FUZZ_SECONDS (default 60).
        set -- -L fuzz "$@"
        ;;
esac

# The widget tests run on Qt's offscreen platform (each test sets it); tests that need a network
# namespace of their own report SKIPPED without root. A program is reported Skipped only when it
# ran nothing but skips; any failed test fails it.
#
# TARVELIN_SKIP_FAILS=1 (set by .ci/run, which runs as root with every package): any skipped test
# fails its program, and any test CTest did not run fails the whole run.
#
# The tests spend most of their time waiting on the network (time-outs on purpose), each in a
# namespace of its own: TARVELIN_TEST_JOBS of them (default 4) run at once.
set +e
ctest_log="$BUILD_DIR/ctest-output.txt"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${TARVELIN_TEST_JOBS:-4}" "$@" 2>&1 | tee "$ctest_log"
status=${PIPESTATUS[0]}
set -e
if [[ -n "${TARVELIN_SKIP_FAILS:-}" && "${TARVELIN_SKIP_FAILS}" != 0 ]] \
    && grep -qE '\*\*\*(Skipped|Not Run)' "$ctest_log"; then
    echo "TARVELIN_SKIP_FAILS: tests were skipped or not run (marked above): the environment lacks what they need." >&2
    if ((status == 0)); then
        status=1
    fi
fi
if [[ "$TARVELIN_SANITIZE" == fuzz ]]; then
    # What each fuzz target did: its seeds, runs, seconds and coverage.
    cat "$BUILD_DIR"/tests/fuzz/work/*/stats.txt 2>/dev/null || true
fi
exit "$status"
