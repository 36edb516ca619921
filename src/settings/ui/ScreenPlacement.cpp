// The application's screens handed to the placement rule.
#include "settings/ui/ScreenPlacement.h"

#include "settings/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

namespace tarvelin {

namespace {
// Only a negative height asks the style; 0 is a real value and stays, for a window without a title
// bar.
int titleHeightOr(int titleBarHeight)
{
    return titleBarHeight >= 0 ? titleBarHeight : QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
}

PixelRect toPixelRect(const QRect& r) { return PixelRect{r.x(), r.y(), r.width(), r.height()}; }
}  // namespace

QRect keepTitleBarOnScreen(const QRect& frame, int titleBarHeight)
{
    titleBarHeight = titleHeightOr(titleBarHeight);
    std::vector<PixelRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(toPixelRect(screen->availableGeometry()));
    // May be null when there is no screen; the rule then gets an empty rectangle.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const PixelRect placed = keepTitleBarOnScreen(toPixelRect(frame), titleBarHeight, screens,
                                                  primary ? toPixelRect(primary->availableGeometry()) : PixelRect{});
    return QRect(placed.left, placed.top, placed.width, placed.height);
}

QRect keepClientTitleBarOnScreen(const QRect& client, int titleBarHeight)
{
    // Resolved before the frame is built, so that the same height serves here and in the call
    // below.
    titleBarHeight = titleHeightOr(titleBarHeight);
    const QRect frame = client.adjusted(0, -titleBarHeight, 0, 0);
    const QRect placed = keepTitleBarOnScreen(frame, titleBarHeight);
    // Only the shift is carried over, never a size. A client top of 10 under a 30-pixel bar gives
    // a frame top of -20; if that is placed at 0, the client moves to 30.
    return client.translated(placed.topLeft() - frame.topLeft());
}

}  // namespace tarvelin
