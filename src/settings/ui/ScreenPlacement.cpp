// The application's screens handed to the placement rule.
#include "settings/ui/ScreenPlacement.h"

#include "settings/WindowPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>

namespace tarvelin {

namespace {
PixelRect toPixelRect(const QRect& r) { return PixelRect{r.x(), r.y(), r.width(), r.height()}; }
}  // namespace

QRect KeepTitleBarOnScreen(const QRect& frame, int titleBarHeight)
{
    if (titleBarHeight < 0)
        titleBarHeight = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    std::vector<PixelRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(toPixelRect(screen->availableGeometry()));
    const QScreen* primary = QGuiApplication::primaryScreen();
    const PixelRect placed = KeepTitleBarOnScreen(toPixelRect(frame), titleBarHeight, screens,
                                                  primary ? toPixelRect(primary->availableGeometry()) : PixelRect{});
    return QRect(placed.left, placed.top, placed.width, placed.height);
}

}  // namespace tarvelin
