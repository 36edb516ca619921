// Fuzz target: what the WHOIS client does to a server's reply and to a reverse name:
// convertLineEnds and convertedLength (CR before every LF), displayLineEnds (runs of CR before a
// LF shown as one line break, text ended at a NUL), whoisQueryTerm and whoisQueryLine.
#include "FuzzCheck.h"
#include "probes/Whois.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace {

using namespace tarvelin;

void checkConversion(std::string_view reply)
{
    const std::string converted = convertLineEnds(reply);
    FUZZ_CHECK(convertedLength(reply) == converted.size());
    FUZZ_CHECK(converted.size() == reply.size() + size_t(std::count(reply.begin(), reply.end(), '\n')));
    // Every LF has a CR before it, and taking out the CR before each LF gives the reply back.
    std::string back;
    for (size_t i = 0; i < converted.size(); ++i) {
        if (converted[i] == '\n') {
            FUZZ_CHECK(i > 0 && converted[i - 1] == '\r');
            back.pop_back();
        }
        back.push_back(converted[i]);
    }
    FUZZ_CHECK(back == reply);
}

// Line breaks as a text widget should get them, worked out another way: CRs are held back until
// the next other character shows whether they stood before a LF.
std::string expectedDisplay(std::string_view converted)
{
    std::string shown;
    size_t heldCr = 0;
    for (char c : converted) {
        if (c == '\0')
            break;
        if (c == '\r') {
            ++heldCr;
            continue;
        }
        if (c != '\n')
            shown.append(heldCr, '\r');
        heldCr = 0;
        shown.push_back(c);
    }
    shown.append(heldCr, '\r');
    return shown;
}

void checkDisplay(std::string_view converted)
{
    const std::string shown = displayLineEnds(converted);
    FUZZ_CHECK(shown == expectedDisplay(converted));
    FUZZ_CHECK(shown.size() <= converted.size());
    FUZZ_CHECK(shown.find('\0') == std::string::npos);
    FUZZ_CHECK(shown.find("\r\n") == std::string::npos);
    FUZZ_CHECK(displayLineEnds(shown) == shown);
}

void checkQueryTerm(std::string_view name)
{
    const auto term = whoisQueryTerm(name);
    std::string_view bare = name;
    if (!bare.empty() && bare.back() == '.')
        bare.remove_suffix(1);
    FUZZ_CHECK(term.has_value() == (bare.find('.') != bare.npos));
    if (!term)
        return;
    // The last two labels: the name's end, with exactly one dot.
    FUZZ_CHECK(bare.size() >= term->size() && bare.substr(bare.size() - term->size()) == *term);
    FUZZ_CHECK(std::count(term->begin(), term->end(), '.') == 1);
    FUZZ_CHECK(whoisQueryLine(*term) == "WHOIS " + *term + "\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    checkConversion(reply);
    checkDisplay(convertLineEnds(reply));
    checkDisplay(reply);
    checkQueryTerm(reply);
    return 0;
}
