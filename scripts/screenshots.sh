#!/usr/bin/env bash
# Takes the README's screenshots from the real program, offscreen:
# docs/screenshots/simple.png, docs/screenshots/advanced.png and the Options dialog refusing a
# value, docs/screenshots/options-refused.png.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_build ON
build_targets app_screenshots settings_options_dialog_test

mkdir -p "$TARVELIN_ROOT/docs/screenshots"
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/app/app_screenshots" "$TARVELIN_ROOT/docs/screenshots"
TARVELIN_SCREENSHOT_DIR="$TARVELIN_ROOT/docs/screenshots" QT_QPA_PLATFORM=offscreen \
    "$BUILD_DIR/tests/settings/settings_options_dialog_test" --gtest_also_run_disabled_tests \
    --gtest_filter='*DISABLED_Screenshot'
