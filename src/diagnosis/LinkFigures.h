// The figures behind a Link Test's grade: the basic test's average and worst time, its loss and
// its jitter, the sentence that gives them with the grade, and which of them made a grade poor.
#pragma once

#include "results/ResultRow.h"
#include "shared/TextCatalog.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct LinkFigures {
    uint32_t sent = 0;
    uint32_t received = 0;
    std::optional<uint32_t> averageMs;  // none while nothing answered
    std::optional<uint32_t> worstMs;
    std::optional<double> jitterMs;     // none before the second answer
    // A longer test: the seconds it polled and those in which the link was bad (an echo lost, an
    // average two grades worse than the whole test's, or nothing back). None for the quick test.
    std::optional<uint32_t> seconds;
    uint32_t badSeconds = 0;

    friend bool operator==(const LinkFigures&, const LinkFigures&) = default;
};

// One second of a longer test: its echoes.
struct SecondTally {
    uint32_t sent = 0;
    uint32_t lost = 0;
    uint64_t sumMs = 0;  // of the answered echoes
};

// The seconds in which the link was bad: an echo lost, an average whose time rating is at least
// two grades worse than averageMs's (the whole test's), or no echo back at all.
uint32_t badSeconds(const std::vector<SecondTally>& seconds, uint32_t averageMs);

// The figures of a polled row.
LinkFigures linkFigures(const ResultRow& row);

// The lost share in whole per cent, truncated, counted exactly (3 of 30 is 10 %).
int lostPercent(const LinkFigures& figures);

// "38 ms average, 95 ms worst, 3 % lost, jitter 4.1 ms", and for a longer test ", bad in 5 of
// 120 seconds (4 %)"; a link that answered nothing:
// "none of 30 echoes answered"; empty when nothing was sent. In the catalog's language, as are
// the texts below.
std::string figuresText(const LinkFigures& figures, const TextCatalog& texts = englishTexts());

// "Link to X is average: 38 ms average, 95 ms worst, 3 % lost, jitter 4.1 ms.  " (the verdict's
// text with its two trailing blanks); without figures "Link to X is average.  ".
std::string verdictText(std::string_view host, std::string_view ratingName, const LinkFigures& figures,
                        const TextCatalog& texts = englishTexts());

// Which figure made the grade (rating, as pollRating gave it) what it is: "What made it poor: the
// time (480 ms average)." or "... the loss (12 % lost).", both when each alone gives that rating.
// Empty for a satisfactory grade and for a link without reply.
std::string gradeCauseText(int rating, std::string_view ratingName, const LinkFigures& figures,
                           const TextCatalog& texts = englishTexts());

}  // namespace tarvelin
