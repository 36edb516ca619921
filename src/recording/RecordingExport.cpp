// The recording's CSV.
#include "recording/RecordingExport.h"

#include "results/Timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace tarvelin {

// Turns a recording's rows into CSV text with CRLF line ends. The lanes are read first to build
// each row's fixed fields; then the reader's visit drives two callbacks, one for summaries and one
// for raw probes. Both fill the same eleven columns, so a change to this header must be matched in
// both.
const char* const kRecordingCsvHeader =
    "time,target,hop,address,round_trip_ms,seconds,sent,lost,best_ms,average_ms,worst_ms";

namespace {

// RFC 4180: a field with a comma, a quote or a line break in quotes, its quotes doubled.
std::string field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        // The extra quote goes out before the character itself, so a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// Integer arithmetic keeps all three decimals, padded with zeros: 12045 gives 12.045.
std::string recordedMs(uint64_t micros)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03llu", static_cast<unsigned long long>(micros / 1000),
                  static_cast<unsigned long long>(micros % 1000));
    return text;
}

// Negative values become 0 and the rest round to the nearest microsecond, so 1234.5 gives 1.235;
// the cast selects the integer overload.
std::string recordedMs(double micros) { return recordedMs(static_cast<uint64_t>(std::llround(std::max(micros, 0.0)))); }

bool writeRecordingCsv(RecordingReader& reader, const std::string& target, int64_t fromMs, int64_t toMs,
                       std::ostream& out, std::optional<int64_t> lane)
{
    std::vector<RecordedLane> lanes;
    // Done before the header is written, so a failure here leaves out untouched.
    if (!reader.lanes(target, lanes))
        return false;
    // Each lane's first three fields, made once.
    std::unordered_map<int64_t, std::string> prefix;
    for (const RecordedLane& lane : lanes)
        prefix[lane.id] = field(lane.target) + "," + std::to_string(lane.hop) + "," + lane.address.text() + ",";
    out << kRecordingCsvHeader << "\r\n";
    std::string line;
    return reader.visit(
        target, fromMs, toMs, 0,
        [&](const RecordedSummary& s) {
            if (lane && s.lane != *lane)
                return;
            // The empty field after the prefix is round_trip_ms, which only raw probes fill.
            line = isoTimeUtc(s.startMs) + "," + prefix[s.lane] + "," + std::to_string(s.widthMs / 1000) + "," +
                   std::to_string(s.sent) + "," + std::to_string(s.lost) + ",";
            if (s.minMicros && s.maxMicros && s.averageMicros())
                line += recordedMs(uint64_t{*s.minMicros}) + "," + recordedMs(*s.averageMicros()) + "," +
                        recordedMs(uint64_t{*s.maxMicros});
            else
                line += ",,";
            out << line << "\r\n";
        },
        [&](const RecordedProbe& p) {
            if (lane && p.lane != *lane)
                return;
            line = isoTimeUtc(p.timeMs) + "," + prefix[p.lane];
            if (p.roundTripMicros)
                line += recordedMs(uint64_t{*p.roundTripMicros});
            // Six commas leave the six summary columns empty; a probe without a round trip leaves
            // that field empty too.
            out << line << ",,,,,,\r\n";
        });
}

}  // namespace tarvelin
