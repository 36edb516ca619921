// The test network's resolv.conf rewritten for one test (a longer time-out, say), and put back
// afterwards. Only the lab's own file is touched: it is a bind mount inside the test's namespace.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace tarvelin::test {

class ResolverConf final {
public:
    explicit ResolverConf(const std::string& content)
    {
        std::ifstream in(kPath);
        std::ostringstream old;
        old << in.rdbuf();
        m_old = old.str();
        write(content);
    }
    ~ResolverConf() { write(m_old); }
    ResolverConf(const ResolverConf&) = delete;
    ResolverConf& operator=(const ResolverConf&) = delete;

private:
    static constexpr const char* kPath = "/etc/resolv.conf";
    // In place (truncate and write), as the mount must stay; glibc sees the change and reads it
    // afresh at the next res_ninit.
    static void write(const std::string& content)
    {
        std::ofstream out(kPath, std::ios::trunc);
        out << content;
    }
    std::string m_old;
};

}  // namespace tarvelin::test
