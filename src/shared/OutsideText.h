// Text limits shared by every cell and host text: the longest cell, a cut that never splits a
// UTF-8 character, and outside text made valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

// Longest text of one cell or one HostBox text, in bytes.
inline constexpr size_t kMaxCellText = 259;

// The text cut to at most maxBytes bytes without splitting a UTF-8 sequence.
std::string cutText(std::string_view text, size_t maxBytes = kMaxCellText);

// Text from outside (a reverse name, a resolver's name) as valid UTF-8: every ill-formed
// sequence becomes one U+FFFD, as the list would show it, so that the report, the copied table
// and a Who is of the row carry what the user saw.
std::string validUtf8(std::string_view text);

}  // namespace tarvelin
