// The words in which a Rating (a row's icon index, 0 to 7) is shown to the user: the verdict,
// the report and the results dialog.
#pragma once

#include "shared/TextCatalog.h"

#include <string>

namespace tarvelin {

inline constexpr int kRatingNoReply = 7;     // the no-reply icon
inline constexpr int kLastSatisfactory = 2;  // 0..2 satisfactory, 3 and more poor

// The hosts the extended diagnostics keep in the list: rated 3 (below average) to 6 (extremely
// poor); satisfactory hosts and hosts without reply go.
inline bool keptInResults(int iconIndex) { return iconIndex > kLastSatisfactory && iconIndex < kRatingNoReply; }

struct RatingEntry {
    std::string name;    // before the first "~"
    std::string remark;  // after it; empty when the entry has none
};

// The table's entry for the rating, split at its first "~", in the catalog's language. Rating 7
// has no entry in the table; it (and any index outside 0..7, such as "no icon") is named as a
// link without reply.
RatingEntry ratingEntry(int rating, const TextCatalog& texts = englishTexts());
inline std::string ratingName(int rating, const TextCatalog& texts = englishTexts())
{
    return ratingEntry(rating, texts).name;
}

// An icon index read back from the list as a Rating: anything outside 0..7 counts as no reply.
int normalizedRating(int iconIndex);

}  // namespace tarvelin
