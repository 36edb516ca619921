// The console's progress line and messages.
#include "console/TerminalOutput.h"

#include <unistd.h>

#include <iostream>

namespace tarvelin {

void printError(const std::string& text) { std::cerr << "tarvelin: " << text << std::endl; }

// The terminal test runs once, so with standard error sent to a file neither progress text nor
// control codes reach it.
Progress::Progress() : m_shown(::isatty(STDERR_FILENO) == 1) {}

void Progress::show(const std::string& text)
{
    const std::lock_guard lock(m_mutex);
    // The erase follows the text to wipe what a longer line left behind it.
    if (m_shown)
        std::cerr << '\r' << text << "\x1b[K" << std::flush;
}

void Progress::clear()
{
    const std::lock_guard lock(m_mutex);
    clearLocked();
}

void Progress::print(const std::string& text)
{
    const std::lock_guard lock(m_mutex);
    clearLocked();
    std::cout << text << std::flush;
}

void Progress::error(const std::string& text)
{
    const std::lock_guard lock(m_mutex);
    clearLocked();
    std::cerr << "tarvelin: " << text << std::endl;
}

void Progress::printOnTerminal(const std::string& text)
{
    const std::lock_guard lock(m_mutex);
    clearLocked();
    if (m_shown)
        std::cerr << text << std::flush;
}

// The caller holds m_mutex, which cannot be locked twice by one thread; clearing and writing thus
// stay one step.
void Progress::clearLocked()
{
    if (m_shown)
        std::cerr << "\r\x1b[K" << std::flush;
}

}  // namespace tarvelin
