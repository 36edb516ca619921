// Tarvelin never asks for root and nothing hands it privileges: the built program has no set-id
// bit and no file capabilities, an install grants none, the scripts neither setcap it nor run it
// through sudo, and its sources never change their ids or call for a root helper.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarvelin::test {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TARVELIN_SOURCE_DIR;
const fs::path kBuild = TARVELIN_BINARY_DIR;
const fs::path kExecutable = TARVELIN_EXECUTABLE;

// What may give the program privileges, by kind of file. Each rule is matched against one line
// (comments included in sources: a call commented out is harmless, but so rare that a false
// alarm costs less than a missed one).
struct Rule {
    const char* why;
    std::regex pattern;
};

const std::vector<Rule>& scriptRules()
{
    static const std::vector<Rule> rules = {
        {"file capabilities", std::regex(R"(\bsetcap\b)")},
        {"a set-id bit", std::regex(R"(\bchmod\b.*([ugoa]*\+[rwxX]*s|\b0?[2467][0-7]{3}\b))")},
        {"a root helper", std::regex(R"(\b(pkexec|doas|gksu|gksudo|kdesu|su)\b\s)")},
    };
    return rules;
}

// sudo is allowed only to install packages: the array that holds it, and apt-get through it.
bool scriptLineBreaksSudoRule(const std::string& line)
{
    static const std::regex sudo(R"(\bsudo\b)");
    static const std::regex array(R"(^\s*(local\s+)?sudo=\((sudo)?\)\s*$)");
    static const std::regex aptGet(R"(^\s*("\$\{sudo\[@\]\}"|sudo)\s+apt-get\s)");
    return std::regex_search(line, sudo) && !std::regex_search(line, array) && !std::regex_search(line, aptGet);
}

const std::vector<Rule>& sourceRules()
{
    static const std::vector<Rule> rules = {
        {"a change of ids",
         std::regex(R"(\b(setuid|seteuid|setreuid|setresuid|setgid|setegid|setregid|setresgid|setgroups|setfsuid|setfsgid)\s*\()")},
        {"a change of ids or capabilities through a system call",
         std::regex(R"(\bSYS_(setuid|setgid|setreuid|setregid|setresuid|setresgid|setgroups|setfsuid|setfsgid|capset)\b)")},
        {"a change of capabilities", std::regex(R"(\b(capset|cap_set_proc|cap_set_file|cap_set_flag)\s*\(|PR_CAP_AMBIENT)")},
        {"a root helper", std::regex(R"("[^"]*\b(sudo|pkexec|doas|gksu|gksudo|kdesu|setcap|runuser)\b)")},
    };
    return rules;
}

const std::vector<Rule>& buildRules()
{
    static const std::vector<Rule> rules = {
        {"a set-id install permission", std::regex(R"(\b(SETUID|SETGID)\b)")},
        {"file capabilities", std::regex(R"(\bsetcap\b)")},
        {"a set-id bit", std::regex(R"(\bchmod\b.*([ugoa]*\+[rwxX]*s|\b0?[2467][0-7]{3}\b))")},
    };
    return rules;
}

bool isComment(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t");
    return first != std::string::npos && line[first] == '#';
}

// "file:line: why: text" for every line of file that breaks a rule.
std::vector<std::string> offences(const fs::path& file, const std::vector<Rule>& rules, bool script)
{
    std::vector<std::string> found;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (script && isComment(line))
            continue;
        auto note = [&](const char* why) {
            found.push_back(fs::relative(file, kSource).string() + ":" + std::to_string(number) + ": " + why + ": " + line);
        };
        for (const Rule& rule : rules)
            if (std::regex_search(line, rule.pattern))
                note(rule.why);
        if (script && scriptLineBreaksSudoRule(line))
            note("sudo for something other than installing packages");
    }
    return found;
}

// The files under dir whose names end in one of extensions, leaving out build directories
// (any that holds a CMakeCache.txt) and hidden ones such as .git.
std::vector<fs::path> filesUnder(const fs::path& dir, const std::vector<std::string>& extensions)
{
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            if (name.starts_with(".") || fs::exists(it->path() / "CMakeCache.txt"))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file())
            for (const std::string& ext : extensions)
                if (name.ends_with(ext))
                    files.push_back(it->path());
    }
    return files;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += "\n  " + l;
    return s;
}

// Whether path carries a set-id bit or file capabilities; what it carries is appended to why.
bool grantsPrivilege(const fs::path& path, std::string& why)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    bool grants = false;
    if (st.st_mode & (S_ISUID | S_ISGID)) {
        why += path.string() + ": set-id bit\n";
        grants = true;
    }
    if (::getxattr(path.c_str(), "security.capability", nullptr, 0) >= 0) {
        why += path.string() + ": file capabilities\n";
        grants = true;
    } else if (errno != ENODATA && errno != ENOTSUP) {
        why += path.string() + ": capabilities unreadable: " + std::strerror(errno) + "\n";
        grants = true;
    }
    return grants;
}

TEST(Privilege, BuiltProgramHasNoSetIdBitOrFileCapabilities)
{
    ASSERT_TRUE(fs::is_regular_file(kExecutable)) << kExecutable;
    std::string why;
    EXPECT_FALSE(grantsPrivilege(kExecutable, why)) << why;
}

