// The Debian package: cpack makes it from the build into a folder of the test's own, lintian
// finds no error or warning in it, and what it holds is checked file by file after `dpkg-deb
// -x`: the control fields, every path with its owner and mode, a stripped and hardened program
// that runs, the desktop entry, icons, metainfo, manual page, user unit, copyright file and
// changelog; nothing setuid and no maintainer script. Finally dpkg installs it into a scratch
// root and purges it again, leaving no file behind.
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The build passes these in as macros. Some tests join kAppId into a path while expectedFiles()
// spells the id out in full, so a changed id has to be changed there too.
const fs::path kBuild = TARVELIN_BINARY_DIR;
const std::string kAppId = TARVELIN_APP_ID;
const std::string kVersion = TARVELIN_VERSION;

bool haveCommand(const std::string& name)
{
    // "command -v" is the shell's own lookup. The name goes in unquoted, so it must be a plain
    // word.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes keep spaces and "$" in a path from the shell; the path itself must hold no single
// quote.
std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

struct Output {
    int status = -1;  // the exit status, -1 when the command died or could not start
    std::string text;  // standard output and standard error together
};

// Runs a command line made of the test's own paths and collects what it prints.
Output capture(const std::string& command)
{
    Output out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return out;
    std::array<char, 4096> chunk{};
    size_t n = 0;
    // The pipe is read to its end before pclose(): a child that prints more than the pipe holds
    // would otherwise block while pclose() waits for it.
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.text.append(chunk.data(), n);
    const int status = ::pclose(pipe);
    // pclose() gives a wait status, not an exit code. popen() starts a shell, so a command that is
    // not found comes back as the shell's 127 and not as -1.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    // A file that cannot be opened gives an empty string and no error, so a missing file shows up
    // as a text not found in the caller's check.
    s << in.rdbuf();
    return s.str();
}

// Text without a line end comes back whole, because find() then gives npos: "amd64\n" and "amd64"
// both give "amd64".
std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The files of the package, each with its mode.
struct Entry {
    // Relative, with no leading slash: the tests join it to the unpacked tree or the scratch root
    // with "/", and an absolute right-hand side would replace that folder. The checks on dpkg's
    // list add the slash themselves.
    const char* path;
    // All of the bits under 07777, so an unwanted setuid, setgid or sticky bit counts as a wrong
    // mode too.
    unsigned mode;
};
const std::vector<Entry>& expectedFiles()
{
    // Built at the first call and shared by the tests after it: nine entries here and eight icon
    // sizes, 17 files. A file added to the install has to be added here, or the comparison with
    // the unpacked tree fails.
    static const std::vector<Entry> files = [] {
        std::vector<Entry> f = {
            {"usr/bin/tarvelin", 0755},
            {"usr/lib/systemd/user/tarvelin-monitor@.service", 0644},
            {"usr/share/applications/example.myrefall.tarvelin.desktop", 0644},
            {"usr/share/doc/tarvelin/README.Debian", 0644},
            {"usr/share/doc/tarvelin/changelog.gz", 0644},
            {"usr/share/doc/tarvelin/copyright", 0644},
            {"usr/share/icons/hicolor/scalable/apps/example.myrefall.tarvelin.svg", 0644},
            {"usr/share/man/man1/tarvelin.1.gz", 0644},
            {"usr/share/metainfo/example.myrefall.tarvelin.metainfo.xml", 0644},
        };
        static const std::array<const char*, 8> pngs = {
            "usr/share/icons/hicolor/16x16/apps/example.myrefall.tarvelin.png",
            "usr/share/icons/hicolor/22x22/apps/example.myrefall.tarvelin.png",
            "usr/share/icons/hicolor/24x24/apps/example.myrefall.tarvelin.png",
            "usr/share/icons/hicolor/32x32/apps/example.myrefall.tarvelin.png",
            "usr/share/icons/hicolor/48x48/apps/example.myrefall.tarvelin.png",
            "usr/share/icons/hicolor/64x64/apps/example.myrefall.tarvelin.png",
            "usr/share/icons/hicolor/128x128/apps/example.myrefall.tarvelin.png",
            "usr/share/icons/hicolor/256x256/apps/example.myrefall.tarvelin.png",
        };
        for (const char* png : pngs)
            f.push_back({png, 0644});
        return f;
    }();
    return files;
}

// Packing and unpacking run once for the whole suite, and the tests share the result through the
// static members. Tests that need files of their own put them beside tree() in s_root, never into
// it, because one test compares tree() with the exact list of files.
class Package : public ::testing::Test {
protected:
    // Nothing is asserted here. Each problem is left in the static members, and SetUp() turns it
    // into a skip (a tool or permission is missing) or a failure (packing or unpacking went wrong)
    // for each test.
    static void SetUpTestSuite()
    {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "gzip"}) {
            if (!haveCommand(tool)) {
                s_whyNot = std::string(tool) + " is missing (Debian packages dpkg-dev, gzip)";
                return;
            }
        }
        if (::access(kBuild.c_str(), W_OK) != 0) {
            s_whyNot = "cpack's install writes into the build directory, which this user may not write";
            return;
        }
        std::string dir = (fs::temp_directory_path() / "tarvelin-package-XXXXXX").string();
        // mkdtemp() writes the real name over the six X's, hence the writable dir.data(). s_root
        // is set only once the folder exists, and TearDownTestSuite() takes a non-empty s_root as
        // the sign that there is something to remove.
        if (::mkdtemp(dir.data()) == nullptr) {
            s_whyNot = "no scratch folder";
            return;
        }
        s_root = dir;
        // -G picks the Debian generator whatever the configuration lists, and -B sends the result
        // to the scratch folder. The output is kept so that SetUp() can show it, since the folder
        // is gone after the run.
        s_cpack = capture(quoted(TARVELIN_CPACK_COMMAND) + " -G DEB --config " + quoted(kBuild / "CPackConfig.cmake") +
                          " -B " + quoted(s_root / "out"));
        const Output arch = capture("dpkg --print-architecture");
        // dpkg ends its answer with a line end, which must not get into the file name below:
        // version 1.2.3 on amd64 gives tarvelin_1.2.3_amd64.deb.
        s_arch = firstLine(arch.text);
        s_deb = s_root / "out" / ("tarvelin_" + kVersion + "_" + s_arch + ".deb");
        // s_extracted stays false here, but SetUp() checks cpack's status and the file first, so
        // the message names the real cause.
        if (s_cpack.status != 0 || !fs::is_regular_file(s_deb))
            return;
        // -x unpacks the files and -e the control files, each into a folder of its own, so the
        // control files do not turn up in the list of installed paths.
        s_extracted = capture("dpkg-deb -x " + quoted(s_deb) + " " + quoted(tree())).status == 0 &&
                      capture("dpkg-deb -e " + quoted(s_deb) + " " + quoted(control())).status == 0;
    }
    static void TearDownTestSuite()
    {
        if (!s_root.empty())
            fs::remove_all(s_root);
    }
    void SetUp() override
    {
        // The skip has to come first: with a reason set, cpack never ran and its status is still
        // -1. The assertions then follow the order of the steps, and a fatal failure here keeps
        // the test body from running.
        if (!s_whyNot.empty())
            GTEST_SKIP() << s_whyNot;
        ASSERT_EQ(s_cpack.status, 0) << "cpack failed:\n" << s_cpack.text;
        ASSERT_TRUE(fs::is_regular_file(s_deb)) << "cpack did not write " << s_deb << ":\n" << s_cpack.text;
        ASSERT_TRUE(s_extracted) << "dpkg-deb could not unpack " << s_deb;
    }
    static fs::path tree() { return s_root / "tree"; }
    static fs::path control() { return s_root / "control"; }
    static fs::path at(const std::string& path) { return tree() / path; }
    static std::string field(const std::string& name)
    {
        // Asked for a single field, dpkg-deb prints the value without its name. Only line ends at
        // the very end go, so a description of several lines keeps its inner breaks and their
        // leading spaces.
        std::string value = capture("dpkg-deb -f " + quoted(s_deb) + " " + name).text;
        while (!value.empty() && value.back() == '\n')
            value.pop_back();
        return value;
    }

    // Empty as long as the suite can run; otherwise the reason each test gives for its skip.
    static inline std::string s_whyNot;
    static inline fs::path s_root;
    static inline Output s_cpack;
    static inline std::string s_arch;
    static inline fs::path s_deb;
    static inline bool s_extracted = false;
};

