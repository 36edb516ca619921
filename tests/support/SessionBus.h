// A session bus of a test's own: `dbus-daemon --session` started for the test and ended with it,
// so that nothing reaches the desktop of whoever runs the tests.
#pragma once

#include <string>

#include <sys/types.h>

namespace tarvelin::test {

class SessionBus final {
public:
    // Starts the daemon and reads its address; on failure address() is empty and error() says why.
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const std::string& address() const { return m_address; }
    const std::string& error() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_address;
    std::string m_error;
};

}  // namespace tarvelin::test
