// The verdict's figures and the figure that made a grade poor.
#include "diagnosis/LinkFigures.h"

#include "diagnosis/RatingNames.h"
#include "shared/RatingScale.h"
#include "shared/StringTable.h"

#include <algorithm>
#include <cstdio>

namespace tarvelin {

namespace {

std::string averageText(uint32_t ms, const TextCatalog& texts)
{
    return formatText(texts.translate("LinkFigures", "%s ms average"), {std::to_string(ms)});
}

std::string lossText(const LinkFigures& f, const TextCatalog& texts)
{
    return formatText(texts.translate("LinkFigures", "%s % lost"), {std::to_string(lostPercent(f))});
}

}  // namespace

// Fills only what the row's counts can tell; seconds and badSeconds keep their defaults. An
// average is set only when at least one echo was answered, so a row without answers gives no
// average instead of a misleading one.
LinkFigures linkFigures(const ResultRow& row)
{
    LinkFigures f;
    f.sent = row.counts.sent;
    // Capped at sent, so that subtracting it from sent cannot wrap around below zero.
    f.received = std::min(row.counts.received, row.counts.sent);
    if (f.received > 0) {
        f.averageMs = row.averageMs;
        if (row.hasBestWorst)
            f.worstMs = row.counts.worst;
    }
    f.jitterMs = row.jitterMs;
    return f;
}

// Rounds down: 2 lost of 15 gives 200 / 15 = 13, and 1 lost of 150 gives 0. Nothing sent also
// gives 0, which avoids the division by zero.
int lostPercent(const LinkFigures& f)
{
    if (f.sent == 0)
        return 0;
    // Held in 64 bits so that the multiplication by 100 cannot overflow.
    const uint64_t lost = f.sent - std::min(f.received, f.sent);
    return static_cast<int>(lost * 100 / f.sent);
}

// Empty when nothing was sent, which verdictText relies on to leave out the colon. Worst time,
// jitter and bad seconds are added only where they are known.
std::string figuresText(const LinkFigures& f, const TextCatalog& texts)
{
    if (f.sent == 0)
        return {};
    if (f.received == 0 || !f.averageMs)
        return formatText(texts.translate("LinkFigures", "none of %s echoes answered"), {std::to_string(f.sent)});
    std::string text = averageText(*f.averageMs, texts);
    if (f.worstMs)
        text += ", " + formatText(texts.translate("LinkFigures", "%s ms worst"), {std::to_string(*f.worstMs)});
    text += ", " + lossText(f, texts);
    if (f.jitterMs) {
        char jitter[32];
        // The cap bounds the length of the text, so that a huge jitter is not cut off by the
        // buffer.
        std::snprintf(jitter, sizeof jitter, "%.1f", std::min(*f.jitterMs, 99999.0));
        text += ", " + formatText(texts.translate("LinkFigures", "jitter %s ms"), {jitter});
    }
    if (f.seconds && *f.seconds > 0)
        text += ", " + formatText(texts.translate("LinkFigures", "bad in %s of %s seconds (%s %)"),
                                  {std::to_string(f.badSeconds), std::to_string(*f.seconds),
                                   std::to_string(uint64_t(f.badSeconds) * 100 / *f.seconds)});
    return text;
}

// A second is bad when it has no echoes sent, when it lost one, or when its own average rates at
// least two steps above the rating of averageMs. With a usual rating of 2, a second counts as slow
// from 4 on.
uint32_t badSeconds(const std::vector<SecondTally>& seconds, uint32_t averageMs)
{
    const int usual = timeRating(averageMs);
    uint32_t bad = 0;
    for (const SecondTally& s : seconds) {
        const uint32_t answered = s.sent - std::min(s.lost, s.sent);
        // The test for answers comes first because it guards the division.
        const bool slow = answered > 0 && timeRating(static_cast<uint32_t>(s.sumMs / answered)) >= usual + 2;
        bad += s.sent == 0 || s.lost > 0 || slow ? 1 : 0;
    }
    return bad;
}

std::string verdictText(std::string_view host, std::string_view ratingName, const LinkFigures& figures,
                        const TextCatalog& texts)
{
    const std::string shown = figuresText(figures, texts);
    const std::string grade = shown.empty() ? std::string(ratingName) : std::string(ratingName) + ": " + shown;
    return formatText(tableText(texts, text::kVerdict), {std::string(host), grade});
}

// Names the figures whose own rating reaches the given one: if the time does and the loss falls a
// step short, only the time is named. Empty for satisfactory grades, for no reply, and when
// neither figure alone accounts for the rating.
std::string gradeCauseText(int rating, std::string_view ratingName, const LinkFigures& f, const TextCatalog& texts)
{
    if (rating <= kLastSatisfactory || rating >= kRatingNoReply || f.received == 0 || !f.averageMs)
        return {};
    const bool time = timeRating(*f.averageMs) >= rating;
    const bool loss = lossRating(f.sent, f.received) >= rating;
    //: One cause of a poor grade, with its figure ("480 ms average")
    const std::string timeCause =
        formatText(texts.translate("LinkFigures", "the time (%s)"), {averageText(*f.averageMs, texts)});
    //: One cause of a poor grade, with its figure ("12 % lost")
    const std::string lossCause = formatText(texts.translate("LinkFigures", "the loss (%s)"), {lossText(f, texts)});
    std::string causes;
    if (time && loss)
        //: Both causes of a poor grade: the time's, then the loss's
        causes = formatText(texts.translate("LinkFigures", "%s and %s"), {timeCause, lossCause});
    else if (time || loss)
        causes = time ? timeCause : lossCause;
    else
        return {};
    //: Under the verdict of a poor grade: the rating's name, then its causes
    return formatText(texts.translate("LinkFigures", "What made it %s: %s."), {ratingName, causes});
}

}  // namespace tarvelin
