// Rating names from the string table, with the wording for a link without reply.
#include "diagnosis/RatingNames.h"

#include "shared/StringTable.h"

#include <string_view>

namespace tarvelin {

int normalizedRating(int iconIndex)
{
    return iconIndex >= 0 && iconIndex <= kRatingNoReply ? iconIndex : kRatingNoReply;
}

RatingEntry ratingEntry(int rating, const TextCatalog& texts)
{
    const int id = sid::kRatingFirst + rating;
    if (rating < 0 || rating >= kRatingNoReply || !hasString(id)) {
        //: The rating of a link without reply: reads in "Link to %s is %s." and as a cell
        return {texts.translate("RatingNames", "unreachable (no reply)"), {}};
    }
    const std::string shown = tableText(texts, loadString(id));
    const std::string_view entry = shown;
    const size_t tilde = entry.find('~');
    if (tilde == std::string_view::npos)
        return {std::string(entry), {}};
    return {std::string(entry.substr(0, tilde)), std::string(entry.substr(tilde + 1))};
}

}  // namespace tarvelin
