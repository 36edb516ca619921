// Rows as the hop poll leaves them, made from the eight cells the list shows: support's
// rowFromCells leaves a row unpolled (its cells 4 to 7 read back empty), so the figures of those
// columns (average, loss, packets, best / worst) are read back here into a polled row.
#pragma once

#include "support/ResultRows.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace tarvelin::test {

// "Nms" as a number of milliseconds; none for any other text.
inline std::optional<uint32_t> millisecondsOf(const std::string& text)
{
    if (text.size() < 3 || text.compare(text.size() - 2, 2, "ms") != 0)
        return std::nullopt;
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// A row with these cells; a row whose % Loss or packets cell is filled is a polled one.
inline ResultRow polledRowFromCells(const std::array<std::string, 8>& cells, int icon = -1, uint32_t total = 0)
{
    ResultRow row = rowFromCells(cells, icon, total);
    if (cells[5].empty() && cells[6].empty())
        return row;
    row.polled = true;
    row.averageMs = millisecondsOf(cells[4]);
    row.lossPercent = std::atoi(cells[5].c_str());
    if (const size_t slash = cells[7].find(" / "); slash != std::string::npos) {
        const auto best = millisecondsOf(cells[7].substr(0, slash));
        const auto worst = millisecondsOf(cells[7].substr(slash + 3));
        if (best && worst) {
            row.counts.best = *best;
            row.counts.worst = *worst;
            row.hasBestWorst = true;
        }
    }
    return row;
}

}  // namespace tarvelin::test
