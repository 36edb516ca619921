// A recording process killed with SIGKILL while it writes: every probe it handed in more than a
// second before the kill is in the file, the file opens whole, and a restart appends to it; also
// while days pass and the size cap prunes in every commit. And two processes writing one file at
// once both get all their probes in.
#include "recording/Recorder.h"
#include "recording/RecordingReader.h"

#include "RecordingTestSupport.h"
#include "report/Program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvelin::test {
namespace {

using Clock = std::chrono::steady_clock;

// The helper started with its standard output on a pipe, read line by line with the time each
// line came; killed and reaped with the object at the latest.
class Writer final {
public:
    explicit Writer(std::vector<std::string> args)
    {
        args.insert(args.begin(), TARVELIN_WRITER_HELPER);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_out = fds[0];
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer()
    {
        kill();
        if (m_out >= 0)
            ::close(m_out);
    }

    // Reads what the helper prints for `wait` (until it is ready when untilReady): the "handed N"
    // lines and when each came.
    void read(std::chrono::milliseconds wait, bool untilReady = false)
    {
        const auto end = Clock::now() + wait;
        while (m_out >= 0 && !(untilReady && m_ready)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                break;
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, int(std::min<long>(left, 20))) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_pending.append(buffer, size_t(n));
            for (size_t nl; (nl = m_pending.find('\n')) != std::string::npos; m_pending.erase(0, nl + 1)) {
                const std::string line = m_pending.substr(0, nl);
                if (line == "ready")
                    m_ready = true;
                else if (line.rfind("handed ", 0) == 0)
                    m_handed.emplace_back(Clock::now(), std::stoull(line.substr(7)));
            }
        }
    }
    bool ready() const { return m_ready; }
    // The most the helper said it had handed in at or before `when`.
    uint64_t handedBy(Clock::time_point when) const
    {
        uint64_t n = 0;
        for (const auto& [at, count] : m_handed)
            if (at <= when)
                n = count;
        return n;
    }
    void kill()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_killedBySignal = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        m_pid = -1;
    }
    bool killedBySignal() const { return m_killedBySignal; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
    bool m_ready = false;
    bool m_killedBySignal = false;
    std::vector<std::pair<Clock::time_point, uint64_t>> m_handed;
};

struct CrashCase {
    const char* name;
    std::vector<std::string> options;   // the helper's
    uint64_t capBytes;
    int64_t stepMs;                     // recorded time between two probes
};

void PrintTo(const CrashCase& c, std::ostream* os) { *os << c.name; }

// Every probe a target's recording tells of: how many, and the highest round trip (= probe
// number) among the raw ones.
struct Told {
    uint64_t probes = 0;
    int64_t highest = -1;
};

Told toldOf(const std::string& path, const std::string& target)
{
    Told told;
    std::string error;
    auto reader = RecordingReader::open(path, error);
    EXPECT_TRUE(reader) << error;
    if (!reader)
        return told;
    EXPECT_TRUE(reader->visit(
        target, 0, INT64_MAX, 0, [&](const RecordedSummary& s) { told.probes += s.sent; },
        [&](const RecordedProbe& p) {
            ++told.probes;
            told.highest = std::max<int64_t>(told.highest, p.roundTripMicros.value_or(0));
        }))
        << reader->error();
    return told;
}

class RecordingCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(RecordingCrash, KillDuringRecordingLosesAtMostTheLastSecondAndARestartAppends)
{
    const CrashCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("monitor.sqlite");
    std::vector<std::string> args = {path, "game.example", "--cap", std::to_string(c.capBytes), "--step-ms",
                                     std::to_string(c.stepMs)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    uint64_t handedBeforeTheLastSecond = 0;
    {
        Writer writer(args);
        writer.read(std::chrono::seconds(20), true);
        ASSERT_TRUE(writer.ready());
        // Three seconds of writing, then the kill in the middle of whatever it does.
        writer.read(std::chrono::seconds(3));
        const auto killedAt = Clock::now();
        writer.kill();
        ASSERT_TRUE(writer.killedBySignal());
        handedBeforeTheLastSecond = writer.handedBy(killedAt - std::chrono::seconds(1));
    }
    ASSERT_GT(handedBeforeTheLastSecond, 1000u) << "the helper hardly wrote";

    // Every probe up to some point after them all is there, none missing in between.
    const Told told = toldOf(path, "game.example");
    EXPECT_GE(told.probes, handedBeforeTheLastSecond);
    EXPECT_EQ(told.highest + 1, int64_t(told.probes)) << "a probe is missing in between";
    {
        Peek peek(path);
        EXPECT_EQ(peek.text("PRAGMA integrity_check"), "ok");
    }

    // The restart appends to the same recording.
    RecorderSettings settings;
    settings.path = path;
    settings.sizeCapBytes = c.capBytes;
    TestClock clock;
    const int64_t resumeAt = kDay0 + int64_t(told.probes) * c.stepMs;
    clock.now = resumeAt;
    std::string error;
    RecorderSeams seams;
    seams.clockMs = clock.seam();
    auto recorder = Recorder::open(settings, error, seams);
    ASSERT_TRUE(recorder) << error;
    for (uint64_t n = told.probes; n < told.probes + 100; ++n) {
        ProbeRecord p = probeOf("game.example", 1 + int(n % 10), 10, kDay0 + int64_t(n) * c.stepMs, uint32_t(n));
        recorder->onProbe(p);
    }
    recorder->close();
    ASSERT_FALSE(recorder->lastError());
    const Told after = toldOf(path, "game.example");
    EXPECT_EQ(after.probes, told.probes + 100);
    EXPECT_EQ(after.highest, int64_t(told.probes + 99));
    Peek peek(path);
    EXPECT_EQ(peek.text("PRAGMA integrity_check"), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingCrash,
    ::testing::Values(CrashCase{"Steady", {}, RecorderSettings::kDefaultSizeCapBytes, 10},
                      // Ten seconds of recorded time a probe: days pass, each commit folds,
                      // prunes raw probes by age and, at 1 MiB, by size.
                      CrashCase{"DaysPassAndTheCapPrunes", {}, 1 << 20, 10'000}),
    [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

// Two monitors recording into one file at the same time (the busy time-out lets each wait for
// the other's commit): both get every probe in.
TEST(RecordingSharing, TwoProcessesWriteOneFile)
{
    TempDir dir;
    const std::string path = dir.file("shared.sqlite");
    constexpr int kProbes = 20000;
    ProgramRun runs[2];
    std::thread others[2];
    const char* targets[2] = {"a.example", "b.example"};
    for (int i = 0; i < 2; ++i)
        others[i] = std::thread([&, i] {
            runs[i] = runCommand(TARVELIN_WRITER_HELPER, {path, targets[i], "--count", std::to_string(kProbes), "--pace-us",
                                                           "20", "--step-ms", "1000"});
        });
    for (std::thread& t : others)
        t.join();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(targets[i]);
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].err;
        EXPECT_EQ(runs[i].out.substr(runs[i].out.rfind("done")), "done " + std::to_string(kProbes) + "\n");
        EXPECT_EQ(toldOf(path, targets[i]).probes, uint64_t(kProbes));
    }
    Peek peek(path);
    EXPECT_EQ(peek.number("SELECT count(*) FROM route"), 2);
    EXPECT_EQ(peek.text("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace tarvelin::test
