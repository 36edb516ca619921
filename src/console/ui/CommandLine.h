// The command line: the report modes (--report, --link-test), which run without a window and
// without a display, and --help and --version. With nothing but Qt's own window options the
// window starts.
#pragma once

namespace tarvelin {

// Whether the arguments are for the command line rather than the window: anything that is not
// one of Qt's window options (-platform NAME, --style=fusion, ...), a stray argument included, so
// that it is explained on the console instead of being ignored by a window.
bool wantsCommandLineMode(int argc, char** argv);

// Parses the arguments and runs the mode they ask for, with a QCoreApplication (no widget, no
// display); returns the process's exit code (see RouteReport.h).
int runCommandLineMode(int argc, char** argv);

}  // namespace tarvelin
