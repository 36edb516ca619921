#!/usr/bin/env bash
# Takes the README's screenshots from the real program, offscreen:
# docs/screenshots/simple.png and docs/screenshots/advanced.png.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
configure_build ON
build_targets app_screenshots

mkdir -p "$TARVELIN_ROOT/docs/screenshots"
QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/app/app_screenshots" "$TARVELIN_ROOT/docs/screenshots"
