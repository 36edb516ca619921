// Placeholder until the Options dialog lands.
#include "settings/ui/OptionsDialog.h"

namespace tarvelin {
void RunOptionsDialog(QWidget*) {}
}  // namespace tarvelin
