// Dialog units and dialog placement as plain arithmetic: the conversions between dialog units of
// the dialog font and pixels, and the centring of a window over its parent on the desktop.
#pragma once

#include <cstdint>

namespace tarvelin {

// The dialog base units of the dialog font: average character width and character height, px.
struct DialogBase {
    int width = 0;
    int height = 0;
};

// A rectangle in pixels.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// Horizontal unit = a quarter of the base width, vertical unit = an eighth of the base height.
// Values are unsigned 16-bit and converted in place; either pointer may be null. Every division
// truncates, so a trip to pixels and back may lose one unit.
void dialogUnitsToPixels(const DialogBase& base, uint16_t* width, uint16_t* height);
void pixelsToDialogUnits(const DialogBase& base, uint16_t* width, uint16_t* height);

// Single values, for layouts.
int horizontalUnitsToPixels(const DialogBase& base, int units);
int verticalUnitsToPixels(const DialogBase& base, int units);

// Where window goes when centred over parent (divisions truncated toward zero), then moved onto
// the desktop: first so that its left edge is not left of the desktop's, then so that its right
// edge is not beyond the desktop's; likewise top, then bottom. A window larger than the desktop
// thus ends aligned with the desktop's right or bottom edge. The size never changes.
PixelRect centerOverParent(const PixelRect& window, const PixelRect& parent, const PixelRect& desktop);

}  // namespace tarvelin
