// ResultRow: one host of the results list as numbers and names, not as cell text. The list's
// cells are formatted from it at the last moment (CellText.h).
#pragma once

#include "shared/IpAddress.h"
#include "shared/NetworkOwner.h"
#include "results/History.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarvelin {

inline constexpr int kColumnCount = 8;      // the columns every text of the list has (copy, report)
inline constexpr int kListColumnCount = 10;  // the list also shows the jitter and the network

// Where a row came from; it decides which cells the row starts with.
enum class RowKind : uint8_t {
    Ping,  // the Ping command's row: name, address, time
    Hop,   // a traceroute hop: name, address, hop number, time
    Dns,   // the DNS lookup's row: name and address only
};

// A row's poll counts. The counts restart when sent reaches kSentLimit.
struct RowCounts {
    static constexpr uint32_t kNoBest = 4294967295u;  // best before the first reply
    static constexpr uint32_t kSentLimit = 32768;     // the counts restart when sent reaches it

    uint32_t received = 0;   // echoes answered since the counts (re)started
    uint32_t sent = 0;       // echoes sent since the counts (re)started
    uint32_t total = 0;      // sum of the counted round-trip times, ms (the row's item value)
    uint32_t best = kNoBest; // fastest reply seen, ms
    uint32_t worst = 0;      // slowest reply seen, ms

    friend bool operator==(const RowCounts&, const RowCounts&) = default;
};

// The poll times to the microsecond, beside the whole milliseconds the list shows: a report prints
// them in tenths of a millisecond. The sum restarts with the counts; best and worst stay.
struct RowMicros {
    std::optional<uint32_t> last;          // the last answered poll echo
    uint64_t total = 0;                    // sum of the answered echoes the counts hold
    uint32_t best = RowCounts::kNoBest;    // fastest reply seen
    uint32_t worst = 0;                    // slowest reply seen

    friend bool operator==(const RowMicros&, const RowMicros&) = default;
};

struct ResultRow {
    RowKind kind = RowKind::Ping;
    IpAddress address;          // the host; unspecified for a hop that never answered
    std::string hostName;       // reverse or official name; empty when it has none
    uint16_t hop = 0;           // the TTL of a trace row, 0 for other rows
    bool silent = false;        // a hop without any answer: listed, never polled
    // Only on a copy masked for sharing (RouteMask::maskedRow): the placeholder ("[home-1]") every
    // text shows instead of the address, which is then unspecified.
    std::string addressPlaceholder;
    // Ping and hop rows: the round trip of the echo that made the row (0 for a silent hop).
    std::optional<uint32_t> createdTimeMs;

    // What polling has measured; shown once the row has been polled.
    RowCounts counts;
    bool polled = false;                  // at least one poll echo was sent
    std::optional<uint32_t> pingTimeMs;   // the last answered poll echo
    std::optional<uint32_t> averageMs;    // the average as last computed with a reply counted
    int lossPercent = 0;                  // after the last poll echo, truncated
    bool hasBestWorst = false;            // best and worst are shown once a reply was counted
    std::optional<double> jitterMs;       // smoothed jitter of the poll replies (NextJitter)
    RowMicros micros;                     // the same times in microseconds (reports)
    // Every poll echo over time; made at the first poll echo. Copies of the row share it, so a
    // snapshot costs no more than before; it has a lock of its own.
    std::shared_ptr<History> history;

    // Who owns the network of the row's address, once the engine's background lookup found it
    // (none while it is asked, and for addresses no one is asked about: private, CGNAT, ...).
    std::optional<NetworkOwner> owner;

    int icon = -1;                        // rating lamp 0..7, -1 for none
    uint64_t version = 0;                 // raised by the table at every change of the row

    uint32_t itemValue() const { return counts.total; }
    // The row may be polled: it has an address to ping.
    bool pollable() const { return !silent; }
};

}  // namespace tarvelin