TEST_F(Package, ControlFieldsDescribeThePackage)
{
    EXPECT_EQ(field("Package"), "tarvelin");
    EXPECT_EQ(field("Version"), kVersion);
    EXPECT_EQ(field("Architecture"), s_arch);
    EXPECT_EQ(field("Section"), "net");
    EXPECT_EQ(field("Priority"), "optional");
    EXPECT_EQ(field("Maintainer"), "Tarvelin Developers <tarvelin@myrefall.example>");
    EXPECT_EQ(field("Homepage"), "https://www.myrefall.example/");
    // Computed from the program's libraries, plus the platform plug-ins the window needs.
    const std::string depends = field("Depends");
    // The " (>=" asks for a lower version bound and for the exact package name before it. Qt loads
    // its platform plug-ins at run time, so a look at the linked libraries does not find
    // qt6-qpa-plugins; it is checked by name alone.
    for (const char* package : {"libc6 (>=", "libstdc++6 (>=", "libqt6core6 (>=", "libqt6gui6 (>=", "libqt6widgets6 (>=",
                                "qt6-qpa-plugins"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " missing from: " << depends;
    // A synopsis and a long description of more than one paragraph.
    const std::string description = field("Description");
    EXPECT_EQ(firstLine(description), "network diagnostics for players of the game Myrefall");
    // In a control file the lines after the synopsis start with a space, and a lone dot stands for
    // an empty line, so "\n .\n" shows a break between two paragraphs.
    EXPECT_NE(description.find("\n Tarvelin tells a player"), std::string::npos) << description;
    EXPECT_NE(description.find("\n .\n"), std::string::npos) << description;
}

TEST_F(Package, LintianFindsNoErrorOrWarning)
{
    if (!haveCommand("lintian"))
        GTEST_SKIP() << "lintian is missing (Debian package lintian)";
    // --fail-on ties the exit status to errors and warnings. Informational tags are printed as
    // well but leave the status at 0.
    const Output lintian = capture("lintian --fail-on error,warning --info --display-info " + quoted(s_deb));
    EXPECT_EQ(lintian.status, 0) << lintian.text;
    // The informational tags that remain, for the log.
    std::cout << "lintian:\n" << lintian.text;
}

TEST_F(Package, HoldsEveryPathOwnedByRootWithItsMode)
{
    std::set<std::string> expected;
    for (const Entry& e : expectedFiles()) {
        expected.insert(e.path);
        const fs::path p = at(e.path);
        struct stat st {};
        // lstat() does not follow links, so a symbolic link in place of a file fails the S_ISREG
        // check. A missing file ends the test, as there would be no mode to compare.
        ASSERT_EQ(::lstat(p.c_str(), &st), 0) << e.path << " is missing";
        EXPECT_TRUE(S_ISREG(st.st_mode)) << e.path;
        // The mask takes the file type off: a program with st_mode 0100755 compares as 0755.
        EXPECT_EQ(st.st_mode & 07777, e.mode) << e.path;
    }
    // Nothing else: no file outside these, in particular nothing under /usr/local.
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(tree())) {
        if (!entry.is_directory())
            found.insert(fs::relative(entry.path(), tree()).string());
    }
    // Comparing whole sets reports an extra file as well as a missing one.
    EXPECT_EQ(found, expected);
    // The archive itself: every member root's, directories 0755.
    const Output list = capture("dpkg-deb -c " + quoted(s_deb));
    ASSERT_EQ(list.status, 0) << list.text;
    // Owners are read from the archive's list because files unpacked by an ordinary user belong to
    // that user. Each line begins with mode and owner, as in "drwxr-xr-x root/root", and only
    // these two words are read.
    std::istringstream lines(list.text);
    std::string line;
    int members = 0;
    while (std::getline(lines, line)) {
        ++members;
        std::istringstream words(line);
        std::string mode;
        std::string owner;
        words >> mode >> owner;
        EXPECT_EQ(owner, "root/root") << line;
        if (!mode.empty() && mode.front() == 'd') {
            EXPECT_EQ(mode, "drwxr-xr-x") << line;
        }
    }
    // The archive lists its folders too, so there must be more members than the 17 files. This
    // also catches an empty list, for which the loop would check nothing.
    EXPECT_GT(members, static_cast<int>(expected.size()));
}

TEST_F(Package, NothingIsSetuidOrCarriesCapabilitiesOrRunsAScript)
{
    for (const auto& entry : fs::recursive_directory_iterator(tree())) {
        struct stat st {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & (S_ISUID | S_ISGID), 0u) << entry.path();
        EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << entry.path();
        if (S_ISREG(st.st_mode)) {
            // A size of 0 only asks for the attribute's length; a negative answer means there is
            // no such attribute to read.
            EXPECT_LT(::getxattr(entry.path().c_str(), "security.capability", nullptr, 0), 0) << entry.path();
        }
    }
    const Output list = capture("dpkg-deb -c " + quoted(s_deb));
    std::istringstream lines(list.text);
    std::string line;
    // The list shows setuid and setgid as "s", or "S" without the execute bit, as in "-rwsr-xr-x".
    // Only the ten characters of the mode are searched, since a path such as ./usr has an "s" of
    // its own.
    while (std::getline(lines, line))
        EXPECT_EQ(line.substr(0, 10).find_first_of("sS"), std::string::npos) << line;
    // Capabilities could only come from a maintainer script (dpkg unpacks no extended
    // attributes): the package has none, only its control file and checksums.
    std::set<std::string> members;
    for (const auto& entry : fs::directory_iterator(control()))
        members.insert(entry.path().filename().string());
    // Exact equality, so a postinst or any other extra control file fails the test.
    EXPECT_EQ(members, (std::set<std::string>{"control", "md5sums"}));
    // The checksums cover every file.
    const std::string md5sums = readFile(control() / "md5sums");
    // A line of md5sums is the sum, two spaces and the path without a leading slash. The line end
    // keeps a path from matching as the mere beginning of a longer one.
    for (const Entry& e : expectedFiles())
        EXPECT_NE(md5sums.find(std::string("  ") + e.path + "\n"), std::string::npos) << e.path;
}

TEST_F(Package, ProgramIsStrippedHardenedAndRuns)
{
    if (!haveCommand("readelf"))
        GTEST_SKIP() << "readelf is missing (Debian package binutils)";
    const fs::path program = at("usr/bin/tarvelin");
    const Output sections = capture("readelf --wide --section-headers " + quoted(program));
    EXPECT_EQ(sections.text.find(".symtab"), std::string::npos) << "not stripped";
    EXPECT_EQ(sections.text.find(".debug_"), std::string::npos) << "debug information left";
    const Output dynamic = capture("readelf --wide --dynamic --program-headers " + quoted(program));
    // The two belong together: only when all relocations are resolved at start can the whole table
    // of function addresses be made read-only afterwards.
    EXPECT_NE(dynamic.text.find("GNU_RELRO"), std::string::npos) << "no read-only relocations";
    EXPECT_NE(dynamic.text.find("BIND_NOW"), std::string::npos) << "relocations not resolved at start";
    EXPECT_NE(dynamic.text.find("PIE"), std::string::npos) << "not a position-independent executable";
    // Both names are needed, because "RUNPATH" does not contain "RPATH".
    EXPECT_EQ(dynamic.text.find("RPATH"), std::string::npos) << "an embedded library path";
    EXPECT_EQ(dynamic.text.find("RUNPATH"), std::string::npos) << "an embedded library path";
    const Output symbols = capture("readelf --wide --dyn-syms " + quoted(program));
    EXPECT_NE(symbols.text.find("__stack_chk_fail"), std::string::npos) << "no stack protector";
    // Fortified calls are imported under names such as __memcpy_chk@GLIBC. The "@" keeps
    // __stack_chk_fail, checked above, from counting as one.
    EXPECT_NE(symbols.text.find("_chk@"), std::string::npos) << "no fortified libc calls";
    // The packed program runs against the system's libraries, without a display.
    const Output version = capture("env -u DISPLAY -u WAYLAND_DISPLAY " + quoted(program) + " --version");
    // With BIND_NOW the loader resolves the program's symbols before main(), so even this short
    // run shows that the system's libraries supply them.
    EXPECT_EQ(version.status, 0) << version.text;
    EXPECT_NE(version.text.find(kVersion), std::string::npos) << version.text;
}

TEST_F(Package, DesktopEntryIconsAndMetainfoPassTheirChecks)
{
    if (!haveCommand("desktop-file-validate") || !haveCommand("appstreamcli"))
        GTEST_SKIP() << "desktop-file-validate or appstreamcli is missing (Debian packages desktop-file-utils, appstream)";
    const fs::path entry = at("usr/share/applications/" + kAppId + ".desktop");
    const Output desktop = capture("desktop-file-validate " + quoted(entry));
    EXPECT_EQ(desktop.status, 0) << desktop.text;
    // The validator can print hints and still exit with 0, so the output is checked apart from the
    // status.
    EXPECT_EQ(desktop.text, "") << "hints or warnings";
    const std::string entryText = readFile(entry);
    // The line ends on both sides ask for the whole line, so a path before the name or an argument
    // after it would fail.
    EXPECT_NE(entryText.find("\nExec=tarvelin\n"), std::string::npos) << "the program by its name on PATH";
    EXPECT_NE(entryText.find("\nIcon=" + kAppId + "\n"), std::string::npos);
    // --no-net: the test never leaves the machine (the home page is not fetched).
    const Output metainfo =
        capture("appstreamcli validate --no-net " + quoted(at("usr/share/metainfo/" + kAppId + ".metainfo.xml")));
    EXPECT_EQ(metainfo.status, 0) << metainfo.text;
    EXPECT_NE(readFile(at("usr/share/metainfo/" + kAppId + ".metainfo.xml")).find("version=\"" + kVersion + "\""),
              std::string::npos);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        const fs::path png = at("usr/share/icons/hicolor/" + dir + "/apps/" + kAppId + ".png");
        const QImage image(QString::fromStdString(png.string()));
        // An image that is missing or cannot be decoded is a null QImage of size 0x0, so this one
        // check also covers those cases.
        EXPECT_EQ(image.size(), QSize(size, size)) << png;
    }
    EXPECT_NE(readFile(at("usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg")).find("<svg"), std::string::npos);
}

