// Dialog units on the screen: the base units of the application's dialog font, sizes in dialog
// units as pixels, and centring a window over its parent within the desktop's work area.
#pragma once

#include "shared/DialogUnits.h"

#include <QRect>
#include <QSize>

class QWidget;

namespace tarvelin {

// Average character width and character height of the application font, in pixels.
DialogBase applicationDialogBase();

// A size or rectangle given in dialog units, in pixels (truncating, as DialogUnitsToPixels).
QSize dialogSize(int widthUnits, int heightUnits);
QRect dialogRect(int x, int y, int widthUnits, int heightUnits);

// Moves window so that it is centred over parent and lies on the work area of parent's screen.
// Without a parent the window is centred on its own screen's work area.
void centerOverParent(QWidget* window, QWidget* parent);

}  // namespace tarvelin
