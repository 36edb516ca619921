// The bounds table behind RatingIcon.
#include "shared/RatingScale.h"

namespace tarvelin {

namespace {

struct Bound {
    uint32_t below;  // scores under this bound get the icon
    int icon;
};

// Walked from the top: the first bound greater than the score wins.
constexpr Bound kBounds[] = {
    {1, 7}, {200, 0}, {251, 1}, {351, 2}, {451, 3}, {551, 4}, {651, 5}, {65535, 6},
};

}  // namespace

int ratingIcon(uint32_t score)
{
    for (const Bound& b : kBounds) {
        if (score < b.below)
            return b.icon;
    }
    return kNoReplyIcon;
}

}  // namespace tarvelin
