// Fuzz target: the row-text split (SplitRowText) and the UTF-8-safe cut (CutText). The first two
// input bytes choose the cut's byte limit, the rest is the text.
#include "FuzzCheck.h"
#include "shared/CommandIds.h"
#include "shared/OutsideText.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tarvelin;

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool validUtf8(std::string_view s)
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
    if (validUtf8(text)) {
        FUZZ_CHECK(validUtf8(cut));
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

    // Tab runs separate fields; each field is its text cut to kMaxCellText; at most the
    // ResultList's columns are filled.
    const auto fields = splitRowText(text);
    std::vector<std::string_view> expected;
    for (size_t i = 0; i < text.size() && expected.size() < size_t(column::kCount);) {
        if (text[i] == '\t') {
            ++i;
            continue;
        }
        const size_t end = std::min(text.find('\t', i), text.size());
        expected.push_back(text.substr(i, end - i));
        i = end;
    }
    FUZZ_CHECK(fields.size() == expected.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        FUZZ_CHECK(fields[i] == cutText(expected[i]));
        FUZZ_CHECK(fields[i].size() <= kMaxCellText);
        FUZZ_CHECK(fields[i].find('\t') == std::string::npos);
    }
    return 0;
}
