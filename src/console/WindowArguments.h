// Telling Qt's own window options (-platform NAME, --style=fusion, -reverse, ...) from the
// arguments of the command-line modes, before any application object exists: a report must not
// need a display, and a window option must reach the window as in any Qt program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct ArgumentSplit {
    std::vector<std::string> windowOptions;  // Qt's options, each with its value, as given
    std::vector<std::string> others;         // everything else, in order (the program's name left out)
};

// Qt reads its options with one dash or two, the value as the next argument or, for some,
// after "=". A window option whose value is missing stays a window option (Qt says so).
ArgumentSplit splitArguments(int argc, const char* const* argv);

// The window starts when nothing but Qt's own options is given; anything else (an option of
// the modes, --help, a stray argument) goes to the command line, which explains itself.
bool wantsWindow(const ArgumentSplit& split);

// Whether name (without its dashes) is one of Qt's window options that take a value after a
// blank, as "platform".
bool isWindowOptionWithValue(std::string_view name);

}  // namespace tarvelin
