// HostBox list rules.
#include "shared/HostList.h"

#include "shared/OutsideText.h"

#include <algorithm>
#include <cctype>
#include <ctime>

namespace tarvelin {

namespace {

// Reads hosts out of entry texts, keeps the caller's list with the last used entry on top, and
// picks the entry to start on. An entry's tag ties the steps together: parseGameServer packs the
// UTC offset and a mark into it, rememberHost carries it to the top, forgetHost refuses to erase
// an entry whose tag is not 0, and pickDefaultServer unpacks the offset to measure it against the
// local one. Entries are matched by text without regard to letter case, and the first match
// counts.
bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Decimal integer the way the settings have always read numbers: blanks, a sign, digits.
long readInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // Masking keeps the result right modulo 65536, because the low 16 bits of value * 10 +
        // digit depend only on the low 16 bits of value.
        if (value > 0x7FFFFFFFL)  // only the low 16 bits matter; keep it from overflowing
            value &= 0xFFFF;
    }
    return negative ? -value : value;
}

constexpr int kRingSize = 25;  // offsets -12 .. +12

// Position of an offset on the ring, stepping on around it for offsets outside -12..+12.
int ringPosition(int offset) { return ((offset + 12) % kRingSize + kRingSize) % kRingSize; }

// The shorter way round: from +12 (position 24) to -12 (position 0) it is 1 forward and 24
// backward, so 1. The result is at most 12.
int ringDistance(int from, int to)
{
    const int forward = (ringPosition(to) - ringPosition(from) + kRingSize) % kRingSize;
    const int backward = (ringPosition(from) - ringPosition(to) + kRingSize) % kRingSize;
    return std::min(forward, backward);
}

}  // namespace

std::string readHostBox(std::string_view text)
{
    const size_t open = text.find('(');
    if (open == std::string_view::npos)
        return cutText(text);
    const size_t start = open + 1;
    // The search starts after the "(", so a ")" earlier in the label cannot end the host.
    const size_t close = text.find(')', start);
    const size_t end = close == std::string_view::npos ? text.size() : close;
    return cutText(text.substr(start, end - start));
}

std::string hostLabel(std::string_view text)
{
    std::string label = cutText(text.substr(0, std::min(text.find('('), text.size())));
    const size_t first = label.find_first_not_of(' ');
    // With nothing but blanks before the "(", the host itself has to serve as the label.
    if (first == std::string::npos)
        return readHostBox(text);
    return label.substr(first, label.find_last_not_of(' ') - first + 1);
}

void rememberHost(std::vector<HostEntry>& entries, std::string_view text)
{
    uint32_t tag = 0;
    std::optional<ProbeKind> probe;
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const HostEntry& e) {
        return equalsIgnoringCase(e.text, text);
    });
    if (found != entries.end()) {
        // Tag and probe are copied out first, since erase invalidates found. The new entry takes
        // the spelling of text, not the old one.
        tag = found->tag;
        probe = found->probe;  // a game server keeps its game port
        entries.erase(found);
    }
    entries.insert(entries.begin(), HostEntry{std::string(text), tag, probe});
}

std::optional<ProbeKind> probeOfEntry(const std::vector<HostEntry>& entries, std::string_view text)
{
    for (const HostEntry& e : entries)
        if (equalsIgnoringCase(e.text, text))
            return e.probe;
    return std::nullopt;
}

uint32_t gameServerTag(int offsetHours)
{
    // The 16-bit cast keeps a negative offset's sign bits out of the shift: -5 becomes 0xFFFB and
    // the tag 0xFFFB0080. The mark keeps the tag of offset 0 non-zero, so forgetHost still spares
    // that server.
    return (static_cast<uint32_t>(static_cast<uint16_t>(offsetHours)) << 16) | kGameServerMark;
}

int gameServerOffset(uint32_t tag) { return static_cast<int16_t>(static_cast<uint16_t>(tag >> 16)); }

HostEntry parseGameServer(std::string_view source)
{
    const size_t comma = source.find(',');
    if (comma == std::string_view::npos)
        return HostEntry{cutText(source), 0, std::nullopt};
    HostEntry entry{cutText(source.substr(0, comma)),
                    gameServerTag(static_cast<int>(readInteger(source.substr(comma + 1)))), std::nullopt};
    if (const size_t second = source.find(',', comma + 1); second != std::string_view::npos) {
        std::string_view field = source.substr(second + 1);
        while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front())))
            field.remove_prefix(1);
        while (!field.empty() && std::isspace(static_cast<unsigned char>(field.back())))
            field.remove_suffix(1);
        entry.probe = parseProbeKind(field);
    }
    return entry;
}

int utcOffsetHoursFromSecondsWest(long secondsWest)
{
    const long biasMinutes = secondsWest / 60;  // minutes to add to local time to get UTC
    // Dividing by -60 turns west into east: 18000 s west gives 300 minutes and -5, while -19800
    // gives -330 and 5.
    return static_cast<int>(biasMinutes / -60);
}

int localUtcOffsetHours()
{
    // tzset sets timezone from the environment, so it must run before the read.
    tzset();
    return utcOffsetHoursFromSecondsWest(timezone);
}

std::optional<size_t> pickDefaultServer(const std::vector<HostEntry>& entries, int localOffset)
{
    std::optional<size_t> chosen;
    // Above any ring distance, so the first entry taking part is always chosen.
    int best = 24;
    for (size_t i = entries.size(); i-- > 0;) {
        if ((entries[i].tag >> 16) == 0)
            continue;  // typed hosts and offset-0 servers never take part
        const int distance = ringDistance(gameServerOffset(entries[i].tag), localOffset);
        // Strictly less, so a tie keeps the higher index: with local offset -5, servers at -8 and
        // -2 are both 3 away and the later one in the list wins.
        if (distance < best) {
            best = distance;
            chosen = i;
        }
    }
    return chosen;
}

std::optional<size_t> pickStartEntry(const std::vector<HostEntry>& entries, std::string_view saved, int localOffset)
{
    if (!saved.empty())
        for (size_t i = 0; i < entries.size(); ++i)
            if (equalsIgnoringCase(entries[i].text, saved))
                return i;
    return pickDefaultServer(entries, localOffset);
}

bool forgetHost(std::vector<HostEntry>& entries, size_t index)
{
    // The range check must come first, as it guards the access to entries[index].
    if (index >= entries.size() || entries[index].tag != 0)
        return false;
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

}  // namespace tarvelin
