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
std::vector<std::string> splitRowText(std::string_view rowText);

// The text cut to at most maxBytes bytes without splitting a UTF-8 sequence.
std::string cutText(std::string_view text, size_t maxBytes = kMaxCellText);

// Text from outside (a reverse name, a resolver's name) as valid UTF-8: every ill-formed
// sequence becomes one U+FFFD, as the list would show it, so that the report, the copied table
// and a Who is of the row carry what the user saw.
std::string validUtf8(std::string_view text);

}  // namespace tarvelin
