// The user's home and XDG base folders.
#include "shared/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace tarvelin {

std::string homeDirectory()
{
    // A HOME that is set but empty counts as unset.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buf(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    // A user without an entry also gives 0, but with found null, so both are checked. pw_dir
    // points into buf; the returned string copies it before buf goes.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return {};
}

std::string xdgFolder(const char* variable, const char* fallbackUnderHome)
{
    std::string folder;
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        folder = value;
    else if (std::string home = homeDirectory(); !home.empty())
        folder = home + "/" + fallbackUnderHome;
    // "/data//" becomes "/data"; the size test keeps a lone "/" and ends the loop for an empty
    // folder.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

}  // namespace tarvelin
