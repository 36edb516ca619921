// The About box with its two link controls.
#pragma once

class QWidget;

namespace tarvelin {
void RunAboutBox(QWidget* parent);
}  // namespace tarvelin
