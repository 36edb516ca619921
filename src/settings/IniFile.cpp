// Reading, changing and atomically replacing an INI file.
#include "settings/IniFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelin {

namespace {

// CR counts as blank because parse() splits at LF only and leaves the CR of a CR LF file at the
// end of each line.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only, independent of the locale; other bytes, such as those of UTF-8
// letters, must match exactly.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// "[name]" opens a section; a missing "]" takes the rest of the line as the name.
bool sectionOf(std::string_view line, std::string_view& name)
{
    line = trim(line);
    if (line.empty() || line.front() != '[')
        return false;
    line.remove_prefix(1);
    // "[ Main ] text" gives "Main"; what follows the bracket is ignored. The name is a view into
    // the line and is valid only while that line is unchanged.
    name = trim(line.substr(0, line.find(']')));
    return true;
}

// "key=value"; comment lines (";") and lines without "=" hold no key.
bool keyOf(std::string_view line, std::string_view& key, std::string_view& rest)
{
    const std::string_view t = trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[')
        return false;
    // The first "=" divides, so "a=b=c" has the key "a" and the rest "b=c". The rest is handed
    // back untrimmed, with a possible CR still on it.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    key = trim(line.substr(0, eq));
    rest = line.substr(eq + 1);
    return true;
}

// The length is given explicitly because a view made from the literal alone would stop before the
// NUL.
bool holdsLineBreakOrNul(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != s.npos; }

// Owns a file descriptor.
class Fd final {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    // Closes now and reports whether that worked, which the destructor cannot do. The member is
    // cleared first, so a later reset() or the destructor does not close the same number twice. An
    // empty owner counts as success.
    bool reset()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Removes the temporary file unless it has been renamed into place.
class TempFile final {
public:
    explicit TempFile(std::string path) : m_path(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (!m_committed)
            ::unlink(m_path.c_str());
    }
    const std::string& path() const { return m_path; }
    // To be called once the rename has succeeded; from then on the destructor leaves the path
    // alone.
    void commit() { m_committed = true; }

private:
    std::string m_path;
    bool m_committed = false;
};

bool writeAll(int fd, std::string_view data)
{
    // write() may take only part of the data, so the loop goes on with the remainder. A signal
    // before anything was written means another try; a result of 0 counts as failure, as repeating
    // it could loop forever.
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool readAll(const std::string& path, std::string& out)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    struct stat st {};
    // Checked on the open descriptor, not the path, so the answer is about the very file being
    // read. Directories and devices are refused.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::string data;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        data.append(chunk, static_cast<size_t>(n));
    }
    // The caller's string changes only after the whole file has been read; a failure midway leaves
    // it as it was.
    out = std::move(data);
    return true;
}

std::string uniqueSuffix()
{
    // The process id separates processes, the counter separates saves within one, and the clock
    // helps when a process id is used again. isTempNameOf() parses this format, so the two must
    // change together.
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char buf[64];
    std::snprintf(buf, sizeof buf, ".%ld.%u.%llx.tmp", static_cast<long>(::getpid()), counter.fetch_add(1),
                  static_cast<unsigned long long>(now));
    return buf;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Lower case only, matching what %llx prints in uniqueSuffix().
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

bool allOf(std::string_view s, bool (*test)(char))
{
    // Empty text fails, so a name with a missing part, as in "1..2", is not taken for a temporary
    // one.
    if (s.empty())
        return false;
    for (char c : s)
        if (!test(c))
            return false;
    return true;
}

// Whether name is one that uniqueSuffix() gives a save of base: "." base ".<pid>.<n>.<hex>.tmp".
bool isTempNameOf(std::string_view name, std::string_view base)
{
    const std::string prefix = "." + std::string(base) + ".";
    const std::string_view suffix = ".tmp";
    // The length check makes sure that prefix and suffix do not overlap and something lies between
    // them, which keeps the subtraction below from wrapping.
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    // For the base "app.ini", ".app.ini.1234.0.1a2b.tmp" leaves "1234.0.1a2b", split into 1234, 0
    // and 1a2b. A further dot ends up in the last part and fails the hex test.
    const std::string_view rest = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const size_t first = rest.find('.');
    const size_t second = first == rest.npos ? rest.npos : rest.find('.', first + 1);
    return second != rest.npos && allOf(rest.substr(0, first), isDigit) &&
           allOf(rest.substr(first + 1, second - first - 1), isDigit) && allOf(rest.substr(second + 1), isHexDigit);
}

// Removes what saves of base that died before their rename left in dir: only regular files
// with the temporary name pattern, owned by this user and untouched for kStaleTempSeconds.
// Without this every crash mid-save would leave a file behind for good.
void removeStaleTemps(const std::string& dir, const std::string& base)
{
    struct CloseDir {
        void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, CloseDir> d(::opendir(dir.c_str()));
    if (!d)
        return;
    // Names are gathered first and removed after the loop, so the directory does not change while
    // it is being read.
    std::vector<std::string> stale;
    const time_t now = ::time(nullptr);
    while (const dirent* e = ::readdir(d.get())) {
        if (!isTempNameOf(e->d_name, base))
            continue;
        struct stat st {};
        // The age limit protects the temporary file of a save still running in another process.
        // Links are not followed, so a link with a matching name is not a regular file here and
        // stays.
        if (::fstatat(::dirfd(d.get()), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid() && now - st.st_mtime >= IniFile::kStaleTempSeconds)
            stale.emplace_back(e->d_name);
    }
    for (const std::string& name : stale)
        ::unlinkat(::dirfd(d.get()), name.c_str(), 0);
}

}  // namespace

bool IniFile::load(const std::string& path)
{
    std::string data;
    if (!readAll(path, data)) {
        // A failed load empties the object instead of keeping the previous content, so every
        // lookup afterwards finds nothing.
        parse({});
        return false;
    }
    parse(data);
    return true;
}

void IniFile::parse(std::string_view text)
{
    m_lines.clear();
    size_t start = 0;
    // Lines are kept without LF but otherwise byte for byte, comments and blank lines included, so
    // that text() can give them back. A final LF does not produce an extra empty line.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        m_lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    // The first line alone decides which ending new lines get; existing lines keep their own, even
    // in a mixed file.
    m_crlf = !m_lines.empty() && !m_lines.front().empty() && m_lines.front().back() == '\r';
}

bool IniFile::findSection(std::string_view section, Range& range) const
{
    // Only the first section with a matching name is used. A second one of the same name is out of
    // reach for reading, setting and removing alike.
    for (size_t i = 0; i < m_lines.size(); ++i) {
        std::string_view name;
        if (!sectionOf(m_lines[i], name) || !equalNoCase(name, section))
            continue;
        range.header = i;
        // The range is half-open: end is the index of the next section's header, or the number of
        // lines for the last section.
        range.end = i + 1;
        std::string_view other;
        while (range.end < m_lines.size() && !sectionOf(m_lines[range.end], other))
            ++range.end;
        return true;
    }
    return false;
}

std::string IniFile::value(std::string_view section, std::string_view key) const
{
    Range range;
    if (!findSection(section, range))
        return {};
    for (size_t i = range.header + 1; i < range.end; ++i) {
        std::string_view name, rest;
        // The first matching key wins. A missing key and an empty value both come back as an empty
        // string.
        if (!keyOf(m_lines[i], name, rest) || !equalNoCase(name, key))
            continue;
        // A reader's buffer ends at the first NUL.
        rest = trim(rest.substr(0, rest.find('\0')));
        // One pair of quotes is taken off after trimming, so blanks inside them survive. The size
        // check keeps a lone quote from being counted as both ends.
        if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
            rest = rest.substr(1, rest.size() - 2);
        return std::string(rest.substr(0, kMaxValueLength));
    }
    return {};
}

bool IniFile::setValue(std::string_view section, std::string_view key, std::string_view value)
{
    // Refuses names that sectionOf() would read back differently: outer blanks would be trimmed,
    // and a "]" would end the name early. Nothing has been changed when this returns false.
    if (section.empty() || trim(section) != section || holdsLineBreakOrNul(section) ||
        section.find(']') != section.npos)
        return false;
    // The same for keys: "=" would split the key too soon, and a leading ";" or "[" would turn the
    // line into a comment or a section.
    if (key.empty() || trim(key) != key || holdsLineBreakOrNul(key) || key.find('=') != key.npos ||
        key.front() == ';' || key.front() == '[')
        return false;
    // A line break in the value would add a line of its own, possibly a new key or section.
    if (holdsLineBreakOrNul(value))
        return false;

    const std::string eol = m_crlf ? "\r" : "";
    Range range;
    if (!findSection(section, range)) {
        m_lines.push_back("[" + std::string(section) + "]" + eol);
        m_lines.push_back(std::string(key) + "=" + std::string(value) + eol);
        return true;
    }
    size_t lastFilled = range.header;
    for (size_t i = range.header + 1; i < range.end; ++i) {
        std::string_view name, rest;
        if (keyOf(m_lines[i], name, rest) && equalNoCase(name, key)) {
            // The key keeps its spelling and the line its ending.
            const bool cr = !m_lines[i].empty() && m_lines[i].back() == '\r';
            // The name is a view into the line being replaced; the new text is built completely
            // before the assignment, so it is still valid when copied.
            m_lines[i] = std::string(name) + "=" + std::string(value) + (cr ? "\r" : "");
            return true;
        }
        if (!trim(m_lines[i]).empty())
            lastFilled = i;
    }
    // After the section's last line that holds anything, so that a blank line before the next
    // section stays where it is.
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1),
                   std::string(key) + "=" + std::string(value) + eol);
    return true;
}

bool IniFile::removeValue(std::string_view section, std::string_view key)
{
    Range range;
    if (!findSection(section, range))
        return false;
    bool removed = false;
    // Goes backwards so that erasing a line does not shift the ones still to be checked. All
    // duplicates go, because otherwise value() would find the next one after the first was
    // removed.
    for (size_t i = range.end; i-- > range.header + 1;) {
        std::string_view name, rest;
        if (keyOf(m_lines[i], name, rest) && equalNoCase(name, key)) {
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    return removed;
}

std::string IniFile::text() const
{
    std::string out;
    for (const std::string& line : m_lines) {
        // Each line gets an LF, the last one too, even if the file that was loaded did not end
        // with one.
        out += line;
        out += '\n';
    }
    return out;
}

bool IniFile::save(const std::string& path, const SaveStepHook& onStep) const
{
    if (path.empty())
        return false;
    // A hook that returns false stops the save at that step. Up to the rename this leaves the
    // target untouched, and the destructors close the descriptor and remove the temporary file.
    const auto reached = [&onStep](SaveStep step) { return !onStep || onStep(step); };
    // Through a symbolic link the file it points to is replaced, not the link.
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
        if (real)
            target = real.get();
    }
    bool exists = false;
    if (::stat(target.c_str(), &st) == 0) {
        // A read-only file stays as it is, as the profile functions would leave it.
        if (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0)
            return false;
        // From here st holds the old file's attributes; its mode is needed again after the content
        // is written.
        exists = true;
    } else if (errno != ENOENT) {
        // Only a file that does not exist may be created; other errors, such as a directory that
        // cannot be searched, end the save.
        return false;
    }

    const size_t slash = target.rfind('/');
    // The temporary file goes in the target's own directory, because rename() cannot replace a
    // file across file systems. "app.ini" gives ".", "/app.ini" gives "/".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::unique_ptr<TempFile> temp;
    int rawFd = -1;
    // Only a name already taken leads to another attempt, with a fresh suffix. O_EXCL ensures that
    // an existing file is not opened and overwritten.
    for (int attempt = 0; attempt < 100 && rawFd < 0; ++attempt) {
        std::string name = (dir == "/" ? "" : dir) + "/." + base + uniqueSuffix();
        // Private until it has the old file's mode, so that no one else reads it meanwhile.
        rawFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (rawFd >= 0)
            temp = std::make_unique<TempFile>(std::move(name));
        else if (errno != EEXIST)
            return false;
    }
    if (rawFd < 0)
        return false;
    Fd fd(rawFd);
    if (!reached(SaveStep::TempCreated))
        return false;

    const std::string data = text();
    const std::string_view all(data);
    // Written in two halves so that the hook can step in while the file is incomplete.
    if (!writeAll(fd.get(), all.substr(0, all.size() / 2)) || !reached(SaveStep::PartWritten) ||
        !writeAll(fd.get(), all.substr(all.size() / 2)) || !reached(SaveStep::Written))
        return false;
    // The mode before the flush, so that it is on disk with the content.
    if (exists)
        ::fchmod(fd.get(), st.st_mode & 07777);  // best effort: the content matters more
    // The content has to reach the disk before the rename; otherwise a crash could leave the
    // target's name on an empty or partial file.
    if (::fsync(fd.get()) != 0 || !reached(SaveStep::Synced))
        return false;
    // Closed explicitly because some file systems report a failed write only at this point, while
    // the old file is still in place.
    if (!fd.reset() || !reached(SaveStep::Closed))
        return false;
    if (::rename(temp->path().c_str(), target.c_str()) != 0)
        return false;
    temp->commit();
    // The answer is ignored: the new file is already in place and there is nothing left to call
    // off.
    reached(SaveStep::Renamed);

    // Make the rename itself durable.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Failures here do not fail the save, since the target already has its new content.
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
    // Done last, when this save's own temporary name is gone. Its outcome does not affect the
    // result.
    removeStaleTemps(dir, base);
    return true;
}

}  // namespace tarvelin
