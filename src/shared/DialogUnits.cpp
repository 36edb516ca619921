// Dialog-unit conversions and centring.
#include "shared/DialogUnits.h"

#include <algorithm>

namespace tarvelin {

namespace {
// A font without metrics would divide by zero; one pixel keeps the arithmetic defined.
uint32_t baseOf(int value) { return static_cast<uint32_t>(std::max(value, 1)); }
}  // namespace

// Both axes multiply in 32 bits before dividing, so the fraction is lost just once: 50 units at
// base width 7 give 350 / 4 = 87 pixels.
void dialogUnitsToPixels(const DialogBase& base, uint16_t* width, uint16_t* height)
{
    if (width)
        *width = static_cast<uint16_t>(uint32_t{*width} * baseOf(base.width) / 4);
    if (height)
        *height = static_cast<uint16_t>(uint32_t{*height} * baseOf(base.height) / 8);
}

// The inverse ratio, again multiplied first: 87 pixels at base width 7 give 348 / 7 = 49 units.
void pixelsToDialogUnits(const DialogBase& base, uint16_t* width, uint16_t* height)
{
    if (width)
        *width = static_cast<uint16_t>(uint32_t{*width} * 4 / baseOf(base.width));
    if (height)
        *height = static_cast<uint16_t>(uint32_t{*height} * 8 / baseOf(base.height));
}

int horizontalUnitsToPixels(const DialogBase& base, int units)
{
    // The clamp keeps the cast from wrapping: -3 becomes 0 and 70000 becomes 65535.
    uint16_t w = static_cast<uint16_t>(std::clamp(units, 0, 0xFFFF));
    dialogUnitsToPixels(base, &w, nullptr);
    return w;
}

int verticalUnitsToPixels(const DialogBase& base, int units)
{
    uint16_t h = static_cast<uint16_t>(std::clamp(units, 0, 0xFFFF));
    // The null width leaves just the vertical conversion to run.
    dialogUnitsToPixels(base, nullptr, &h);
    return h;
}

PixelRect centerOverParent(const PixelRect& window, const PixelRect& parent, const PixelRect& desktop)
{
    PixelRect r = window;
    // A window wider than its parent gets a negative half-difference and overhangs on both sides.
    r.left = parent.left + (parent.width - window.width) / 2;
    r.top = parent.top + (parent.height - window.height) / 2;

    if (r.left < desktop.left)
        r.left = desktop.left;
    // This tests the edge already moved above, so the order decides oversized windows: width 900
    // on a desktop from 0 to 800 goes from -50 to 0, then to -100.
    if (r.left + r.width > desktop.left + desktop.width)
        r.left = desktop.left + desktop.width - r.width;
    if (r.top < desktop.top)
        r.top = desktop.top;
    if (r.top + r.height > desktop.top + desktop.height)
        r.top = desktop.top + desktop.height - r.height;
    return r;
}

}  // namespace tarvelin
