// The built program run as a child process of a test: its arguments, an environment without
// any display, its standard output and error, and its exit status. The child shares the test's
// network namespace, so it probes the test network.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tarvelin::test {

struct ProgramRun {
    int exitCode = -1;     // -1 when it did not exit by itself
    int signal = 0;        // the signal that ended it, 0 when none
    std::string out;       // standard output
    std::string err;       // standard error
};

struct ProgramOptions {
    // Called about every 20 ms while the child runs, with its process id.
    std::function<void(pid_t)> whileRunning;
    // Run as this user and group (0: as the test).
    uid_t uid = 0;
    gid_t gid = 0;
    std::chrono::seconds limit{120};  // killed after this, so that a fault cannot hang the test
    // NAME=VALUE entries set for the child over the test's own (a session bus of the test's).
    std::vector<std::string> environment;
};

// Runs executable (a path) with args. The environment is the test's without DISPLAY,
// WAYLAND_DISPLAY and QT_QPA_PLATFORM, with options.environment over it.
ProgramRun runCommand(const std::string& executable, const std::vector<std::string>& args,
                      const ProgramOptions& options = {});
// The built program (TARVELIN_PROGRAM).
inline ProgramRun runProgram(const std::vector<std::string>& args, const ProgramOptions& options = {})
{
    return runCommand(TARVELIN_PROGRAM, args, options);
}
// The path of a command found on PATH; empty when there is none.
std::string findCommand(const std::string& name);

}  // namespace tarvelin::test
