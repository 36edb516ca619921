// Fuzz target: the INI reader (IniFile). The input is a file's text. Checked: text() gives the
// file back line for line and reads back to itself; every value of a key the file holds stays
// within kMaxValueLength, carries no NUL or line feed and does not depend on letter case;
// setValue() either refuses and changes nothing, or changes only its own line(s), after which
// the value reads back as written and every other value is as before.
#include "FuzzCheck.h"
#include "settings/IniFile.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using tarvelin::IniFile;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

// What a reader gets back for a value written with setValue().
std::string readBack(std::string_view written)
{
    std::string_view v = trimmed(written);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return std::string(v.substr(0, IniFile::kMaxValueLength));
}

struct Name {
    std::string section;
    std::string key;
};

// Section and key names as a user of the file sees them (bounded, so that a huge input stays
// quick): "[name]" lines open sections, "name=" lines within them hold keys.
std::vector<Name> namesIn(const std::vector<std::string_view>& lines)
{
    std::vector<Name> names;
    std::string section;
    bool inSection = false;
    for (std::string_view line : lines) {
        if (names.size() >= 12)
            break;
        const std::string_view t = trimmed(line);
        if (!t.empty() && t.front() == '[') {
            section = std::string(trimmed(t.substr(1, t.find(']') - 1)));
            inSection = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (!inSection || t.empty() || t.front() == ';' || eq == line.npos)
            continue;
        names.push_back({section, std::string(trimmed(line.substr(0, eq)))});
    }
    return names;
}

void checkValue(const IniFile& ini, const Name& name, std::string_view text)
{
    const std::string v = ini.value(name.section, name.key);
    FUZZ_CHECK(v.size() <= IniFile::kMaxValueLength);
    // A CR inside a line is the file's own content; a NUL ends what a reader gets.
    FUZZ_CHECK(v.find_first_of(std::string_view("\n\0", 2)) == v.npos);
    FUZZ_CHECK(v.empty() || text.find(v) != text.npos);
    FUZZ_CHECK(ini.value(upper(name.section), upper(name.key)) == v);
}

bool acceptable(std::string_view section, std::string_view key, std::string_view value)
{
    const auto oneLine = [](std::string_view s) {
        return s.find_first_of(std::string_view("\r\n\0", 3)) == s.npos;
    };
    return !section.empty() && trimmed(section) == section && oneLine(section) &&
           section.find(']') == section.npos && !key.empty() && trimmed(key) == key &&
           oneLine(key) && key.find('=') == key.npos && key.front() != ';' && key.front() != '[' &&
           oneLine(value);
}

// Only the written key's line changes, or one line comes in, or a section with its key is added
// at the end; everything else stays as it was.
void checkOnlyOwnLinesChanged(std::string_view before, std::string_view after)
{
    const auto a = linesOf(before);
    const auto b = linesOf(after);
    if (b.size() == a.size()) {
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
            differing += a[i] != b[i];
        FUZZ_CHECK(differing <= 1);
    } else if (b.size() == a.size() + 1) {
        size_t i = 0;
        while (i < a.size() && a[i] == b[i])
            ++i;
        for (; i < a.size(); ++i)
            FUZZ_CHECK(a[i] == b[i + 1]);
    } else {
        FUZZ_CHECK(b.size() == a.size() + 2);
        for (size_t i = 0; i < a.size(); ++i)
            FUZZ_CHECK(a[i] == b[i]);
    }
}

void checkSetValue(std::string_view original, const std::vector<Name>& names, const Name& target,
                   std::string_view value)
{
    IniFile ini;
    ini.parse(original);
    const std::string before = ini.text();
    std::vector<std::string> others;
    for (const Name& n : names)
        others.push_back(ini.value(n.section, n.key));

    const bool accepted = ini.setValue(target.section, target.key, value);
    FUZZ_CHECK(accepted == acceptable(target.section, target.key, value));
    const std::string after = ini.text();
    if (!accepted) {
        FUZZ_CHECK(after == before);
        return;
    }
    FUZZ_CHECK(ini.value(target.section, target.key) == readBack(value));
    checkOnlyOwnLinesChanged(before, after);
    for (size_t i = 0; i < names.size(); ++i) {
        const bool same = upper(names[i].section) == upper(target.section) &&
                          upper(names[i].key) == upper(target.key);
        if (!same)
            FUZZ_CHECK(ini.value(names[i].section, names[i].key) == others[i]);
    }
    IniFile again;
    again.parse(after);
    FUZZ_CHECK(again.text() == after);
    FUZZ_CHECK(again.value(target.section, target.key) == readBack(value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini.parse(text);
    const std::string written = ini.text();
    // Every line comes back with a line feed after it, the last one too.
    FUZZ_CHECK(written == (text.empty() || text.back() == '\n' ? std::string(text) : std::string(text) + "\n"));
    IniFile again;
    again.parse(written);
    FUZZ_CHECK(again.text() == written);

    const auto lines = linesOf(text);
    const auto names = namesIn(lines);
    for (const Name& n : names)
        checkValue(ini, n, text);

    // Writes: to keys the file has, to a new key in a section it has, to a new section; the
    // values are the file's own lines (some with a CR, NUL or quotes, some long).
    std::vector<Name> targets(names.begin(), names.begin() + long(std::min<size_t>(names.size(), 2)));
    if (!names.empty())
        targets.push_back({names.front().section, names.front().key + "New"});
    targets.push_back({"Fuzz Section", "Key"});
    if (!lines.empty())
        targets.push_back({std::string(lines.front()), std::string(lines.back())});
    for (size_t i = 0; i < targets.size(); ++i) {
        const std::string_view value = lines.empty() ? std::string_view("value") : lines[i % lines.size()];
        checkSetValue(text, names, targets[i], value);
    }
    return 0;
}
