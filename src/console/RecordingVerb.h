// `tarvelin --recording FILE`: a monitor's recording printed as text (a hop table per target
// over the range), CSV or JSON (every probe, and summaries where only they are kept; the shapes
// in docs/recording.md), over [--since, --until) and for one --target or all.
#pragma once

#include "console/ReportFormat.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace tarvelin {

struct RecordingRequest {
    std::string path;
    ReportFormat format = ReportFormat::Text;
    std::optional<std::string> since;   // as given on the command line
    std::optional<std::string> until;
    std::optional<std::string> target;
};

// A time as --since and --until take it: ISO 8601 "2027-01-04", "2027-01-04T18:00",
// "2027-01-04T18:00:30.250" (a blank for the T also does), in local time, or with "Z" or an
// offset ("+01:00", "+0100", "-05") for another zone; or back from now: "-90s", "-30m", "-2h",
// "-1d", "-1w"; or "now". Ms since the epoch; none when it is none of these.
std::optional<int64_t> parseRecordingTime(std::string_view text, int64_t nowMs);

// Prints the recording to out. Returns the exit code: 0 printed (also when nothing lies in the
// range), 2 with error set (one line, without the program's name) for a bad time, a target the
// recording does not hold, or a file that cannot be read or is no recording.
int runRecordingVerb(const RecordingRequest& request, int64_t nowMs, std::ostream& out, std::string& error);

}  // namespace tarvelin
