// What the console's modes print besides their results: a progress line on standard error where
// a person watches it, and the program's own one-line messages ("tarvelin: ...").
#pragma once

#include <mutex>
#include <string>

namespace tarvelin {

// "tarvelin: text" on standard error.
void printError(const std::string& text);

// A progress line on standard error, only where a person watches it. The runs' threads update it;
// what goes to standard output meanwhile clears it first, so that the two never mix on a screen.
class Progress final {
public:
    Progress();
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void show(const std::string& text);
    void clear();
    // Text for standard output, with the progress line out of its way.
    void print(const std::string& text);
    // A line of the program's own on standard error ("tarvelin: ..."), with the progress line out
    // of its way.
    void error(const std::string& text);
    // Text for the person at the terminal (standard error when it is one).
    void printOnTerminal(const std::string& text);

private:
    void clearLocked();

    std::mutex m_mutex;
    bool m_shown;
};

}  // namespace tarvelin
