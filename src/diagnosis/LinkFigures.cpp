// The verdict's figures and the figure that made a grade poor.
#include "diagnosis/LinkFigures.h"

#include "diagnosis/RatingNames.h"
#include "shared/RatingScale.h"
#include "shared/StringTable.h"

#include <algorithm>
#include <cstdio>

namespace tarvelin {

namespace {

std::string averageText(uint32_t ms) { return std::to_string(ms) + " ms average"; }
std::string lossText(const LinkFigures& f) { return std::to_string(lostPercent(f)) + " % lost"; }

}  // namespace

LinkFigures linkFigures(const ResultRow& row)
{
    // seconds and badSeconds keep their defaults here, so figuresText leaves out the part about
    // bad seconds unless a caller fills them in.
    LinkFigures f;
    f.sent = row.counts.sent;
    // Capped so that received never exceeds sent, which the unsigned loss arithmetic relies on.
    f.received = std::min(row.counts.received, row.counts.sent);
    // With no answer both times stay unset, and figuresText then says that none of the echoes was
    // answered.
    if (f.received > 0) {
        f.averageMs = row.averageMs;
        if (row.hasBestWorst)
            f.worstMs = row.counts.worst;
    }
    f.jitterMs = row.jitterMs;
    return f;
}

int lostPercent(const LinkFigures& f)
{
    if (f.sent == 0)
        return 0;
    // Held in 64 bits because lost * 100 can exceed 32 bits; the division truncates, so 1 lost of
    // 30 gives 100 / 30 = 3.
    const uint64_t lost = f.sent - std::min(f.received, f.sent);
    return static_cast<int>(lost * 100 / f.sent);
}

std::string figuresText(const LinkFigures& f)
{
    if (f.sent == 0)
        return {};
    if (f.received == 0 || !f.averageMs)
        return "none of " + std::to_string(f.sent) + " echoes answered";
    std::string text = averageText(*f.averageMs);
    if (f.worstMs)
        text += ", " + std::to_string(*f.worstMs) + " ms worst";
    text += ", " + lossText(f);
    if (f.jitterMs) {
        char jitter[48];
        // The cap keeps the number short enough for the buffer; a huge double printed with %.1f
        // could run to hundreds of digits and be cut off.
        std::snprintf(jitter, sizeof jitter, ", jitter %.1f ms", std::min(*f.jitterMs, 99999.0));
        text += jitter;
    }
    if (f.seconds && *f.seconds > 0)
        text += ", bad in " + std::to_string(f.badSeconds) + " of " + std::to_string(*f.seconds) + " seconds (" +
                std::to_string(uint64_t(f.badSeconds) * 100 / *f.seconds) + " %)";
    return text;
}

uint32_t badSeconds(const std::vector<SecondTally>& seconds, uint32_t averageMs)
{
    const int usual = timeRating(averageMs);
    uint32_t bad = 0;
    for (const SecondTally& s : seconds) {
        const uint32_t answered = s.sent - std::min(s.lost, s.sent);
        // A higher rating is a worse one: if the whole test rates 1, a second is slow from 3 on.
        // Checking answered first avoids a division by zero.
        const bool slow = answered > 0 && timeRating(static_cast<uint32_t>(s.sumMs / answered)) >= usual + 2;
        // The conditional binds last, so any one of the three tests adds 1, and a second without a
        // single echo sent counts as bad.
        bad += s.sent == 0 || s.lost > 0 || slow ? 1 : 0;
    }
    return bad;
}

std::string verdictText(std::string_view host, std::string_view ratingName, const LinkFigures& figures)
{
    const std::string shown = figuresText(figures);
    const std::string grade = shown.empty() ? std::string(ratingName) : std::string(ratingName) + ": " + shown;
    return formatText(text::kVerdict, {std::string(host), grade});
}

std::string gradeCauseText(int rating, std::string_view ratingName, const LinkFigures& f)
{
    if (rating <= kLastSatisfactory || rating >= kRatingNoReply || f.received == 0 || !f.averageMs)
        return {};
    // Each figure is rated on its own; one that alone would give an even worse grade is named too.
    const bool time = timeRating(*f.averageMs) >= rating;
    const bool loss = lossRating(f.sent, f.received) >= rating;
    std::string causes;
    if (time)
        causes = "the time (" + averageText(*f.averageMs) + ")";
    if (loss)
        causes += (causes.empty() ? "" : " and ") + std::string("the loss (") + lossText(f) + ")";
    // Neither figure alone reaches the grade, so there is no cause to name.
    if (causes.empty())
        return {};
    return "What made it " + std::string(ratingName) + ": " + causes + ".";
}

}  // namespace tarvelin
