// Small file systems for the tests of full disks: a tmpfs of a few KiB or MiB mounted inside the
// test process's own mount namespace (root only; the machine's mounts are never touched), and the
// helpers to fill it.
#pragma once

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tarvelin::test {

// The test process's own mount namespace, made once (threads started afterwards share it); the
// reason when it cannot be had, else "".
inline std::string privateMounts()
{
    if (::geteuid() != 0)
        return "mounting a small file system needs root";
    static const std::string why = [] {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWNS) failed: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("making mounts private failed: ") + std::strerror(errno);
        return std::string();
    }();
    return why;
}

// A tmpfs with these mount options ("size=64k", "size=3m,nr_inodes=8") on dir, gone with the
// object. why() says why it could not be made.
class SmallDisk final {
public:
    SmallDisk(const std::string& dir, const std::string& options) : m_dir(dir)
    {
        if (m_why = privateMounts(); !m_why.empty())
            return;
        std::filesystem::create_directories(dir);
        if (::mount("tarvelin-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
            m_why = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
        else
            m_mounted = true;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    const std::string& why() const { return m_why; }

    size_t freeBytes() const
    {
        struct statvfs vfs {};
        return ::statvfs(m_dir.c_str(), &vfs) == 0 ? size_t(vfs.f_bavail) * vfs.f_frsize : 0;
    }
    // Fills the disk with one file until it is full, then gives back `leave` bytes of it; false
    // when the file could not be made or the disk did not fill.
    bool fillUp(const std::string& file, size_t leave = 0) const
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string chunk(4096, 'f');
        off_t size = 0;
        ssize_t n = 0;
        while ((n = ::write(fd, chunk.data(), chunk.size())) > 0)
            size += n;
        const bool full = n < 0 && errno == ENOSPC && size >= off_t(leave);
        const bool trimmed = leave == 0 || ::ftruncate(fd, size - off_t(leave)) == 0;
        ::close(fd);
        return full && trimmed;
    }

private:
    std::string m_dir;
    std::string m_why;
    bool m_mounted = false;
};

}  // namespace tarvelin::test
