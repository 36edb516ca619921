// The figures behind a Link Test's grade: the basic test's average and worst time, its loss and
// its jitter, the sentence that gives them with the grade, and which of them made a grade poor.
#pragma once

#include "results/ResultRow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

struct LinkFigures {
    uint32_t sent = 0;
    uint32_t received = 0;
    std::optional<uint32_t> averageMs;  // none while nothing answered
    std::optional<uint32_t> worstMs;
    std::optional<double> jitterMs;     // none before the second answer
};

// The figures of a polled row.
LinkFigures linkFigures(const ResultRow& row);

// The lost share in whole per cent, truncated, counted exactly (3 of 30 is 10 %).
int lostPercent(const LinkFigures& figures);

// "38 ms average, 95 ms worst, 3 % lost, jitter 4.1 ms"; a link that answered nothing:
// "none of 30 echoes answered"; empty when nothing was sent.
std::string figuresText(const LinkFigures& figures);

// "Link to X is average: 38 ms average, 95 ms worst, 3 % lost, jitter 4.1 ms.  " (the verdict's
// text with its two trailing blanks); without figures "Link to X is average.  ".
std::string verdictText(std::string_view host, std::string_view ratingName, const LinkFigures& figures);

// Which figure made the grade (rating, as pollRating gave it) what it is: "What made it poor: the
// time (480 ms average)." or "... the loss (12 % lost).", both when each alone gives that rating.
// Empty for a satisfactory grade and for a link without reply.
std::string gradeCauseText(int rating, std::string_view ratingName, const LinkFigures& figures);

}  // namespace tarvelin
