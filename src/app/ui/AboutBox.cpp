// Placeholder until the About box lands.
#include "app/ui/AboutBox.h"

namespace tarvelin {
void RunAboutBox(QWidget*) {}
}  // namespace tarvelin
