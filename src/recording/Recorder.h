// Recorder: the monitor's probes and routes into an SQLite file (docs/recording.md), written by
// a thread of its own so that the probing threads only queue a record and go on. A commit at
// least every half second, each on the disk before the next (a crash or kill -9 loses at most
// the last second); a restart appends to the same file; older probes are folded into minute and
// hour summaries, and a size cap keeps the file bounded, the oldest raw probes going first.
//
//   std::string error;
//   RecorderSettings settings;
//   settings.path = recordPath.empty() ? defaultRecordingPath(&error) : recordPath;
//   std::unique_ptr<Recorder> recorder = Recorder::open(settings, error, {.report = printLine});
//   if (!recorder)
//       return fail(error);      // "cannot write the recording '/path': Permission denied"
//   monitor.addSink(*recorder);  // onRoute() / onProbe() from the probing threads
//   ...
//   recorder->close();           // at the end: commits what is queued, then stops the writer
//
// When the file cannot be written later (disk full, the file system gone read-only, another
// process holding the lock for too long), probing goes on: report() is told once ("cannot write
// the recording '/path': disk full; probing goes on, ..."), the records wait in memory (at most
// queueLimit; beyond it they are dropped and counted) and the writer tries again every second;
// when a commit succeeds again, report() says so with what was dropped. What was committed is
// never touched by a failure. A damaged file stops the recording for good (lastError() says so).
#pragma once

#include "shared/ProbeRecord.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarvelin {

struct RecorderSettings {
    static constexpr uint64_t kDefaultSizeCapBytes = 256ull << 20;
    static constexpr uint64_t kSmallestSizeCapBytes = 1ull << 20;

    std::string path;                               // the file; made when it is not there
    uint64_t sizeCapBytes = kDefaultSizeCapBytes;   // the database file's bound (the WAL beside it
                                                    // stays under 4 MiB after each checkpoint)
    int64_t rawKeepMs = 24 * 3'600'000LL;           // raw probes kept for a day ...
    int64_t minuteKeepMs = 31 * 86'400'000LL;       // ... minute summaries for a month, hour summaries
                                                    // until the size cap needs their room
    int64_t commitIntervalMs = 500;                 // the writer commits at least this often
    size_t queueLimit = 65536;                      // records waiting at most (about 36 minutes of a
                                                    // 30-hop route at a probe a second)
};

struct RecorderSeams {
    // The wall clock in ms since the epoch: when minutes and hours are complete and what is old.
    // Empty: the system clock.
    std::function<int64_t()> clockMs;
    // A line for the person watching, on the writer's thread: a write failed, or works again.
    std::function<void(const std::string& line)> report;
};

struct RecorderStats {
    uint64_t committed = 0;   // probes in the file from this recorder
    uint64_t dropped = 0;     // probes not recorded: the queue was full or the recorder closed
    uint64_t waiting = 0;     // probes queued or in a commit that has not succeeded yet
    uint64_t commits = 0;     // transactions committed
};

class Recorder final : public ProbeSink {
public:
    // Opens or makes the file and starts the writer. Null, with error set, when it cannot be
    // written or is not a recording: an unwritable folder, a read-only file system, another
    // program's file, a newer schema. settings.sizeCapBytes below kSmallestSizeCapBytes is
    // raised to it.
    static std::unique_ptr<Recorder> open(const RecorderSettings& settings, std::string& error,
                                          RecorderSeams seams = {});
    ~Recorder() override;  // close()
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // From any thread; only queue the record.
    void onRoute(const RouteRecord& route) override;
    void onProbe(const ProbeRecord& probe) override;

    // Waits until everything handed in before the call is committed, or a commit failed (true:
    // committed). Also folds and prunes by the clock as a commit does.
    bool flush();
    // flush(), then stops the writer; records handed in afterwards are dropped. Idempotent.
    void close();

    // What stops the recording now ("cannot write the recording '/path': disk full"); none while
    // commits succeed.
    std::optional<std::string> lastError() const;
    RecorderStats stats() const;
    const std::string& path() const { return m_settings.path; }

    class Writer;  // the writer thread's state (Recorder.cpp)

private:
    Recorder(const RecorderSettings& settings, RecorderSeams seams, std::unique_ptr<Writer> writer);
    void run();

    const RecorderSettings m_settings;
    const RecorderSeams m_seams;
    std::unique_ptr<Writer> m_writer;  // the connection and its caches, only the writer thread's

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;      // to the writer: flush or stop
    std::condition_variable m_done;      // from the writer: a commit ended
    std::vector<ProbeRecord> m_probes;   // queued, oldest first
    std::vector<RouteRecord> m_routes;
    size_t m_inFlight = 0;               // probes the writer took and has not committed yet
    uint64_t m_accepted = 0;             // probes and routes accepted, ever
    uint64_t m_committedUpTo = 0;        // of those, committed (the writer takes them in order)
    uint64_t m_attemptsStarted = 0;      // commits the writer began (flush waits for the next one)
    uint64_t m_attemptsFinished = 0;
    bool m_flushWanted = false;
    bool m_stopping = false;
    bool m_closed = false;
    std::optional<std::string> m_error;
    RecorderStats m_stats;
    std::thread m_thread;
};

// $XDG_DATA_HOME/tarvelin/monitor.sqlite (~/.local/share/tarvelin/ when XDG_DATA_HOME is unset or
// not absolute). Makes the folder (0700) as needed; error (when given) tells why it could not,
// and then Recorder::open() fails on the path with its own reason too.
std::string defaultRecordingPath(std::string* error = nullptr);
// The same path without making anything (where a file dialog starts looking).
std::string defaultRecordingLocation();

}  // namespace tarvelin
