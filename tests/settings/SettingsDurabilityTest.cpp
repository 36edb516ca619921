// Durability of TARVELIN.INI: a save that dies at each of its steps (a real process ending
// there), one whose calls fail at each step, one on a full disk (a tiny tmpfs in a mount
// namespace of the test's own), and the whole settings' save on a full disk and dying. The old
// file stays whole.
#include "settings/IniFile.h"
#include "settings/SettingsStore.h"

#include "TempDir.h"
#include "shared/Options.h"
#include "support/FakeSettingsWindow.h"
#include "support/SmallDisk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvelin {

static const char* stepName(IniFile::SaveStep step)
{
    switch (step) {
    case IniFile::SaveStep::TempCreated: return "TempCreated";
    case IniFile::SaveStep::PartWritten: return "PartWritten";
    case IniFile::SaveStep::Written: return "Written";
    case IniFile::SaveStep::Synced: return "Synced";
    case IniFile::SaveStep::Closed: return "Closed";
    case IniFile::SaveStep::Renamed: return "Renamed";
    }
    return "Unknown";
}

static void PrintTo(IniFile::SaveStep step, std::ostream* os) { *os << stepName(step); }

}  // namespace tarvelin

namespace tarvelin::test {
namespace {

using Step = IniFile::SaveStep;

constexpr const char* kBase = "TARVELIN.INI";
constexpr int kDiedAtStep = 86;    // exit status of a child that died where it was told to
constexpr int kSaveReturned = 87;  // exit status of a child whose save ran to its end

// What a save is told at each step (onStep(), handed to save()): die at one step, fail at
// another, and note every step passed.
class StepHook final {
public:
    StepHook() = default;
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;

    IniFile::SaveStepHook onStep()
    {
        return [this](Step step) {
            m_passed.push_back(step);
            if (dieAt && step == *dieAt)
                ::_exit(kDiedAtStep);  // nothing unwound: the temporary file stays as a crash leaves it
            return !failAt || step != *failAt;
        };
    }
    bool passed(Step step) const { return std::find(m_passed.begin(), m_passed.end(), step) != m_passed.end(); }

    std::optional<Step> dieAt;
    std::optional<Step> failAt;

private:
    std::vector<Step> m_passed;
};

// An INI text of exactly `bytes` bytes (at least 32) whose [Mark] Which= names it.
std::string iniText(const std::string& mark, size_t bytes)
{
    std::string text = "[Mark]\nWhich=" + mark + "\n[Pad]\n";
    for (int k = 0; text.size() < bytes; ++k) {
        std::string line = "p" + std::to_string(k) + "=";
        const size_t room = bytes - text.size();
        if (room < line.size() + 1)
            line = std::string(room - 1, ';');  // a comment fills the last bytes
        else
            line += std::string(std::min<size_t>(room - line.size() - 1, 70), 'x');
        text += line + "\n";
    }
    return text;
}

// An IniFile holding text, as load() would read it from a file.
IniFile iniFrom(const std::string& text)
{
    TempDir scratch;
    const std::string file = scratch.file("scratch.ini");
    writeFile(file, text);
    IniFile ini;
    EXPECT_TRUE(ini.load(file));
    EXPECT_EQ(ini.text(), text);
    return ini;
}

// Names in dir that a save of TARVELIN.INI uses for its temporary files.
std::vector<std::string> temporariesIn(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(std::string(".") + kBase + "."))
            names.push_back(name);
    }
    return names;
}

// Sets a file's times back past the age at which a save takes it for a crashed save's.
void age(const std::string& path)
{
    const timespec old = {std::time(nullptr) - IniFile::kStaleTempSeconds - 60, 0};
    const timespec times[2] = {old, old};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << std::strerror(errno);
}

// Runs fn in a child process and gives its exit status (-1 when it did not exit normally).
template <typename Fn>
int inChild(Fn fn)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        fn();
        ::_exit(kSaveReturned);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- A save that dies at each step ----

