// Where a user's files go on a freedesktop system: the home folder and the XDG base folders.
#pragma once

#include <string>

namespace tarvelin {

// $HOME, else the password database's home of this user; empty when neither knows one.
std::string homeDirectory();

// An XDG base folder: the variable's value when it is an absolute path (as the base-directory
// rules want), else fallback below the home folder (".config", ".local/share"); no trailing
// slash. Empty when there is no home folder either.
std::string xdgFolder(const char* variable, const char* fallbackUnderHome);

}  // namespace tarvelin
