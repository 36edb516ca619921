// Temporary directories and files for the settings tests, and a way to make a directory truly
// read-only even for root (who ignores permission bits), as CI runs as root.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelin::test {

class TempDir final {
public:
    TempDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "tarvelin-settings-XXXXXX").string();
        if (::mkdtemp(templ.data()))
            m_path = templ;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        if (m_path.empty())
            return;
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void writeFile(const std::string& path, const std::string& content)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline size_t entryCount(const std::string& dir)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv final {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

// Makes dir and everything in it unwritable. A normal user gets permission bits; root, whom
// they do not stop, gets a read-only bind mount of the directory in a mount namespace of this
// process. Returns an empty string on success, else why it could not be done.
inline std::string makeReadOnly(const std::string& dir)
{
    if (::geteuid() != 0) {
        for (const auto& e : std::filesystem::directory_iterator(dir))
            ::chmod(e.path().c_str(), 0444);
        ::chmod(dir.c_str(), 0555);
        return {};
    }
    static bool ownNamespace = false;
    if (!ownNamespace) {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWNS) failed: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("making mounts private failed: ") + std::strerror(errno);
        ownNamespace = true;
    }
    if (::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return std::string("bind mount failed: ") + std::strerror(errno);
    if (::mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        ::umount(dir.c_str());
        return std::string("read-only remount failed: ") + std::strerror(errno);
    }
    return {};
}

// Undoes makeReadOnly so the directory can be removed.
inline void makeWritable(const std::string& dir)
{
    if (::geteuid() == 0) {
        ::umount(dir.c_str());
        return;
    }
    ::chmod(dir.c_str(), 0755);
    for (const auto& e : std::filesystem::directory_iterator(dir))
        ::chmod(e.path().c_str(), 0644);
}

}  // namespace tarvelin::test
