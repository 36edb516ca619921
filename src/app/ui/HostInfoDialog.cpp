// Placeholder until the host information window lands.
#include "app/ui/HostInfoDialog.h"

namespace tarvelin {
void ShowHostInfo(QWidget*, const QString&) {}
}  // namespace tarvelin
