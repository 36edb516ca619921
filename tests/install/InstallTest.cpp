// An install into a prefix of the test's own: the program, the desktop entry, the icon sizes, the
// AppStream metainfo, the compressed manual page and the monitor's user unit land where desktops,
// man and systemd look for them, the entry and the metainfo pass their validators, and the
// installed program keeps its settings in the per-user file although its bin/ can be written (as
// ~/.local/bin can). The Debian package's own files stay out of a plain install.
#include "settings/SettingsStore.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = TARVELIN_BINARY_DIR;
const std::string kAppId = TARVELIN_APP_ID;

bool haveCommand(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command line made of the test's own paths; its exit status, -1 when it died.
int run(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (::access(kBuild.c_str(), W_OK) != 0)
            return;  // each test skips
        std::string dir = (fs::temp_directory_path() / "tarvelin-install-XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr)
            return;
        s_root = dir;
        s_installed = run(quoted(TARVELIN_CMAKE_COMMAND) + " --install " + quoted(kBuild) + " --prefix " +
                          quoted(prefix()) + " >" + quoted(s_root / "install.log") + " 2>&1") == 0;
    }
    static void TearDownTestSuite()
    {
        if (!s_root.empty())
            fs::remove_all(s_root);
    }
    void SetUp() override
    {
        if (s_root.empty())
            GTEST_SKIP() << "an install writes its manifest into the build directory, which this user may not write";
        ASSERT_TRUE(s_installed) << "cmake --install failed, see " << s_root / "install.log";
    }
    static fs::path prefix() { return s_root / "prefix"; }
    static fs::path desktopEntry() { return prefix() / "share/applications" / (kAppId + ".desktop"); }
    static fs::path metainfo() { return prefix() / "share/metainfo" / (kAppId + ".metainfo.xml"); }

    static inline fs::path s_root;
    static inline bool s_installed = false;
};

TEST_F(Install, PutsProgramEntryIconsAndMetainfoInPlace)
{
    EXPECT_TRUE(fs::is_regular_file(prefix() / "bin/tarvelin"));
    EXPECT_EQ(::access((prefix() / "bin/tarvelin").c_str(), X_OK), 0);
    EXPECT_TRUE(fs::is_regular_file(desktopEntry()));
    EXPECT_TRUE(fs::is_regular_file(metainfo()));
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share/man/man1/tarvelin.1.gz"));
    const fs::path icons = prefix() / "share/icons/hicolor";
    EXPECT_TRUE(fs::is_regular_file(icons / "scalable/apps" / (kAppId + ".svg")));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const fs::path png = icons / (std::to_string(size) + "x" + std::to_string(size)) / "apps" / (kAppId + ".png");
        const QImage image(QString::fromStdString(png.string()));
        EXPECT_EQ(image.size(), QSize(size, size)) << png;
    }
    // README.Debian, the copyright file and the changelog are the package's.
    EXPECT_FALSE(fs::exists(prefix() / "share/doc/tarvelin"));
    // The unit starts the program of this install, wherever its prefix is.
    std::ifstream unit(prefix() / "lib/systemd/user/tarvelin-monitor@.service");
    const std::string unitText{std::istreambuf_iterator<char>(unit), std::istreambuf_iterator<char>()};
    EXPECT_NE(unitText.find("\nExecStart=" + (prefix() / "bin/tarvelin").string() + " --monitor %I "), std::string::npos)
        << unitText;
    // The installed program knows it is installed; the build's own does not.
    EXPECT_TRUE(tarvelin::isInstalledProgram((prefix() / "bin").string()));
    EXPECT_FALSE(tarvelin::isInstalledProgram(TARVELIN_EXECUTABLE_DIR));
}

TEST_F(Install, DesktopEntryPassesItsValidator)
{
    if (!haveCommand("desktop-file-validate"))
        GTEST_SKIP() << "desktop-file-validate is missing (Debian package desktop-file-utils)";
    EXPECT_EQ(run("desktop-file-validate " + quoted(desktopEntry())), 0);
}

TEST_F(Install, MetainfoPassesItsValidator)
{
    if (!haveCommand("appstreamcli"))
        GTEST_SKIP() << "appstreamcli is missing (Debian package appstream)";
    // --no-net: the test never leaves the machine (the home page is not fetched).
    EXPECT_EQ(run("appstreamcli validate --no-net " + quoted(metainfo())), 0);
}

TEST_F(Install, InstalledProgramKeepsItsSettingsInThePerUserFile)
{
    const fs::path home = s_root / "home";
    const fs::path config = s_root / "config";
    fs::create_directories(home);
    // The program starts offscreen, the preloaded helper closes its window as soon as it shows,
    // and the close saves the settings. The time limit only keeps a fault from hanging the test.
    const std::string command = "cd " + quoted(home) + " && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen HOME=" +
                                quoted(home) + " XDG_CONFIG_HOME=" + quoted(config) + " LD_PRELOAD=" +
                                quoted(TARVELIN_CLOSE_HELPER) +
                                " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 timeout 120 " +
                                quoted(prefix() / "bin/tarvelin") + " >" + quoted(s_root / "run.log") + " 2>&1";
    ASSERT_EQ(run(command), 0) << "see " << s_root / "run.log";
    EXPECT_TRUE(fs::is_regular_file(config / "tarvelin/TARVELIN.INI"));
    EXPECT_FALSE(fs::exists(prefix() / "bin/TARVELIN.INI")) << "bin/ is the install's, not the settings'";
}

}  // namespace
