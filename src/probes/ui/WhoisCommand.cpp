// Placeholder until Who is lands.
#include "probes/ui/WhoisCommand.h"

namespace tarvelin {
void WhoIs(QWidget*, WindowPort&, const std::string&) {}
}  // namespace tarvelin
