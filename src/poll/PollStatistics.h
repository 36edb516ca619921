// The statistics of one poll visit as plain data: reading a row's counts back from its cells,
// and what one echo makes of them (new counts, the cell texts, the poll score and the icon).
// No threads, no window: the poll thread feeds it what it read from the list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

// A row's statistics while a visit works on it. They live in the row itself: the "Pkts r/s"
// cell, the "Ping best/worst" cell and the item value.
struct RowCounts {
    static constexpr uint32_t kNoBest = 4294967295u;  // best before the first reply
    static constexpr uint32_t kSentLimit = 32768;     // the counts restart when sent reaches it

    uint32_t received = 0;   // echoes answered since the counts (re)started
    uint32_t sent = 0;       // echoes sent since the counts (re)started
    uint32_t total = 0;      // sum of the counted round-trip times, ms (the row's item value)
    uint32_t best = kNoBest; // fastest reply seen, ms
    uint32_t worst = 0;      // slowest reply seen, ms
};

// A decimal number as the list's cells hold it: leading blanks skipped, ending at the first
// non-digit ("12ms" is 12, "" is 0). Saturates at 4294967295 rather than wrapping.
uint32_t ParseCellNumber(std::string_view text);

// "a / b" style cells: true and both numbers when the text holds a "/", else false.
bool ParseNumberPair(std::string_view text, uint32_t& before, uint32_t& after);

// The counts a visit starts from: the "Pkts r/s" and "Ping best/worst" cells and the item value.
// A cell without "/" (never polled) gives 0 / 0, resp. no best and worst 0.
RowCounts ReadRowCounts(std::string_view packetsCell, std::string_view bestWorstCell,
                        uint32_t itemValue);

// What one visit writes back. The cells left empty (nullopt) keep their previous text.
struct PollVisit {
    RowCounts counts;                      // after the visit
    std::optional<std::string> pingTime;   // "Ping Time": only when the echo was answered
    std::optional<std::string> average;    // "Ping Avg": once the row has any reply
    std::string loss;                      // "% Loss"
    std::string packets;                   // "Pkts r/s"
    std::optional<std::string> bestWorst;  // "Ping best/worst": once the row has any reply
    uint32_t score = 0;                    // loss term + average time; 0 while nothing answered
    int icon = 7;                          // the row's rating icon
};

// One echo sent to a row with the given counts: answered (with its round-trip time) or not.
PollVisit ApplyEcho(const RowCounts& before, bool answered, uint32_t roundTripMs);

}  // namespace tarvelin
