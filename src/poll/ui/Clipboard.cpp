// Placeholder until the table export lands.
#include "poll/ui/Clipboard.h"

namespace tarvelin {
void CopyTableToClipboard(WindowPort&) {}
}  // namespace tarvelin
