#!/usr/bin/env bash
# Takes the README's screenshots from the real program, offscreen:
# docs/screenshots/simple.png, docs/screenshots/advanced.png and the Options dialog refusing a
# value, docs/screenshots/options-refused.png; a wide Advanced window, wide.png; a Link Test's
# failure box and its Stop Test button, linktest-failure.png and stop-test.png; its question box,
# results dialog and report with their findings, verdict.png, results.png and report.png; an IPv6
# trace and its Link Test report, trace-ipv6.png and report-ipv6.png; the
# timeline of one host and of a whole route, timeline-host.png and timeline-route.png (a minute
# of polling); the list while polling a route with slow and lossy hosts, polling.png; the Network
# column and a route copied for sharing, network-column.png and copy-for-sharing.png; a TCP trace,
# trace-tcp.png; the host box after Alt and the command letters, host-box-keys.png, and a toolbar
# stop's focus mark, toolbar-focus.png; the saved timeline PNG with its caption and legend,
# timeline-saved.png (results.png shows the report's recipient beside E-Mail Report). Then the
# window in German and Spanish: simple-de.png, advanced-de.png, options-de.png, results-de.png,
# about-de.png, hostinfo-de.png, verdict-de.png, results-finding-de.png, timeline-de.png, and the
# same with -es.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
# The window speaks the desktop's language: English here, whatever this desktop speaks.
export LANG=C.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES=

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_build ON
build_targets app_screenshots app_dialog_screenshots settings_options_dialog_test linktest_end_to_end_test \
    network_wiring_test probes_window_test \
    poll_timeline_test poll_window_test translations_window_test

mkdir -p "$TARVELIN_ROOT/docs/screenshots"
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/app/app_screenshots" "$TARVELIN_ROOT/docs/screenshots"
# The same windows with a dark palette and at scale 2, and the dialogs also with a 12 pt font.
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/app/app_screenshots" "$TARVELIN_ROOT/docs/screenshots" -dark --dark
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$BUILD_DIR/tests/app/app_screenshots" "$TARVELIN_ROOT/docs/screenshots" -scale2
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/app/app_dialog_screenshots" "$TARVELIN_ROOT/docs/screenshots" -dark --dark
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 "$BUILD_DIR/tests/app/app_dialog_screenshots" "$TARVELIN_ROOT/docs/screenshots" -scale2
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/app/app_dialog_screenshots" "$TARVELIN_ROOT/docs/screenshots" -12pt --font 12
# A test program's disabled screenshot tests (gtest filter), writing into docs/screenshots.
screenshot_tests() {
    TARVELIN_SCREENSHOT_DIR="$TARVELIN_ROOT/docs/screenshots" QT_QPA_PLATFORM=offscreen \
        "$BUILD_DIR/tests/$1" --gtest_also_run_disabled_tests --gtest_filter="$2"
}
screenshot_tests settings/settings_options_dialog_test '*DISABLED_Screenshot'
screenshot_tests linktest/linktest_end_to_end_test \
    '*DISABLED_StopAndFailureScreenshots:*DISABLED_Screenshots:*DISABLED_Ipv6Screenshots'
screenshot_tests poll/poll_timeline_test '*DISABLED_Screenshots'
screenshot_tests poll/poll_window_test '*DISABLED_Screenshot'
screenshot_tests network/network_wiring_test '*DISABLED_Screenshots'
# A trace with TCP probes (the Options dialog's "Probe with"), trace-tcp.png.
TARVELIN_SCREENSHOTS="$TARVELIN_ROOT/docs/screenshots" QT_QPA_PLATFORM=offscreen \
    "$BUILD_DIR/tests/probes/probes_window_test" --gtest_filter='*TcpTrace*'
# The window in German and Spanish, as it starts under LANG=de_DE.UTF-8 and es_ES.UTF-8.
for language in de es; do
    locale="${language}_$(tr '[:lower:]' '[:upper:]' <<< "$language").UTF-8"
    LANG=$locale QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/app/app_screenshots" "$TARVELIN_ROOT/docs/screenshots" "-$language"
    LANG=$locale QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/app/app_dialog_screenshots" "$TARVELIN_ROOT/docs/screenshots" "-$language"
    LANG=$locale TARVELIN_TEST_LANGUAGE=$language screenshot_tests translations/translations_window_test '*DISABLED_Screenshots'
done