// A gzip file as Debian wants it: best compression, no name and no time in the header (so that
// the same input gives the same package), and readable.
void expectDebianGzip(const fs::path& file, std::string& text)
{
    const std::string raw = readFile(file);
    // A gzip header is ten bytes long, so the indices below are in range. The text goes out
    // through a parameter because ASSERT_* needs a function returning void; after a failure the
    // caller goes on with an empty text, and its next check fails too.
    ASSERT_GE(raw.size(), 10u) << file;
    EXPECT_EQ(static_cast<unsigned char>(raw[0]), 0x1f) << file;
    EXPECT_EQ(static_cast<unsigned char>(raw[1]), 0x8b) << file;
    EXPECT_EQ(raw[3] & 0x08, 0) << file << ": has the original name";
    EXPECT_EQ(raw.substr(4, 4), std::string(4, '\0')) << file << ": has a time stamp";
    EXPECT_EQ(static_cast<unsigned char>(raw[8]), 2) << file << ": not compressed with -9";
    const Output plain = capture("gzip -dc " + quoted(file));
    ASSERT_EQ(plain.status, 0) << plain.text;
    text = plain.text;
}

TEST_F(Package, ManualPageAndChangelogAreCompressedAndReadable)
{
    std::string page;
    expectDebianGzip(at("usr/share/man/man1/tarvelin.1.gz"), page);
    // rfind() with position 0 looks only at the start of the text, so this means "begins with".
    EXPECT_EQ(page.rfind(".TH TARVELIN 1 ", 0), 0u) << firstLine(page);
    // Without man only this part is left out, not the whole test, so that the changelog below is
    // still checked.
    if (haveCommand("man")) {
        // What man itself makes of it: formatted without a warning, with its sections.
        const Output shown = capture("MANWIDTH=80 man --warnings -E UTF-8 -l " +
                                     quoted(at("usr/share/man/man1/tarvelin.1.gz")) + " 2>&1 >/dev/null");
        EXPECT_EQ(shown.status, 0) << shown.text;
        EXPECT_EQ(shown.text, "") << "groff's warnings";
    }
    std::string changelog;
    expectDebianGzip(at("usr/share/doc/tarvelin/changelog.gz"), changelog);
    EXPECT_EQ(changelog.rfind("tarvelin (" + kVersion + ") ", 0), 0u) << "the newest entry is not this version's: "
                                                                      << firstLine(changelog);
    if (haveCommand("dpkg-parsechangelog")) {
        const fs::path plain = s_root / "changelog";
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // dpkg-parsechangelog opens the file.
        std::ofstream(plain) << changelog;
        const Output parsed = capture("dpkg-parsechangelog --show-field Version -l " + quoted(plain));
        EXPECT_EQ(parsed.status, 0) << parsed.text;
        EXPECT_EQ(parsed.text, kVersion + "\n");
    }
}

