// The recording file's schema (docs/recording.md describes every table): its version, the SQL
// that makes it, and opening a file for writing (made or checked, WAL) or for reading, with the
// error a user reads when the file is none of ours.
#pragma once

#include "recording/Sqlite.h"

#include <cstdint>
#include <string>

namespace tarvelin::recording {

inline constexpr int kSchemaVersion = 1;          // PRAGMA user_version
inline constexpr int32_t kApplicationId = 0x5452564C;  // PRAGMA application_id: "TRVL"
inline constexpr int64_t kMinuteMs = 60'000;
inline constexpr int64_t kHourMs = 3'600'000;
// How long another process may hold the write lock before a commit gives up and tries again.
inline constexpr int kBusyTimeoutMs = 5000;

// Where each tier's data begins and ends (the meta table), ms since the epoch. Raw probes are
// whole from rawFrom on; minute summaries from minuteFrom to minuteFolded; hour summaries from
// hourFrom to hourFolded. rawFrom <= minuteFolded and minuteFrom <= hourFolded always, so that
// every moment is told by some tier.
struct TierBounds {
    int64_t rawFrom = 0;
    int64_t minuteFrom = 0;
    int64_t minuteFolded = 0;
    int64_t hourFrom = 0;
    int64_t hourFolded = 0;
};

// Opens or makes the recording for writing: WAL, the schema checked or created, a busy time-out
// so that two processes share the file. Null with error set ("cannot write the recording
// '/path': Permission denied") when it cannot be written or is not a recording.
sql::Db openForWriting(const std::string& path, std::string& error);

// Opens a recording read-only (also while a monitor writes it). Null with error set when it
// cannot be read or is not a recording.
sql::Db openForReading(const std::string& path, std::string& error);

// Reads the tier bounds; false on an error (code in rc).
bool readTierBounds(sqlite3* db, TierBounds& bounds, int& rc);

// Floor of t to a multiple of width (also before the epoch).
int64_t floorTo(int64_t t, int64_t width);

}  // namespace tarvelin::recording
