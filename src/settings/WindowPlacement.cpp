// Moving a restored window back onto a screen when its title bar would be out of reach.
#include "settings/WindowPlacement.h"

#include <algorithm>

namespace tarvelin {

namespace {

// Overlap of two half-open ranges [a, a + alen) and [b, b + blen).
int overlap(int a, int alen, int b, int blen) { return std::max(0, std::min(a + alen, b + blen) - std::max(a, b)); }

int placeWithin(int pos, int size, int areaPos, int areaSize)
{
    if (size >= areaSize)
        return areaPos;
    return std::clamp(pos, areaPos, areaPos + areaSize - size);
}

}  // namespace

bool titleBarReachable(const PixelRect& frame, int titleBarHeight, const std::vector<PixelRect>& screens)
{
    const int barHeight = std::max(titleBarHeight, 1);
    const int needWidth = std::max(1, std::min(kMinGrabWidth, frame.width));
    const int needHeight = std::max(1, barHeight / 2);
    return std::any_of(screens.begin(), screens.end(), [&](const PixelRect& s) {
        return overlap(frame.left, frame.width, s.left, s.width) >= needWidth &&
               overlap(frame.top, barHeight, s.top, s.height) >= needHeight;
    });
}

PixelRect keepTitleBarOnScreen(const PixelRect& frame, int titleBarHeight, const std::vector<PixelRect>& screens,
                               const PixelRect& primary)
{
    if (titleBarReachable(frame, titleBarHeight, screens) || primary.width <= 0 || primary.height <= 0)
        return frame;
    PixelRect placed = frame;
    placed.left = placeWithin(frame.left, frame.width, primary.left, primary.width);
    placed.top = placeWithin(frame.top, frame.height, primary.top, primary.height);
    return placed;
}

}  // namespace tarvelin
