// Cutting and cleaning texts from outside.
#include "shared/OutsideText.h"

#include <algorithm>

namespace tarvelin {

std::string cutText(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    size_t end = maxBytes;
    // Step back over continuation bytes (10xxxxxx) so the cut falls before a whole character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

std::string validUtf8(std::string_view text)
{
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The length of the sequence and the range of its second byte (well-formed UTF-8:
        // no overlong forms, no surrogates, nothing above U+10FFFF).
        size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        size_t good = length == 0 ? 0 : 1;  // bytes of the sequence that fit so far
        while (good > 0 && good < length && i + good < text.size()) {
            const unsigned char next = byte(i + good);
            const unsigned char min = good == 1 ? low : 0x80;
            const unsigned char max = good == 1 ? high : 0xBF;
            if (next < min || next > max)
                break;
            ++good;
        }
        if (length != 0 && good == length) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // The longest start of a sequence that went wrong is one replacement character.
            out += kReplacement;
            i += std::max<size_t>(good, 1);
        }
    }
    return out;
}

}  // namespace tarvelin
