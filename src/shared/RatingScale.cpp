// The bounds table behind RatingIcon, and the loss table.
#include "shared/RatingScale.h"

#include <algorithm>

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

struct LossBand {
    uint32_t fromPercent;  // the loss from which the band holds
    int best;              // the best rating it allows
};

// Walked from the top: the last band whose lower bound the loss reaches wins.
constexpr LossBand kLossBands[] = {
    {1, 1}, {2, 2}, {5, 3}, {10, 4}, {20, 6},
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

int lossRating(uint32_t sent, uint32_t received)
{
    if (sent == 0)
        return 0;
    // In whole numbers: 3 of 30 is exactly 10 %, which a floating fraction may put just below.
    const uint64_t lost = sent - std::min(received, sent);
    int best = 0;
    for (const LossBand& band : kLossBands)
        if (lost * 100 >= uint64_t(band.fromPercent) * sent)
            best = band.best;
    return best;
}

int timeRating(uint32_t averageMs) { return ratingIcon(std::max<uint32_t>(averageMs, 1)); }

int pollRating(uint32_t sent, uint32_t received, std::optional<uint32_t> averageMs)
{
    if (received == 0 || !averageMs)
        return kNoReplyIcon;
    return std::max(timeRating(*averageMs), lossRating(sent, received));
}

}  // namespace tarvelin
