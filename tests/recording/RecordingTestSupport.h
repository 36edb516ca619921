// What the recording tests share: a synthetic route and its probes, a clock the test moves, the
// file's rows counted with SQLite directly, and a small file system of the test's own (a tmpfs
// in a private mount namespace) to fill up.
#pragma once

#include "recording/Recorder.h"
#include "shared/ProbeRecord.h"
#include "support/SmallDisk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tarvelin::test {

// 2027-01-04T00:00:00Z, a Monday; the recorders under test run on a clock of their own.
inline constexpr int64_t kDay0 = 1'799'020'800'000;
inline constexpr int64_t kMinute = 60'000;
inline constexpr int64_t kHour = 3'600'000;
inline constexpr int64_t kDay = 86'400'000;

inline IpAddress hopAddress(int hop)
{
    return *IpAddress::parse(hop < 30 ? "192.0.2." + std::to_string(hop) : "203.0.113.30");
}

// A probe of hop `hop` of a route of `hops`, the last one the destination.
inline ProbeRecord probeOf(const std::string& target, int hop, int hops, int64_t timeMs,
                           std::optional<uint32_t> micros)
{
    ProbeRecord p;
    p.target = target;
    p.hop = static_cast<uint16_t>(hop);
    p.address = hop == hops ? *IpAddress::parse("203.0.113.30") : hopAddress(hop);
    p.destination = hop == hops;
    p.timeMs = timeMs;
    p.roundTripMicros = micros;
    return p;
}

inline RouteRecord routeOf(const std::string& target, int hops, int64_t timeMs)
{
    RouteRecord r;
    r.target = target;
    r.destination = *IpAddress::parse("203.0.113.30");
    r.timeMs = timeMs;
    for (int h = 1; h <= hops; ++h)
        r.hops.push_back({static_cast<uint16_t>(h), h == hops ? r.destination : hopAddress(h),
                          h == 1 ? "gw.example" : std::string()});
    return r;
}

// The wall clock of a recorder under test: the test moves it.
struct TestClock {
    std::atomic<int64_t> now{kDay0};
    std::function<int64_t()> seam()
    {
        return [this] { return now.load(); };
    }
};

class TempDir final {
public:
    TempDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "tarvelin-recording-XXXXXX").string();
        if (::mkdtemp(templ.data()))
            m_path = templ;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A connection of the test's own, for counting and checking what the file holds.
class Peek final {
public:
    explicit Peek(const std::string& path)
    {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            ADD_FAILURE() << "cannot open " << path;
    }
    ~Peek() { sqlite3_close_v2(m_db); }
    Peek(const Peek&) = delete;
    Peek& operator=(const Peek&) = delete;

    // The first column of the first row as a number; -1 on an error or without rows.
    int64_t number(const std::string& query) const
    {
        sqlite3_stmt* s = nullptr;
        int64_t value = -1;
        if (sqlite3_prepare_v2(m_db, query.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            value = sqlite3_column_int64(s, 0);
        else
            ADD_FAILURE() << query << ": " << sqlite3_errmsg(m_db);
        sqlite3_finalize(s);
        return value;
    }
    std::string text(const std::string& query) const
    {
        sqlite3_stmt* s = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(m_db, query.c_str(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            value = t ? reinterpret_cast<const char*>(t) : "";
        } else {
            ADD_FAILURE() << query << ": " << sqlite3_errmsg(m_db);
        }
        sqlite3_finalize(s);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
};

inline uint64_t fileBytes(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// The database's size as its pages count it, the write-ahead log's committed pages included:
// what the file is once the log is checkpointed into it.
inline uint64_t databaseBytes(const std::string& path)
{
    Peek peek(path);
    return uint64_t(peek.number("PRAGMA page_count")) * uint64_t(peek.number("PRAGMA page_size"));
}

// dir read-only even for root: a read-only bind mount of it in the private namespace.
class ReadOnlyFolder final {
public:
    explicit ReadOnlyFolder(const std::string& dir) : m_dir(dir)
    {
        if (::geteuid() != 0) {
            m_mounted = ::chmod(dir.c_str(), 0555) == 0;
            if (!m_mounted)
                m_why = std::string("chmod failed: ") + std::strerror(errno);
            return;
        }
        if (m_why = privateMounts(); !m_why.empty())
            return;
        if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            m_why = std::string("bind mount failed: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
        if (::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            m_why = std::string("read-only remount failed: ") + std::strerror(errno);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    ~ReadOnlyFolder()
    {
        if (!m_mounted)
            return;
        if (::geteuid() != 0)
            ::chmod(m_dir.c_str(), 0755);
        else
            ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    const std::string& why() const { return m_why; }

private:
    std::string m_dir;
    std::string m_why;
    bool m_mounted = false;
};

}  // namespace tarvelin::test
