// The screens' side of restoring a window's place: a saved place whose title bar would be on no
// screen is moved onto the primary screen.
#pragma once

#include <QRect>

namespace tarvelin {

// frame: the window's outer rectangle in screen pixels as it would be placed. Returns the
// rectangle to use: frame itself when its title bar is on one of the application's screens,
// else moved into the primary screen's available area. titleBarHeight < 0 takes the style's.
QRect keepTitleBarOnScreen(const QRect& frame, int titleBarHeight = -1);

// The same for a top-level window's client geometry (what QWidget::setGeometry takes): its title
// bar stands above it. Returns the client geometry to set.
QRect keepClientTitleBarOnScreen(const QRect& client, int titleBarHeight = -1);

}  // namespace tarvelin
