// Fuzz target: the HostBox's reading of outside text: readHostBox (what the user typed or
// pasted), parseGameServer (a game-server source line), RememberHost and PickDefaultServer over
// a list made of the input's lines.
#include "FuzzCheck.h"
#include "shared/HostList.h"
#include "shared/OutsideText.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvelin;

void checkReadHostBox(std::string_view text)
{
    const std::string host = readHostBox(text);
    FUZZ_CHECK(host.size() <= kMaxCellText);
    const size_t open = text.find('(');
    std::string_view part = text;
    if (open != text.npos) {
        const size_t close = text.find(')', open + 1);
        part = text.substr(open + 1, close == text.npos ? text.npos : close - open - 1);
        FUZZ_CHECK(host.find(')') == std::string::npos);
    }
    FUZZ_CHECK(host == cutText(part));
}

// The offset's low 16 bits, read the way the decimal reading is described: blanks, a sign,
// digits, stopping at the first other character.
int16_t expectedOffset(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint16_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = uint16_t(value * 10 + (text[i] - '0'));
    return int16_t(negative ? uint16_t(-value) : value);
}

HostEntry checkParseGameServer(std::string_view source)
{
    const HostEntry entry = parseGameServer(source);
    const size_t comma = source.find(',');
    FUZZ_CHECK(entry.text == cutText(source.substr(0, comma)));
    if (comma == source.npos) {
        FUZZ_CHECK(entry.tag == 0);
    } else {
        FUZZ_CHECK((entry.tag & 0xFFFF) == kGameServerMark);
        FUZZ_CHECK(gameServerOffset(entry.tag) == expectedOffset(source.substr(comma + 1)));
    }
    return entry;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void checkRememberHost(std::vector<HostEntry> entries, std::string_view text)
{
    const auto before = entries;
    rememberHost(entries, text);
    FUZZ_CHECK(!entries.empty() && entries.front().text == text);
    size_t match = before.size();
    for (size_t i = 0; i < before.size() && match == before.size(); ++i)
        if (equalNoCase(before[i].text, text))
            match = i;
    // The first entry equal to the text gives up its place and its tag; nothing else changes.
    FUZZ_CHECK(entries.front().tag == (match < before.size() ? before[match].tag : 0));
    FUZZ_CHECK(entries.size() == before.size() + (match < before.size() ? 0 : 1));
    for (size_t i = 0, j = 1; i < before.size(); ++i) {
        if (i == match)
            continue;
        FUZZ_CHECK(entries[j].text == before[i].text && entries[j].tag == before[i].tag);
        ++j;
    }
}

int ringDistance(int a, int b)
{
    const int d = (((a - b) % 25) + 25) % 25;
    return std::min(d, 25 - d);
}

void checkPickDefaultServer(const std::vector<HostEntry>& entries, int localOffset)
{
    const auto chosen = pickDefaultServer(entries, localOffset);
    int best = 1000;
    for (const HostEntry& e : entries)
        if ((e.tag >> 16) != 0)
            best = std::min(best, ringDistance(gameServerOffset(e.tag), localOffset));
    FUZZ_CHECK(chosen.has_value() == (best != 1000));
    if (!chosen)
        return;
    FUZZ_CHECK(*chosen < entries.size());
    FUZZ_CHECK((entries[*chosen].tag >> 16) != 0);
    FUZZ_CHECK(ringDistance(gameServerOffset(entries[*chosen].tag), localOffset) == best);
    // Of the nearest, the one met first from the end of the list.
    for (size_t i = *chosen + 1; i < entries.size(); ++i)
        if ((entries[i].tag >> 16) != 0)
            FUZZ_CHECK(ringDistance(gameServerOffset(entries[i].tag), localOffset) > best);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkReadHostBox(text);
    checkParseGameServer(text);

    // The input's lines as a list of game servers and typed hosts (bounded, to stay quick).
    std::vector<HostEntry> entries;
    std::string_view last;
    for (size_t start = 0; start <= text.size() && entries.size() < 40;) {
        const size_t end = std::min(text.find('\n', start), text.size());
        last = text.substr(start, end - start);
        entries.push_back(checkParseGameServer(last));
        start = end + 1;
    }
    checkRememberHost(entries, readHostBox(last));
    checkRememberHost(entries, last);
    const int localOffset = size == 0 ? 0 : int(data[0] % 29) - 14;  // -14 .. +14
    checkPickDefaultServer(entries, localOffset);
    return 0;
}
