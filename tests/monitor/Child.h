// Peer programs for the metrics tests: promtool run to its end with text on its standard input,
// and Prometheus kept running in the background until the test is done with it. Both share the
// test's network namespace.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace tarvelin::test {

struct CommandResult {
    int exitCode = -1;   // -1: it did not exit by itself within the limit (killed)
    std::string output;  // standard output and standard error, interleaved
};

// Runs args[0] (a path) with input on its standard input.
CommandResult runCommand(const std::vector<std::string>& args, const std::string& input = {},
                         std::chrono::seconds limit = std::chrono::seconds(30));

// A program running in the background, its output going to a file; ended (SIGTERM, SIGKILL
// after a few seconds) and waited for when the object goes.
class BackgroundProcess final {
public:
    BackgroundProcess(const std::vector<std::string>& args, const std::string& logPath);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    bool started() const { return m_pid > 0; }
    bool running();  // false once it has exited

private:
    pid_t m_pid = -1;
    bool m_exited = false;
};

// A folder of its own under /tmp, removed with everything in it when the object goes.
class TemporaryFolder final {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);

}  // namespace tarvelin::test
