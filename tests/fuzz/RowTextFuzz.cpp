// Fuzz target: the UTF-8-safe cut (cutText) and the cells of the rows made from a name from
// outside (makePingRow, makeHopRow, makeDnsRow). The first two input bytes choose the cut's byte
// limit, the rest is the text (and the rows' name).
#include "FuzzCheck.h"
#include "results/CellText.h"
#include "shared/OutsideText.h"

#include <string>
#include <string_view>

namespace {

using namespace tarvelin;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool wellFormedUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (c < 0x80) { ++i; continue; }
        if (c >= 0xC2 && c <= 0xDF) n = 1;
        else if (c == 0xE0) { n = 2; lo = 0xA0; }
        else if (c == 0xED) { n = 2; hi = 0x9F; }
        else if (c >= 0xE1 && c <= 0xEF) n = 2;
        else if (c == 0xF0) { n = 3; lo = 0x90; }
        else if (c == 0xF4) { n = 3; hi = 0x8F; }
        else if (c >= 0xF1 && c <= 0xF3) n = 3;
        else return false;
        if (i + n >= s.size())  // the sequence runs past the end
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF))
                return false;
        }
        i += n + 1;
    }
    return true;
}

void checkCut(std::string_view text, size_t maxBytes)
{
    const std::string cut = cutText(text, maxBytes);
    FUZZ_CHECK(cut.size() <= maxBytes);
    FUZZ_CHECK(text.substr(0, cut.size()) == cut);
    if (text.size() <= maxBytes) {
        FUZZ_CHECK(cut.size() == text.size());
        return;
    }
    // The cut falls before a character's first byte: nothing of a character is left half.
    FUZZ_CHECK(cut.empty() || !continuation(text[cut.size()]));
    // Only the bytes of the one character that does not fit are dropped.
    if (wellFormedUtf8(text)) {
        FUZZ_CHECK(wellFormedUtf8(cut));
        FUZZ_CHECK(cut.size() + 3 >= maxBytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t maxBytes = (size_t(data[0]) << 8 | data[1]) % 300;
    const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
    checkCut(text, maxBytes);
    checkCut(text, kMaxCellText);

    // Every cell of a row made from the name fits a cell and is valid UTF-8 whatever the name
    // was. The name's cell of a Ping or hop row holds no control character (a tab or line break
    // would split the row's line); the DNS lookup's row shows the resolver's name as it is.
    const IpAddress v4 = *IpAddress::parse("198.51.100.7");
    const IpAddress v6 = *IpAddress::parse("2001:db8::7");
    const ResultRow rows[] = {
        makePingRow(text, v4, 23),
        makePingRow(text, v6, 99999),
        makeHopRow(text, v4, 255, 4294967295u),
        makeHopRow(text, IpAddress::fromV4(0), 3, 0),
        makeDnsRow(text, v6),
    };
    for (const ResultRow& row : rows) {
        for (int c = 0; c < column::kListCount; ++c) {
            const std::string cell = cellText(row, c);
            FUZZ_CHECK(cell.size() <= kMaxCellText);
            FUZZ_CHECK(wellFormedUtf8(cell));
        }
        if (row.kind != RowKind::Dns) {
            const std::string name = cellText(row, column::kHostName);
            for (const char ch : name)
                FUZZ_CHECK(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f);
            // And the row is still one line of at most 259 bytes.
            const size_t line = name.size() + 1 + cellText(row, column::kAddress).size() + 1 +
                                cellText(row, column::kHop).size() + 1 + cellText(row, column::kPingTime).size();
            FUZZ_CHECK(line <= kMaxCellText);
        }
    }
    return 0;
}
