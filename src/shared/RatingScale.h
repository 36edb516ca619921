// The rating icon scale: a round-trip time or poll score turned into one of the eight lamps.
#pragma once

#include <cstdint>

namespace tarvelin {

// Icon index 0 (excellent, bright green) to 6 (extremely poor, grey); 7 is the no-reply lamp.
// A score of 0 (no time measured) and scores of 65535 and above show the no-reply lamp too.
int ratingIcon(uint32_t score);

inline constexpr int kIconCount = 8;
inline constexpr int kNoReplyIcon = 7;

}  // namespace tarvelin
