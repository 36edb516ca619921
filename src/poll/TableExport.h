// The ResultList as an aligned text table (header line, one line per row, CR LF line ends).
#pragma once

#include <string>

namespace tarvelin {

class WindowPort;

// The whole table as text. Column character widths come from the columns' current widths.
std::string ExportTable(WindowPort& window);

}  // namespace tarvelin
