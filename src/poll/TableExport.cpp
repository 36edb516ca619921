// Placeholder until the table export lands.
#include "poll/TableExport.h"

namespace tarvelin {
std::string ExportTable(WindowPort&) { return {}; }
}  // namespace tarvelin
