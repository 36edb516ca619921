// The INI reader and writer: what a file reads as, how changes land in it, and saving that
// never leaves a half-written file.
#include "settings/IniFile.h"

#include "TempDir.h"

#include <csignal>
#include <random>

#include <sys/resource.h>

namespace tarvelin {
namespace {

using test::TempDir;
using test::readFile;
using test::writeFile;

// Goes through a real file, so tests built on it exercise load() as well. The directory object
// ends with this function, so what is asked of the returned IniFile later has to come from its own
// memory. A failed load is reported with EXPECT because ASSERT returns void, which a function with
// a result cannot do.
IniFile fromText(const std::string& text)
{
    TempDir dir;
    writeFile(dir.file("t.ini"), text);
    IniFile ini;
    EXPECT_TRUE(ini.load(dir.file("t.ini")));
    return ini;
}

struct ReadCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string expected;
};

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, GivesTheValueAProfileReaderWould)
{
    const ReadCase& c = GetParam();
    EXPECT_EQ(fromText(c.file).value(c.section, c.key), c.expected);
}

// The NUL case gives its length, 12, because a plain literal would end at the NUL: four characters
// for the section line, four for "k=ab", the NUL, then "cd" and the newline. A missing value and
// an empty one both read as "". Names match in either case and the first match decides, so a key
// that stands only in the later "[A]" is not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniRead,
    ::testing::Values(
        ReadCase{"plain", "[Hosts]\n0=192.0.2.7\n", "Hosts", "0", "192.0.2.7"},
        ReadCase{"section_and_key_in_other_case", "[oPTIONS]\nmaxtimeout=900\n", "Options", "MaxTimeout", "900"},
        ReadCase{"blanks_around_names_and_value", "  [ Options ]  \n  TTL  =  12  \n", "Options", "TTL", "12"},
        ReadCase{"quoted_value", "[a]\nk=\"two words\"\n", "a", "k", "two words"},
        ReadCase{"empty_value_is_missing", "[a]\nk=\n", "a", "k", ""},
        ReadCase{"missing_key", "[a]\nother=1\n", "a", "k", ""},
        ReadCase{"key_of_another_section", "[a]\nx=1\n[b]\nk=2\n", "a", "k", ""},
        ReadCase{"first_key_of_that_name_counts", "[a]\nk=1\nK=2\n", "a", "k", "1"},
        ReadCase{"only_the_first_section_of_that_name", "[a]\nx=1\n[b]\n[A]\nk=2\n", "a", "k", ""},
        ReadCase{"comment_line_holds_no_key", "[a]\n;k=1\n", "a", "k", ""},
        ReadCase{"key_before_any_section", "k=1\n[a]\n", "a", "k", ""},
        ReadCase{"section_without_closing_bracket", "[a\nk=1\n", "a", "k", "1"},
        ReadCase{"crlf_lines", "[a]\r\nk=v\r\n", "a", "k", "v"},
        ReadCase{"no_final_newline", "[a]\nk=v", "a", "k", "v"},
        ReadCase{"equals_in_value", "[a]\nk=x=y\n", "a", "k", "x=y"},
        ReadCase{"value_cut_at_nul", std::string("[a]\nk=ab\0cd\n", 12), "a", "k", "ab"},
        ReadCase{"value_cut_to_259_characters", "[a]\nk=" + std::string(300, 'x') + "\n", "a", "k",
                 std::string(259, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

struct WriteCase {
    const char* name;
    std::string before;  // empty: no file
    std::vector<Write> writes;
    std::string after;
};

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyWhatIsWritten)
{
    const WriteCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    if (!c.before.empty())
        writeFile(path, c.before);
    IniFile ini;
    // The result is not checked: in the case without a file load() fails, and the object must then
    // start out empty and still take changes.
    ini.load(path);
    // The writes go one after another into the same object and reach the disk in a single save. In
    // the first case "1" of [Hosts] is written last, yet lands right under "0".
    for (const Write& w : c.writes)
        ASSERT_TRUE(ini.setValue(w.section, w.key, w.value)) << w.section << "/" << w.key;
    ASSERT_TRUE(ini.save(path));
    EXPECT_EQ(readFile(path), c.after);
}

// A replaced key keeps its spelling but not its blanks: "  ttl = 5  " becomes "ttl=64". A new key
// goes after the last non-blank line of its section, so the blank line before the next section
// stays below it. Added lines take the file's own line ending, and a last line without one is
// ended first, or "TTL=5" and "MaxHops=7" would run together.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWrite,
    ::testing::Values(
        WriteCase{"new_file_keeps_the_order_written",
                  "",
                  {{"Hosts", "0", "192.0.2.7"}, {"Options", "TTL", "64"}, {"Columns", "Col_0", "84"},
                   {"Hosts", "1", "192.0.2.33"}},
                  "[Hosts]\n0=192.0.2.7\n1=192.0.2.33\n[Options]\nTTL=64\n[Columns]\nCol_0=84\n"},
        WriteCase{"existing_key_replaced_in_place_keeping_its_spelling",
                  "; my settings\n[options]\n  ttl = 5  \nMaxHops=9\n",
                  {{"Options", "TTL", "64"}},
                  "; my settings\n[options]\nttl=64\nMaxHops=9\n"},
        WriteCase{"new_key_at_the_end_of_its_section_before_blank_lines",
                  "[Options]\nTTL=5\n; note\n\n[Other]\nx=1\n",
                  {{"Options", "MaxHops", "20"}},
                  "[Options]\nTTL=5\n; note\nMaxHops=20\n\n[Other]\nx=1\n"},
        WriteCase{"new_key_in_an_empty_section",
                  "[Hosts]\n[Options]\nTTL=5\n",
                  {{"Hosts", "0", "a"}},
                  "[Hosts]\n0=a\n[Options]\nTTL=5\n"},
        WriteCase{"new_section_at_the_end",
                  "[GameServers]\n0=Mountain (192.0.2.10),-7\n",
                  {{"Hosts", "0", "a"}},
                  "[GameServers]\n0=Mountain (192.0.2.10),-7\n[Hosts]\n0=a\n"},
        WriteCase{"unknown_lines_kept",
                  "junk line\n[X]\nfoo=bar\n# hash\n[Options]\nUnknown=7\n",
                  {{"Options", "TTL", "3"}},
                  "junk line\n[X]\nfoo=bar\n# hash\n[Options]\nUnknown=7\nTTL=3\n"},
        WriteCase{"crlf_file_gets_crlf_lines",
                  "[Options]\r\nTTL=5\r\n",
                  {{"Options", "TTL", "6"}, {"Options", "MaxHops", "7"}, {"Hosts", "0", "a"}},
                  "[Options]\r\nTTL=6\r\nMaxHops=7\r\n[Hosts]\r\n0=a\r\n"},
        WriteCase{"file_without_final_newline",
                  "[Options]\nTTL=5",
                  {{"Options", "MaxHops", "7"}},
                  "[Options]\nTTL=5\nMaxHops=7\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Written as they stand, these would come back as something else: "k=x" with the value "1" would
// read as key "k" with the value "x=1", and ";k" as a comment.
TEST(IniFile, RefusesWhatWouldNotReadBack)
{
    IniFile ini = fromText("[a]\nk=1\n");
    const std::string before = ini.text();
    EXPECT_FALSE(ini.setValue("a", "k", "two\nlines"));
    EXPECT_FALSE(ini.setValue("a", "k", "cr\rhere"));
    EXPECT_FALSE(ini.setValue("a", "k", std::string_view("nul\0x", 5)));
    EXPECT_FALSE(ini.setValue("a", "k=x", "1"));
    EXPECT_FALSE(ini.setValue("a", ";k", "1"));
    EXPECT_FALSE(ini.setValue("a", "", "1"));
    EXPECT_FALSE(ini.setValue("a]", "k", "1"));
    EXPECT_FALSE(ini.setValue("", "k", "1"));
    EXPECT_EQ(ini.text(), before);
}

// Both "1=b" and "1=again" have to go: if the second stayed, it would become the first key of that
// name, and the removed key would still have a value.
TEST(IniFile, RemoveTakesOutOnlyThatKeysLines)
{
    IniFile ini = fromText("; kept\r\n[Hosts]\r\n0=a\r\n1=b\r\n; note\r\nONE=x\r\n1=again\r\n\r\n[Other]\r\n1=c\r\n");
    EXPECT_TRUE(ini.removeValue("hosts", "1"));
    EXPECT_EQ(ini.text(), "; kept\r\n[Hosts]\r\n0=a\r\n; note\r\nONE=x\r\n\r\n[Other]\r\n1=c\r\n");
    EXPECT_EQ(ini.value("Hosts", "1"), "");
    EXPECT_EQ(ini.value("Other", "1"), "c");
    EXPECT_FALSE(ini.removeValue("Hosts", "1"));
    EXPECT_FALSE(ini.removeValue("Missing", "0"));
}

TEST(IniFile, MissingOrUnreadableFileReadsAsEmpty)
{
    TempDir dir;
    IniFile ini;
    EXPECT_FALSE(ini.load(dir.file("absent.ini")));
    EXPECT_EQ(ini.text(), "");
    EXPECT_FALSE(ini.load(dir.path()));  // a directory
    EXPECT_EQ(ini.value("a", "k"), "");
}

TEST(IniFile, SurvivesVeryLongLinesAndBinaryJunk)
{
    std::mt19937 rng(20240611);
    std::string junk;
    for (int i = 0; i < 200000; ++i)
        junk.push_back(static_cast<char>(rng() & 0xFF));
    const std::string longLine = "[" + std::string(3'000'000, 'S') + "]\n" + std::string(2'000'000, '=') + "\n";
    for (const std::string& content :
         {junk, longLine, std::string(1'000'000, '\0'), "[Options]\nTTL=" + std::string(5'000'000, '7') + "\n"}) {
        TempDir dir;
        const std::string path = dir.file("TARVELIN.INI");
        writeFile(path, content);
        IniFile ini;
        ASSERT_TRUE(ini.load(path));
        // An upper bound suits the four contents alike: the five million digits are cut to the
        // limit, and the others need not hold the key.
        EXPECT_LE(ini.value("Options", "TTL").size(), IniFile::kMaxValueLength);
        EXPECT_TRUE(ini.setValue("Options", "MaxHops", "20"));
        ASSERT_TRUE(ini.save(path));
        // A second object reads the file back, so the new key has to be found among the junk on
        // disk and not just in memory.
        IniFile again;
        ASSERT_TRUE(again.load(path));
        EXPECT_EQ(again.value("Options", "MaxHops"), "20");
    }
}

TEST(IniFileSave, KeepsModeAndReplacesTheTargetOfALink)
{
    TempDir dir;
    const std::string real = dir.file("real.ini");
    const std::string link = dir.file("TARVELIN.INI");
    writeFile(real, "[a]\nk=1\n");
    ::chmod(real.c_str(), 0640);
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);

    IniFile ini;
    ASSERT_TRUE(ini.load(link));
    ini.setValue("a", "k", "2");
    ASSERT_TRUE(ini.save(link));

    struct stat st {};
    // lstat() looks at the link itself, while the stat() below follows it. A save that renamed a
    // new file over the link's own path would leave a regular file there and the old text in
    // real.ini.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself must stay";
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(readFile(real), "[a]\nk=2\n");
    EXPECT_EQ(test::entryCount(dir.path()), 2u) << "no temporary file left behind";
}

TEST(IniFileSave, FailedWriteLeavesTheOldFileIntact)
{
    // A write that breaks off half-way (a full disk) is made with a file size limit, which
    // holds for root as well.
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    const std::string old = "[Options]\nTTL=7\n";
    writeFile(path, old);
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    // Fifty entries bring the new text to 954 bytes, far over the 64-byte limit set below, so the
    // write has to break off.
    for (int i = 0; i < 50; ++i)
        ini.setValue("Hosts", std::to_string(i), "host-" + std::to_string(i) + ".example");

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, whose default action ends the process. When it is
    // ignored the write fails with an error instead, so this has to come before the limit is set.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Just the soft limit is lowered: an unprivileged process may raise it again up to the hard
    // limit, but could not bring back a lowered hard limit.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked once the old limit is back, since the limit holds for the
    // whole process, including files the test runner writes.
    const bool saved64 = ini.save(path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved64);
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(test::entryCount(dir.path()), 1u) << "the temporary file is removed";
}

TEST(IniFileSave, FailsWhereNoFileCanBe)
{
    TempDir dir;
    writeFile(dir.file("plain"), "x");
    IniFile ini;
    ini.setValue("a", "k", "1");
    EXPECT_FALSE(ini.save(dir.file("plain/TARVELIN.INI")));  // a file where a directory should be
    EXPECT_FALSE(ini.save(dir.file("missing/TARVELIN.INI")));
    std::filesystem::create_directory(dir.file("TARVELIN.INI"));
    EXPECT_FALSE(ini.save(dir.file("TARVELIN.INI")));  // a directory in the file's place
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("TARVELIN.INI")));
}

TEST(IniFileSave, ReadOnlyFileIsNotReplaced)
{
    TempDir dir;
    const std::string path = dir.file("TARVELIN.INI");
    writeFile(path, "[a]\nk=1\n");
    // An empty string means the directory is now read-only; otherwise it gives the reason for
    // skipping. Creating or renaming a file needs write permission on its directory, so that is
    // what is taken away.
    if (const std::string why = test::makeReadOnly(dir.path()); !why.empty())
        GTEST_SKIP() << "cannot make a read-only directory: " << why;
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    ini.setValue("a", "k", "2");
    const bool saved = ini.save(path);
    // Write permission comes back before the checks, so the directory does not stay locked when
    // one of them fails.
    test::makeWritable(dir.path());
    EXPECT_FALSE(saved);
    EXPECT_EQ(readFile(path), "[a]\nk=1\n");
}

}  // namespace
}  // namespace tarvelin
