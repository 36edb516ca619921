// An INI file read and written the way the classic profile functions do it, held in memory:
// load once, change values, save once. Lines it does not own stay exactly as they were.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

class IniFile final {
public:
    // Longest value a reader gets back: the old 260-character buffer minus its terminator.
    static constexpr size_t kMaxValueLength = 259;

    // Reads the file. Returns false when it cannot be read; the contents are then empty, as
    // with a file that does not exist.
    bool load(const std::string& path);

    // Takes the contents from text, as load() takes them from a file.
    void parse(std::string_view text);

    // The value of key in section, both matched without regard to case (the first section of
    // that name counts). Blanks around the value and one pair of enclosing double quotes are
    // dropped, and the value is cut to kMaxValueLength characters. "" means missing.
    std::string value(std::string_view section, std::string_view key) const;

    // Replaces the key's value in place, or adds the key at the end of its section, or adds the
    // section at the end of the file. Returns false, changing nothing, for a value that cannot
    // stand on one line (CR, LF, NUL) or a section or key name that would not read back.
    bool setValue(std::string_view section, std::string_view key, std::string_view value);

    // Replaces the file atomically: a temporary file beside it is written, flushed to disk and
    // renamed over it. Returns false on any failure; the old file is then untouched. A file
    // that exists but is read-only is not replaced.
    bool save(const std::string& path) const;

    // The file's text as save() would write it.
    std::string text() const;

private:
    struct Range {
        size_t header = 0;  // line index of "[section]"
        size_t end = 0;     // one past the section's last line
    };
    bool findSection(std::string_view section, Range& range) const;

    std::vector<std::string> m_lines;  // raw lines without '\n' (a '\r' before it is kept)
    bool m_crlf = false;               // new lines end in "\r\n" like the file's first line
};

}  // namespace tarvelin