struct CrashCase {
    Step step;
    bool replaced;  // whether the new file is in place after a crash here
};
void PrintTo(const CrashCase& c, std::ostream* os) { *os << stepName(c.step); }

class SaveDiesAt : public ::testing::TestWithParam<CrashCase> {};

TEST_P(SaveDiesAt, LeavesTheOldFileOrTheNewOneWholeAndNextSavesWork)
{
    const CrashCase c = GetParam();
    TempDir dir;
    const std::string path = dir.file(kBase);
    const std::string oldText = iniText("old", 6000);
    const std::string newText = iniText("new", 9000);  // longer: a mix would show
    writeFile(path, oldText);
    StepHook hook;

    const int status = inChild([&] {
        hook.dieAt = c.step;
        iniFrom(newText).save(path, hook.onStep());
    });
    ASSERT_EQ(status, kDiedAtStep) << "the save did not die at " << stepName(c.step);

    EXPECT_EQ(readFile(path), c.replaced ? newText : oldText) << "the file is neither whole old nor whole new";
    IniFile loaded;
    ASSERT_TRUE(loaded.load(path));
    EXPECT_EQ(loaded.value("Mark", "Which"), c.replaced ? "new" : "old");
    const std::vector<std::string> left = temporariesIn(dir.path());
    ASSERT_EQ(left.size(), c.replaced ? 0u : 1u) << "a crash before the rename leaves its temporary file";

    // The leftover neither stops nor changes the next save; being fresh, it may belong to a
    // save still running, so it stays.
    const std::string third = iniText("third", 3000);
    ASSERT_TRUE(iniFrom(third).save(path));
    EXPECT_EQ(readFile(path), third);
    EXPECT_EQ(temporariesIn(dir.path()), left);

    // Once it is old, the next save takes it away.
    if (!left.empty())
        age(dir.file(left.front()));
    const std::string fourth = iniText("fourth", 200);
    ASSERT_TRUE(iniFrom(fourth).save(path));
    EXPECT_EQ(readFile(path), fourth);
    EXPECT_TRUE(temporariesIn(dir.path()).empty());
    EXPECT_EQ(entryCount(dir.path()), 1u);
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveDiesAt,
                         ::testing::Values(CrashCase{Step::TempCreated, false}, CrashCase{Step::PartWritten, false},
                                           CrashCase{Step::Written, false}, CrashCase{Step::Synced, false},
                                           CrashCase{Step::Closed, false}, CrashCase{Step::Renamed, true}),
                         [](const auto& info) { return std::string(stepName(info.param.step)); });

TEST(SaveOfANewFileDies, LeavesNoFileOrAWholeOne)
{
    for (const Step step : {Step::PartWritten, Step::Closed, Step::Renamed}) {
        SCOPED_TRACE(stepName(step));
        TempDir dir;
        const std::string path = dir.file(kBase);
        const std::string text = iniText("new", 5000);
        StepHook hook;
        ASSERT_EQ(inChild([&] {
                      hook.dieAt = step;
                      iniFrom(text).save(path, hook.onStep());
                  }),
                  kDiedAtStep);
        if (step == Step::Renamed)
            EXPECT_EQ(readFile(path), text);
        else
            EXPECT_FALSE(std::filesystem::exists(path)) << "no empty or partial file in its place";
    }
}

// ---- A save whose call fails at each step (a disk error at fsync or close included) ----

class SaveFailsAt : public ::testing::TestWithParam<Step> {};

