// Qt's window options, as QGuiApplication and QApplication take them.
#include "console/WindowArguments.h"

#include <array>

namespace tarvelin {

namespace {

// Options followed by a value (the X11 ones, -display, -geometry, -title, -icon and -name, too:
// a desktop may start the program with them).
constexpr std::array<std::string_view, 15> kWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "geometry", "qwindowtitle",       "title",         "qwindowicon", "icon",
    "session",  "display",            "name",          "style",   "stylesheet",
};
// Options without a value.
constexpr std::array<std::string_view, 6> kFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
// Options whose value follows "=" in the same argument.
constexpr std::array<std::string_view, 3> kWithEquals = {"style=", "stylesheet=", "qmljsdebugger="};

template <size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (const std::string_view n : names)
        if (n == name)
            return true;
    return false;
}

}  // namespace

ArgumentSplit splitArguments(int argc, const char* const* argv)
{
    ArgumentSplit split;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::string_view name;
        if (arg.size() > 2 && arg.substr(0, 2) == "--")
            name = arg.substr(2);
        else if (arg.size() > 1 && arg[0] == '-' && arg[1] != '-')
            name = arg.substr(1);
        bool window = false;
        if (!name.empty()) {
            if (among(kWithValue, name)) {
                split.windowOptions.emplace_back(arg);
                if (i + 1 < argc)
                    split.windowOptions.emplace_back(argv[++i]);
                continue;
            }
            window = among(kFlags, name);
            for (const std::string_view prefix : kWithEquals)
                window = window || name.substr(0, prefix.size()) == prefix;
        }
        (window ? split.windowOptions : split.others).emplace_back(arg);
    }
    return split;
}

bool wantsWindow(const ArgumentSplit& split) { return split.others.empty(); }

bool isWindowOptionWithValue(std::string_view name) { return among(kWithValue, name); }

}  // namespace tarvelin