TEST_F(Package, CopyrightIsMachineReadable)
{
    const std::string copyright = readFile(at("usr/share/doc/tarvelin/copyright"));
    EXPECT_EQ(firstLine(copyright), "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    EXPECT_NE(copyright.find("\nFiles: *\n"), std::string::npos);
    // Every licence a Files paragraph names has its text in a paragraph of its own.
    std::istringstream lines(copyright);
    std::string line;
    std::set<std::string> named;
    std::set<std::string> given;
    // Two flags follow the paragraphs, which empty lines separate: whether a "Files:" line was
    // seen in this one, and whether the next line is its first.
    bool inFiles = false;
    bool paragraphStart = true;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            paragraphStart = true;
            inFiles = false;
            continue;
        }
        if (line.rfind("Files:", 0) == 0)
            inFiles = true;
        if (line.rfind("License: ", 0) == 0) {
            // A "License:" line that opens a paragraph gives a licence's text; one further down
            // names the licence of some files. "Files: *" followed by "License: X" puts X into
            // named, and a later paragraph starting with "License: X" puts it into given.
            const std::string name = line.substr(9);
            (paragraphStart ? given : named).insert(name);
            // A licence line inside a paragraph is accepted only after a "Files:" line, so one in
            // the header paragraph fails.
            EXPECT_TRUE(paragraphStart || inFiles) << line;
        }
        paragraphStart = false;
    }
    // Two empty sets would be equal, so the comparison below needs this check first.
    EXPECT_FALSE(named.empty());
    // Equal both ways: no licence without its text, and no text for a licence that no files use.
    EXPECT_EQ(named, given);
}

