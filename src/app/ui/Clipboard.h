// Copy commands: the ResultList's text table onto the clipboard, as it is or masked for sharing.
#pragma once

#include "results/TableExport.h"
#include "results/ResultRow.h"

#include <vector>

namespace tarvelin {
// The rows as the text table, each column as wide as the list shows it, the networks after them.
void copyTableToClipboard(const std::vector<ResultRow>& rows, const ColumnChars& widths);
// The same made fit to share ("Copy for sharing"): the player's own addresses and names (this
// machine's, the home network's, the line's first hop's) replaced by placeholders.
void copySharedTableToClipboard(const std::vector<ResultRow>& rows, const ColumnChars& widths);
// The text copySharedTableToClipboard puts there: masked with this machine's host name and the
// address its probes leave from towards the route's last answering hop.
std::string sharedTableText(const std::vector<ResultRow>& rows, const ColumnChars& widths);
}  // namespace tarvelin
