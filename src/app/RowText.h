// Row texts: the tab-separated lines from which probes make ResultList rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// Longest text of one cell or one HostBox text, in bytes.
inline constexpr size_t kMaxCellText = 259;

// Field k fills column k. A run of tabs is one separator and leading tabs are skipped, so a
// column that stays empty between two filled ones is written as one blank. At most eight fields
// are taken; each is cut to kMaxCellText bytes.
std::vector<std::string> SplitRowText(std::string_view rowText);

// The text cut to at most maxBytes bytes without splitting a UTF-8 sequence.
std::string CutText(std::string_view text, size_t maxBytes = kMaxCellText);

}  // namespace tarvelin