TEST_F(Package, UserUnitStartsTheMonitorOfItsInstance)
{
    const fs::path unit = at("usr/lib/systemd/user/tarvelin-monitor@.service");
    const std::string text = readFile(unit);
    // systemd puts the unescaped instance name in place of %I. A variable written as a word of its
    // own is split at spaces, and an empty or unset one adds no argument.
    EXPECT_NE(text.find("\nExecStart=/usr/bin/tarvelin --monitor %I $TARVELIN_MONITOR_OPTIONS\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nRestart=on-failure\n"), std::string::npos);
    EXPECT_NE(text.find("\nNoNewPrivileges=yes\n"), std::string::npos);
    // The echoes need datagram sockets of both families.
    EXPECT_NE(text.find("\nRestrictAddressFamilies=AF_INET AF_INET6 "), std::string::npos);
    if (!haveCommand("systemd-analyze"))
        GTEST_SKIP() << "systemd-analyze is missing (Debian package systemd)";
    // systemd checks an instance; the unit's program must exist where it says, so the check runs
    // on a copy of the unit whose ExecStart names the unpacked program.
    const fs::path dir = s_root / "units";
    fs::create_directories(dir);
    std::string copy = text;
    const std::string from = "ExecStart=/usr/bin/tarvelin";
    // Only the program's path is replaced; the arguments after it stay as they were, so they are
    // checked too.
    copy.replace(copy.find(from), from.size(), "ExecStart=" + at("usr/bin/tarvelin").string());
    std::ofstream(dir / "tarvelin-monitor@.service") << copy;
    // The instance is a link to the template under a name with the part after "@" filled in, here
    // game.example.net. The target is relative and so is found in the same folder.
    fs::create_symlink("tarvelin-monitor@.service", dir / "tarvelin-monitor@game.example.net.service");
    // A user manager's checks want a runtime folder, which a test run may not have.
    const fs::path runtime = s_root / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    const Output verify = capture("SYSTEMD_LOG_COLOR=0 XDG_RUNTIME_DIR=" + quoted(runtime) +
                                  " systemd-analyze --user --man=no verify " +
                                  quoted(dir / "tarvelin-monitor@game.example.net.service"));
    EXPECT_EQ(verify.status, 0) << verify.text;
    // verify can print complaints about a unit and still exit with 0, so the output has to be
    // empty as well.
    EXPECT_EQ(verify.text, "") << "systemd's complaints";
}

