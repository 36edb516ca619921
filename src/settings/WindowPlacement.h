// Keeping a window restored from the settings file where the user can reach it: a saved place on
// a screen that is gone (a laptop undocked, a monitor unplugged) must not hide the window.
#pragma once

#include "shared/DialogUnits.h"

#include <vector>

namespace tarvelin {

// How much of the title bar must lie on one screen for the user to grab it.
inline constexpr int kMinGrabWidth = 48;

// Whether the top titleBarHeight pixels of frame (a window's outer rectangle, screen pixels)
// overlap one of the screens' available areas by at least kMinGrabWidth (or the whole width of
// a narrower window) across and half the title bar's height down.
bool titleBarReachable(const PixelRect& frame, int titleBarHeight, const std::vector<PixelRect>& screens);

// The frame's place when its title bar is reachable; otherwise the nearest place inside the
// primary screen's available area (its left or top edge when the window is larger). The size is
// never changed.
PixelRect keepTitleBarOnScreen(const PixelRect& frame, int titleBarHeight, const std::vector<PixelRect>& screens,
                               const PixelRect& primary);

}  // namespace tarvelin
