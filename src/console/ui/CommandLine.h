// The command line: the report modes (--report, --link-test), which run without a window and
// without a display, and --help and --version. Without such options the window starts.
#pragma once

namespace tarvelin {

// Whether the arguments are for the command-line modes: any argument that begins with "--",
// and -h, -v and -?. Qt's own window options (-platform, -style, ...) keep a single dash.
bool wantsCommandLineMode(int argc, char** argv);

// Parses the arguments and runs the mode they ask for, with a QCoreApplication (no widget, no
// display); returns the process's exit code (see RouteReport.h).
int runCommandLineMode(int argc, char** argv);

}  // namespace tarvelin