TEST_F(Package, DpkgInstallsIntoAScratchRootAndPurgesEveryFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "dpkg installs into a root of its own only as root";
    // A root with an empty package database: the dependencies are not there, which only this
    // install is allowed to ignore.
    const fs::path root = s_root / "root";
    fs::create_directories(root / "var/lib/dpkg/info");
    fs::create_directories(root / "var/lib/dpkg/updates");
    // The temporary streams only create the files: an empty status file is a database with no
    // package installed.
    std::ofstream(root / "var/lib/dpkg/status");
    std::ofstream(root / "var/lib/dpkg/available");
    // Every dpkg call below starts with this, so all of them work on the same scratch database.
    // --root moves the installed files and the database under that folder, and the log goes to
    // /dev/null.
    const std::string dpkg = "dpkg --root=" + quoted(root) + " --log=/dev/null --force-depends --force-script-chrootless ";
    const Output install = capture(dpkg + "--install " + quoted(s_deb));
    ASSERT_EQ(install.status, 0) << install.text;
    for (const Entry& e : expectedFiles())
        EXPECT_TRUE(fs::is_regular_file(root / e.path)) << e.path;
    const Output listed = capture(dpkg + "--listfiles tarvelin");
    EXPECT_EQ(listed.status, 0) << listed.text;
    // dpkg lists absolute paths, hence the slash put before the entry's relative one.
    for (const Entry& e : expectedFiles())
        EXPECT_NE(listed.text.find("/" + std::string(e.path) + "\n"), std::string::npos) << e.path;
    const Output status = capture(dpkg + "--status tarvelin");
    EXPECT_NE(status.text.find("Status: install ok installed"), std::string::npos) << status.text;

    const Output purge = capture(dpkg + "--purge tarvelin");
    ASSERT_EQ(purge.status, 0) << purge.text;
    // Only dpkg's own database is left: no file, no folder of the package.
    std::vector<std::string> left;
    // Outside var anything counts as left over, even an empty folder such as usr/share. Inside var
    // only names with "tarvelin" count: var/lib/dpkg/status may stay,
    // var/lib/dpkg/info/tarvelin.list may not.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        if (rel.rfind("var", 0) != 0)
            left.push_back(rel);
        else if (rel.find("tarvelin") != std::string::npos)
            left.push_back(rel);
    }
    EXPECT_TRUE(left.empty()) << "left behind: " << ::testing::PrintToString(left);
}

}  // namespace
