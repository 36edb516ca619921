// The rating icon scale: a round-trip time turned into one of the eight lamps, and the rule that
// rates a polled host by its time and its loss together.
#pragma once

#include <cstdint>
#include <optional>

namespace tarvelin {

// Icon index 0 (excellent, bright green) to 6 (extremely poor, grey); 7 is the no-reply lamp.
// A score of 0 (no time measured) and scores of 65535 and above show the no-reply lamp too.
int ratingIcon(uint32_t score);

inline constexpr int kIconCount = 8;
inline constexpr int kNoReplyIcon = 7;

// The best rating a loss of lost of sent echoes allows (the loss table):
//   under 1 %     no limit (0, excellent)
//   1 % to 2 %    good at best (1)
//   2 % to 5 %    average at best (2)
//   5 % to 10 %   below average at best (3)
//   10 % to 20 %  poor at best (4)
//   20 % or more  extremely poor (6)
// Each bound belongs to the band above it (exactly 10 % is poor). An online game hides a lost
// packet now and then, but every lost one is a stutter or a rubber-band; at a tenth of them lost
// the game is not playable, however fast the rest arrive. Nothing sent: no limit.
int lossRating(uint32_t sent, uint32_t received);

// The average time's rating on the lamp scale; a reply within the first millisecond is a reply
// (the lamp of 1 ms).
int timeRating(uint32_t averageMs);

// The one rule for a polled host, behind the list's lamps, the Link Test's grade, the weak hosts
// of the diagnosis and the report: the worse of the time's rating and the loss rating. A host
// that never answered (no average) keeps the no-reply lamp.
int pollRating(uint32_t sent, uint32_t received, std::optional<uint32_t> averageMs);

}  // namespace tarvelin
