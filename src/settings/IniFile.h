// An INI file read and written the way the classic profile functions do it, held in memory:
// load once, change values, save once. Lines it does not own stay exactly as they were.
#pragma once

#include <functional>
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

    // Removes every line of key in the first section of that name (matched without regard to
    // case); the other lines stay as they were. False when there was none.
    bool removeValue(std::string_view section, std::string_view key);

    // The points save() passes on its way; a crash before Renamed leaves the old file, one
    // from Renamed on the new one. Tests stop a save at each of them.
    enum class SaveStep {
        TempCreated,  // the temporary file exists, empty
        PartWritten,  // half the text is in it
        Written,      // all of it
        Synced,       // flushed to disk, with the old file's mode
        Closed,       // about to be renamed over the old file
        Renamed,      // in place of the old file
    };
    // Called at each step when set (tests only). Returning false fails the save there as a
    // failure of that step's own call would; from Renamed on the answer is ignored.
    using SaveStepHook = std::function<bool(SaveStep)>;

    // Replaces the file atomically: a temporary file beside it is written, flushed to disk and
    // renamed over it. Returns false on any failure; the old file is then untouched. A file
    // that exists but is read-only is not replaced. onStep: told of each step passed.
    bool save(const std::string& path, const SaveStepHook& onStep = {}) const;

    // A save leaves "." + name + ".<pid>.<n>.<stamp>.tmp" beside the file while it runs. A
    // successful save removes such files of its own user that a crashed save left and that
    // have not changed for this long (no save takes that long, so none is still being written).
    static constexpr int kStaleTempSeconds = 3600;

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
