// The placement rule over the application's real screens (the offscreen platform's one screen).
#include "settings/ui/ScreenPlacement.h"
#include "support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

namespace tarvelin {
namespace {

TEST(ScreenPlacement, MovesALostWindowOntoThePrimaryScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_GT(area.width(), 300);

    const QRect visible(area.left() + 10, area.top() + 10, 200, 150);
    EXPECT_EQ(keepTitleBarOnScreen(visible, 20), visible);

    const QRect lost(area.right() + 5000, area.bottom() + 5000, 200, 150);
    const QRect placed = keepTitleBarOnScreen(lost, 20);
    EXPECT_EQ(placed.size(), lost.size());
    EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();

    const QRect above(area.left() + 10, area.top() - 500, 200, 150);
    EXPECT_EQ(keepTitleBarOnScreen(above).top(), area.top()) << "with the style's title bar height";

    // Client geometry: the title bar above it must be on the screen, so the client area comes
    // to lie one title bar below the top of the work area.
    const QRect client(area.left() + 10, area.top() + 5, 200, 150);
    EXPECT_EQ(keepClientTitleBarOnScreen(client, 20), client.translated(0, 15));
    const QRect clientOk(area.left() + 10, area.top() + 40, 200, 150);
    EXPECT_EQ(keepClientTitleBarOnScreen(clientOk, 20), clientOk);
}

}  // namespace
}  // namespace tarvelin