TEST(Privilege, InstallGrantsNothing)
{
    if (::access(kBuild.c_str(), W_OK) != 0) {
        GTEST_SKIP() << "an install writes its manifest into the build directory, which this user may not write";
    }
    // What an install would put in place, installed into a directory of the test's own.
    std::string prefix = (fs::temp_directory_path() / "tarvelin-install-XXXXXX").string();
    ASSERT_NE(::mkdtemp(prefix.data()), nullptr);
    const std::string command = std::string("\"") + TARVELIN_CMAKE_COMMAND + "\" --install \"" + kBuild.string() +
                                "\" --prefix \"" + prefix + "\" >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string why;
    for (const auto& e : fs::recursive_directory_iterator(prefix))
        grantsPrivilege(e.path(), why);
    fs::remove_all(prefix);
    EXPECT_EQ(why, "");
}

TEST(Privilege, BuildRulesAskForNothing)
{
    std::vector<std::string> found;
    for (const fs::path& file : filesUnder(kSource, {"CMakeLists.txt", ".cmake"})) {
        for (std::string& o : offences(file, buildRules(), true))
            found.push_back(std::move(o));
    }
    EXPECT_TRUE(found.empty()) << joined(found);
}

TEST(Privilege, ScriptsNeitherGrantPrivilegesNorRunTheProgramAsRoot)
{
    std::vector<fs::path> scripts = {kSource / "run.sh", kSource / "test.sh", kSource / "bench/run.sh"};
    for (const fs::path& file : filesUnder(kSource / "scripts", {".sh"}))
        scripts.push_back(file);
    std::vector<std::string> found;
    for (const fs::path& file : scripts) {
        ASSERT_TRUE(fs::exists(file) || file == kSource / "bench/run.sh") << file;
        if (fs::exists(file))
            for (std::string& o : offences(file, scriptRules(), true))
                found.push_back(std::move(o));
    }
    EXPECT_TRUE(found.empty()) << joined(found);
}

TEST(Privilege, ProgramNeverChangesItsIdsOrCallsForRoot)
{
    std::vector<std::string> found;
    for (const fs::path& file : filesUnder(kSource / "src", {".cpp", ".h"}))
        for (std::string& o : offences(file, sourceRules(), false))
            found.push_back(std::move(o));
    EXPECT_TRUE(found.empty()) << joined(found);
}

// The checks above pass on a clean tree whether or not their patterns work; these lines prove
// that each pattern catches what it is for and lets the project's own usage through.
TEST(Privilege, ChecksCatchWhatTheyAreFor)
{
    struct Line {
        const char* text;
        enum { Script, Source, Build } kind;
        bool offends;
    };
    const Line lines[] = {
        {"sudo setcap cap_net_raw+ep build/src/tarvelin", Line::Script, true},
        {"setcap cap_net_raw=ep \"$BUILD_DIR/src/tarvelin\"", Line::Script, true},
        {"chmod u+s build/src/tarvelin", Line::Script, true},
        {"chmod 4755 \"$BUILD_DIR/src/tarvelin\"", Line::Script, true},
        {"chmod g+rws dir", Line::Script, true},
        {"exec sudo \"$BUILD_DIR/src/tarvelin\" \"$@\"", Line::Script, true},
        {"pkexec \"$BUILD_DIR/src/tarvelin\"", Line::Script, true},
        {"su -c tarvelin", Line::Script, true},
        {"chmod 0755 run.sh", Line::Script, false},
        {"chmod +x run.sh", Line::Script, false},
        {"    sudo=(sudo)", Line::Script, false},
        {"    local sudo=()", Line::Script, false},
        {"    \"${sudo[@]}\" apt-get update -qq", Line::Script, false},
        {"# sudo setcap cap_net_raw+ep build/src/tarvelin", Line::Script, false},
        {"    if (setuid(0) != 0)", Line::Source, true},
        {"    ::seteuid(geteuid());", Line::Source, true},
        {"    syscall(SYS_capset, &h, d);", Line::Source, true},
        {"    syscall(SYS_setresuid, 0, 0, 0);", Line::Source, true},
        {"    capset(&h, d);", Line::Source, true},
        {"    execlp(\"pkexec\", \"pkexec\", path, nullptr);", Line::Source, true},
        {"    QProcess::startDetached(\"sudo\", args);", Line::Source, true},
        {"    const uid_t uid = ::getuid();", Line::Source, false},
        {"install(TARGETS tarvelin PERMISSIONS OWNER_EXECUTE SETUID)", Line::Build, true},
        {"install(CODE \"execute_process(COMMAND setcap cap_net_raw+ep ...)\")", Line::Build, true},
        {"install(TARGETS tarvelin RUNTIME DESTINATION bin)", Line::Build, false},
    };
    for (const Line& l : lines) {
        SCOPED_TRACE(l.text);
        const fs::path file = fs::temp_directory_path() / ("tarvelin-privilege-line-" + std::to_string(::getpid()));
        std::ofstream(file) << l.text << "\n";
        const std::vector<Rule>& rules =
            l.kind == Line::Script ? scriptRules() : l.kind == Line::Source ? sourceRules() : buildRules();
        EXPECT_EQ(!offences(file, rules, l.kind != Line::Source).empty(), l.offends);
        fs::remove(file);
    }
}

}  // namespace
}  // namespace tarvelin::test
