// Copy command: the ResultList's text table onto the clipboard.
#pragma once

#include "results/TableExport.h"
#include "results/ResultRow.h"

#include <vector>

namespace tarvelin {
// The rows as the text table, each column as wide as the list shows it.
void copyTableToClipboard(const std::vector<ResultRow>& rows, const ColumnChars& widths);
}  // namespace tarvelin
