// RouteReport: what one run of the report mode measured (the route's rows with their poll
// figures, when and with which settings), and the exit codes of the report modes.
#pragma once

#include "results/ResultRow.h"
#include "shared/IpAddress.h"
#include "shared/ProbeKind.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvelin {

// Exit codes of `--report` and `--link-test`, as the manual page lists them.
namespace exitcode {
inline constexpr int kDone = 0;         // the report is complete and the host answered / the grade is satisfactory
inline constexpr int kNoAnswer = 1;     // the host never answered, or the Link Test's grade is poor
inline constexpr int kUsage = 2;        // bad command line
inline constexpr int kCannotProbe = 3;  // the name does not resolve, or no echo can be sent
inline constexpr int kInterrupted = 130;  // Ctrl-C (128 + SIGINT); what was measured is printed
}  // namespace exitcode

// The settings a report ran with (the user's, from the settings file, and the command line's).
struct ReportSettings {
    uint16_t timeoutMs = 0;     // one echo's time-out (MaxTimeout)
    uint16_t attempts = 0;      // echo attempts per traced hop (PingRetries)
    uint16_t firstHop = 0;      // TTL of the first traced hop (SkipFirst)
    uint16_t maxHops = 0;       // last hop number traced (MaxHops)
    uint16_t ttl = 0;           // TTL of the poll echoes
    uint16_t dataSize = 0;      // bytes of echo data of the poll echoes (PingBuff)
    bool reverseLookups = true; // hop names looked up (MiscFlags bit 0 clear)
    int count = 0;              // poll rounds asked for
    std::chrono::milliseconds interval{0};  // from the start of one round to the next
    ProbeKind probe;            // what every probe sent: ICMP echo, or UDP or TCP to a port
};

struct RouteReport {
    std::string target;          // the host traced
    std::string started;         // local time with its UTC offset, ISO 8601
    std::string ended;
    ReportSettings settings;
    std::vector<ResultRow> hops; // in route order, silent hops included
    uint16_t completion = 0;     // the trace's completion code (0: the host answered)
    bool traceFailed = false;    // the trace could not be started at all
    int rounds = 0;              // poll rounds completed
    bool interrupted = false;    // ended by Ctrl-C: the figures are what was measured so far
    IpAddress source;            // the address the probes left from; unspecified when unknown
    bool masked = false;         // the player's own addresses and names are placeholders
};

// The local time as ISO 8601 with its UTC offset ("2026-12-17T03:04:05+01:00").
std::string localTimeText(std::chrono::system_clock::time_point when);

}  // namespace tarvelin
