// The statistics of one poll visit: cell parsing, counts, texts, score and icon.
#include "poll/PollStatistics.h"

#include "app/RatingScale.h"

#include <algorithm>

namespace tarvelin {

namespace {

// The cells show every count with "%d", as the list always has.
std::string decimal(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }

std::string milliseconds(uint32_t value) { return decimal(value) + "ms"; }

}  // namespace

uint32_t ParseCellNumber(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (value > UINT32_MAX)
            return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

bool ParseNumberPair(std::string_view text, uint32_t& before, uint32_t& after)
{
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    before = ParseCellNumber(text.substr(0, slash));
    after = ParseCellNumber(text.substr(slash + 1));
    return true;
}

RowCounts ReadRowCounts(std::string_view packetsCell, std::string_view bestWorstCell,
                        uint32_t itemValue)
{
    RowCounts counts;
    if (!ParseNumberPair(packetsCell, counts.received, counts.sent))
        counts.received = counts.sent = 0;
    if (!ParseNumberPair(bestWorstCell, counts.best, counts.worst)) {
        counts.best = RowCounts::kNoBest;
        counts.worst = 0;
    }
    counts.total = itemValue;
    return counts;
}

PollVisit ApplyEcho(const RowCounts& before, bool answered, uint32_t roundTripMs)
{
    PollVisit visit;
    RowCounts& c = visit.counts;
    c = before;

    // The counts restart before they would leave the range the cells were made for; best and
    // worst are kept, they stay true for the host.
    if (++c.sent == RowCounts::kSentLimit) {
        c.received = 0;
        c.total = 0;
        c.sent = 1;
    }

    if (answered) {
        ++c.received;
        c.total += roundTripMs;
        visit.pingTime = milliseconds(roundTripMs);
        c.best = std::min(c.best, roundTripMs);
        c.worst = std::max(c.worst, roundTripMs);
    }

    // Loss in double, its percentage truncated: 27 of 30 shows 9%, the product lying just
    // below 10. The score takes the fraction in single precision: 3 of 10 gives 699, not 700.
    const double loss = 1.0 - static_cast<double>(c.received) / static_cast<double>(c.sent);
    visit.loss = std::to_string(static_cast<int>(100.0 * loss)) + "%";
    const float lossSingle = static_cast<float>(loss);

    if (c.received > 0) {
        visit.average = milliseconds(c.total / c.received);
        visit.bestWorst = milliseconds(c.best) + " / " + milliseconds(c.worst);
    }
    visit.packets = decimal(c.received) + " / " + decimal(c.sent);

    // A row that answered is rated by its loss and average time, also when every reply came
    // within the first millisecond (total 0): such a host is fast, not silent. Only a row that
    // never answered gets the no-reply icon.
    if (c.received > 0) {
        const auto lossTerm =
            static_cast<uint32_t>(1000.0 * static_cast<double>(lossSingle));
        visit.score = lossTerm + c.total / c.received;
        visit.icon = RatingIcon(std::max<uint32_t>(visit.score, 1));
    } else {
        visit.score = 0;
        visit.icon = RatingIcon(0);
    }
    return visit;
}

}  // namespace tarvelin
