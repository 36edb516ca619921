// A recording as CSV, the way the console prints it and the timeline exports it: one line a
// probe, and one a summary where only summaries are kept (docs/recording.md).
#pragma once

#include "recording/RecordingReader.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace tarvelin {

// The CSV header: time,target,hop,address,round_trip_ms,seconds,sent,lost,best_ms,average_ms,worst_ms
extern const char* const kRecordingCsvHeader;

// The recording's probes of a target (every target when empty) over [fromMs, toMs), the finest
// the file keeps: RFC 4180 (CRLF line ends), oldest first. A probe's line has its round trip
// (empty when lost) and nothing after it; a summary's line an empty round trip and its seconds,
// counts and times. Times UTC, ISO 8601 with milliseconds; round trips in ms with three
// decimals (the microseconds recorded). Only one lane's lines when lane is given. False, with
// reader.error() set, when reading failed (what was written so far stays written).
bool writeRecordingCsv(RecordingReader& reader, const std::string& target, int64_t fromMs, int64_t toMs,
                       std::ostream& out, std::optional<int64_t> lane = std::nullopt);

// A round trip in microseconds as ms with three decimals: "4.321".
std::string recordedMs(uint64_t micros);
// The same for an average that may have a fraction of a microsecond (rounded to one).
std::string recordedMs(double micros);

}  // namespace tarvelin