TEST_P(SaveFailsAt, ReportsFailureKeepsTheOldFileAndLeavesNothing)
{
    TempDir dir;
    const std::string path = dir.file(kBase);
    const std::string oldText = iniText("old", 4000);
    writeFile(path, oldText);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    StepHook hook;
    hook.failAt = GetParam();
    EXPECT_FALSE(iniFrom(iniText("new", 7000)).save(path, hook.onStep()));
    EXPECT_EQ(readFile(path), oldText);
    EXPECT_TRUE(temporariesIn(dir.path()).empty());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

INSTANTIATE_TEST_SUITE_P(Steps, SaveFailsAt,
                         ::testing::Values(Step::TempCreated, Step::PartWritten, Step::Written, Step::Synced,
                                           Step::Closed),
                         [](const auto& info) { return std::string(stepName(info.param)); });

TEST(SaveTemporaryFile, IsPrivateUntilItHasTheOldFilesMode)
{
    // A crash right after the temporary file is made leaves it readable by no one else, even
    // beside a file that others may read: its mode comes with the content, before the flush.
    TempDir dir;
    const std::string path = dir.file(kBase);
    writeFile(path, iniText("old", 100));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    StepHook hook;
    ASSERT_EQ(inChild([&] {
                  hook.dieAt = Step::TempCreated;
                  iniFrom(iniText("new", 100)).save(path, hook.onStep());
              }),
              kDiedAtStep);
    const std::vector<std::string> left = temporariesIn(dir.path());
    ASSERT_EQ(left.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file(left.front()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    ASSERT_EQ(inChild([&] {
                  hook.dieAt = Step::Synced;
                  iniFrom(iniText("new", 100)).save(path, hook.onStep());
              }),
              kDiedAtStep);
    for (const std::string& name : temporariesIn(dir.path())) {
        ASSERT_EQ(::stat(dir.file(name).c_str(), &st), 0);
        if (name != left.front()) {
            EXPECT_EQ(st.st_mode & 07777, 0644u) << "the flushed file carries the old file's mode";
        }
    }
}

// ---- Which leftovers a save removes ----

TEST(SaveLeftovers, OnlyOldTemporariesOfThisFileAndUserGo)
{
    enum class Kind { File, Symlink, Directory, OtherUsersFile };
    struct Neighbour {
        const char* name;
        Kind kind;
        bool aged;
        bool removed;
    };
    const Neighbour table[] = {
        {".TARVELIN.INI.4242.0.1f2e3d.tmp", Kind::File, true, true},
        {".TARVELIN.INI.4243.7.abc.tmp", Kind::File, false, false},  // may be a save in progress
        {".OTHER.INI.4242.0.1f2e3d.tmp", Kind::File, true, false},
        {".TARVELIN.INI.backup.tmp", Kind::File, true, false},
        {".TARVELIN.INI.4242.0.1F2E3D.tmp", Kind::File, true, false},
        {".TARVELIN.INI.4242.0.1f2e3d.tmp.keep", Kind::File, true, false},
        {"TARVELIN.INI.4242.0.1f2e3d.tmp", Kind::File, true, false},
        {".TARVELIN.INI.4242.1.aa.tmp", Kind::Symlink, true, false},
        {".TARVELIN.INI.4242.2.bb.tmp", Kind::Directory, true, false},
        {".TARVELIN.INI.4242.3.cc.tmp", Kind::OtherUsersFile, true, false},
    };
    TempDir dir;
    const std::string path = dir.file(kBase);
    writeFile(path, iniText("old", 100));
    writeFile(dir.file("link-target"), "kept");
    bool otherOwner = false;
    for (const Neighbour& n : table) {
        const std::string file = dir.file(n.name);
        switch (n.kind) {
        case Kind::File: writeFile(file, "leftover"); break;
        case Kind::Symlink: ASSERT_EQ(::symlink(dir.file("link-target").c_str(), file.c_str()), 0); break;
        case Kind::Directory: ASSERT_EQ(::mkdir(file.c_str(), 0700), 0); break;
        case Kind::OtherUsersFile:
            writeFile(file, "someone else's");
            otherOwner = ::geteuid() == 0 && ::chown(file.c_str(), 65534, 65534) == 0;
            break;
        }
        if (n.aged)
            age(file);
    }
    ASSERT_TRUE(iniFrom(iniText("new", 100)).save(path));
    for (const Neighbour& n : table) {
        SCOPED_TRACE(n.name);
        if (n.kind == Kind::OtherUsersFile && !otherOwner)
            continue;  // without root no file of another user can be made here
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(dir.file(n.name))), !n.removed);
    }
    EXPECT_EQ(readFile(dir.file("link-target")), "kept");
}

// ---- A full disk ----

// Uses up every inode of a disk with empty files named prefix0, prefix1, ...
void useUpInodes(const std::string& prefix)
{
    for (int k = 0; k < 10000; ++k) {
        const int fd = ::open((prefix + std::to_string(k)).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            EXPECT_EQ(errno, ENOSPC);
            return;
        }
        ::close(fd);
    }
    ADD_FAILURE() << "the inodes never ran out";
}

struct FullDiskCase {
    const char* name;
    const char* mountOptions;
    size_t oldBytes;
    size_t freeBytes;      // left after filling (whole pages)
    bool noInodes;         // every inode used up as well
    size_t newBytes;
    bool saves;            // whether it fits after all
    bool startsWriting;    // whether half the text gets onto the disk before it is full
};
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class SaveOnFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(SaveOnFullDisk, FailsWithTheOldFileWholeAndNothingLeftBehind)
{
    const FullDiskCase c = GetParam();
    TempDir dir;
    const std::string mountPoint = dir.file("disk");
    SmallDisk disk(mountPoint, c.mountOptions);
    if (!disk.why().empty()) {
        GTEST_SKIP() << disk.why();
    }
    const std::string path = mountPoint + "/" + kBase;
    const std::string oldText = iniText("old", c.oldBytes);
    const std::string newText = iniText("new", c.newBytes);
    IniFile fresh = iniFrom(newText);  // read before the disk fills (the scratch file is elsewhere)
    writeFile(path, oldText);
    ASSERT_TRUE(disk.fillUp(mountPoint + "/filler", c.freeBytes));
    EXPECT_EQ(disk.freeBytes(), c.freeBytes);
    if (c.noInodes)
        useUpInodes(mountPoint + "/inode");

    StepHook hook;
    const bool saved = fresh.save(path, hook.onStep());
    EXPECT_EQ(saved, c.saves);
    EXPECT_EQ(hook.passed(Step::TempCreated), !c.noInodes) << "the disk did not fill where intended";
    EXPECT_EQ(hook.passed(Step::PartWritten), c.startsWriting) << "the disk did not fill where intended";
    EXPECT_EQ(readFile(path), c.saves ? newText : oldText);
    EXPECT_TRUE(temporariesIn(mountPoint).empty()) << "a partial temporary file stays on the full disk";
    if (c.saves)
        return;

    // Once there is room again the same save goes through.
    std::filesystem::remove(mountPoint + "/filler");
    for (int k = 0; c.noInodes && std::filesystem::remove(mountPoint + "/inode" + std::to_string(k)); ++k) {
    }
    EXPECT_TRUE(fresh.save(path));
    EXPECT_EQ(readFile(path), newText);
}

// The tmpfs holds 16 pages of 4 KiB. The old file's pages are only given back by the rename, so
// the new file must fit beside it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveOnFullDisk,
    ::testing::Values(FullDiskCase{"no_room_at_all", "size=64k", 2048, 0, false, 8192, false, false},
                      FullDiskCase{"fills_during_the_write", "size=64k", 8192, 16384, false, 24576, false, true},
                      FullDiskCase{"one_byte_too_many", "size=64k", 4096, 8192, false, 8193, false, true},
                      FullDiskCase{"no_inode_for_the_temporary_file", "size=64k,nr_inodes=16", 2048, 16384, true,
                                   1024, false, false},
                      FullDiskCase{"exactly_fits", "size=64k", 4096, 8192, false, 8192, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The whole settings on a full disk ----

struct StoreCase {
    const char* name;
    bool userFileOnFullDisk;  // the per-user file lives on the same full disk
    bool pathIsUserFile;      // the file being saved is the per-user file itself
    bool saved;
};
void PrintTo(const StoreCase& c, std::ostream* os) { *os << c.name; }

class SaveSettingsOnFullDisk : public ::testing::TestWithParam<StoreCase> {};

TEST_P(SaveSettingsOnFullDisk, FallsBackOrFailsAndNeverHarmsAFile)
{
    const StoreCase c = GetParam();
    TempDir dir;
    TempDir elsewhere;
    const std::string mountPoint = dir.file("disk");
    SmallDisk disk(mountPoint, "size=64k");
    if (!disk.why().empty()) {
        GTEST_SKIP() << disk.why();
    }
    const std::string config = (c.userFileOnFullDisk ? mountPoint : elsewhere.path()) + "/config";
    ScopedEnv xdg("XDG_CONFIG_HOME", config);
    const std::string user = userSettingsFilePath();
    const std::string path = c.pathIsUserFile ? user : mountPoint + "/program/" + kBase;
    const std::string oldPath = "[Hosts]\n0=old.example\n[Options]\nTTL=7\n";
    const std::string oldUser = "[Options]\nTTL=9\n";
    writeFile(path, oldPath);
    if (!c.pathIsUserFile)
        writeFile(user, oldUser);
    ASSERT_TRUE(disk.fillUp(mountPoint + "/filler"));
    EXPECT_EQ(disk.freeBytes(), 0u);

    FakeSettingsWindow window;
    window.entries = {{"192.0.2.7", 0}, {"192.0.2.33", 0}};
    window.geometry = PixelRect{40, 30, 660, 400};
    window.options.set(OptionId::TTL, 33);
    EXPECT_EQ(saveSettings(window, window.options, path), c.saved);

    EXPECT_EQ(readFile(path), oldPath);
    EXPECT_TRUE(temporariesIn(std::filesystem::path(path).parent_path()).empty());
    if (c.pathIsUserFile)
        return;
    EXPECT_TRUE(temporariesIn(std::filesystem::path(user).parent_path()).empty());
    if (!c.saved) {
        EXPECT_EQ(readFile(user), oldUser);
        return;
    }
    // The settings are in the per-user file, and load back from it.
    FakeSettingsWindow again;
    loadSettings(again, again.options, user);
    EXPECT_EQ(again.options.get(OptionId::TTL), 33);
    ASSERT_GE(again.entries.size(), 2u);
    EXPECT_EQ(again.entries[again.entries.size() - 2].text, "192.0.2.7");
    EXPECT_EQ(again.entries.back().text, "192.0.2.33");
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveSettingsOnFullDisk,
                         ::testing::Values(StoreCase{"per_user_file_elsewhere_takes_them", false, false, true},
                                           StoreCase{"per_user_file_on_the_same_disk", true, false, false},
                                           StoreCase{"the_per_user_file_itself", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The whole settings, a save that dies ----

// A close that dies while the settings are written leaves the old settings, one that dies after
// the rename the new ones; either reads back whole.
TEST(SaveSettingsDies, LeavesTheOldSettingsOrTheNewOnesWhole)
{
    for (const auto& [step, replaced] : {std::pair{Step::PartWritten, false}, std::pair{Step::Renamed, true}}) {
        SCOPED_TRACE(stepName(step));
        TempDir dir;
        ScopedEnv xdg("XDG_CONFIG_HOME", dir.file("config"));  // never the user's own file
        const std::string path = dir.file(kBase);
        writeFile(path, "[Options]\nTTL=7\n");
        FakeSettingsWindow window;
        window.options.set(OptionId::TTL, 33);
        StepHook hook;
        ASSERT_EQ(inChild([&] {
                      hook.dieAt = step;
                      saveSettings(window, window.options, path, hook.onStep());
                  }),
                  kDiedAtStep);
        FakeSettingsWindow again;
        loadSettings(again, again.options, path);
        EXPECT_EQ(again.options.get(OptionId::TTL), replaced ? 33 : 7);
    }
}

}  // namespace
}  // namespace tarvelin::test
