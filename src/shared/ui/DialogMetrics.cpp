// Dialog base units from the application font; centring on the work area.
#include "shared/ui/DialogMetrics.h"

#include "shared/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tarvelin {

namespace {

PixelRect toPixelRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QRect workAreaOf(const QWidget* w)
{
    // A null widget, or one without a screen, falls back to the primary screen; with no screen at
    // all a fixed rectangle still gives callers an area to centre in.
    const QScreen* screen = w ? w->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

DialogBase applicationDialogBase()
{
    // The font is read anew at each call, so a changed application font counts from the next
    // layout on.
    const QFontMetrics fm(QApplication::font());
    return DialogBase{fm.averageCharWidth(), fm.height()};
}

QSize dialogSize(int widthUnits, int heightUnits)
{
    const DialogBase base = applicationDialogBase();
    return {horizontalUnitsToPixels(base, widthUnits), verticalUnitsToPixels(base, heightUnits)};
}

QRect dialogRect(int x, int y, int widthUnits, int heightUnits)
{
    const DialogBase base = applicationDialogBase();
    // Position and size are truncated separately: at a character width of 7, x 1 and width 1 each
    // give 1 pixel, so the right edge lies at 2, though 2 units convert to 3.
    return {horizontalUnitsToPixels(base, x), verticalUnitsToPixels(base, y),
            horizontalUnitsToPixels(base, widthUnits), verticalUnitsToPixels(base, heightUnits)};
}

void centerOverParent(QWidget* window, QWidget* parent)
{
    if (!window)
        return;
    const QRect desktop = workAreaOf(parent ? parent : window);
    // Without a parent both rectangles are the work area, so the same call centres on the screen.
    const QRect over = parent ? parent->frameGeometry() : desktop;
    // Centre the whole frame; the client area follows at the frame's offset.
    const QRect frame = window->frameGeometry();
    // This picks the PixelRect overload, not this function again. move() takes the frame's corner,
    // so the result needs no title bar correction.
    const PixelRect placed = centerOverParent(toPixelRect(frame), toPixelRect(over), toPixelRect(desktop));
    window->move(placed.left, placed.top);
}

}  // namespace tarvelin
