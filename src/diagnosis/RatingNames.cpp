// Rating names from the string table, with the wording for a link without reply.
#include "diagnosis/RatingNames.h"

#include "shared/StringTable.h"

#include <string_view>

namespace tarvelin {

namespace {
// Reads as a sentence in "Link to %s is %s." and as a cell of the results list.
constexpr std::string_view kNoReplyName = "unreachable (no reply)";
}  // namespace

int normalizedRating(int iconIndex)
{
    return iconIndex >= 0 && iconIndex <= kRatingNoReply ? iconIndex : kRatingNoReply;
}

RatingEntry ratingEntry(int rating)
{
    const int id = sid::kRatingFirst + rating;
    if (rating < 0 || rating >= kRatingNoReply || !hasString(id))
        return {std::string(kNoReplyName), {}};
    const std::string_view entry = loadString(id);
    const size_t tilde = entry.find('~');
    if (tilde == std::string_view::npos)
        return {std::string(entry), {}};
    return {std::string(entry.substr(0, tilde)), std::string(entry.substr(tilde + 1))};
}

}  // namespace tarvelin
