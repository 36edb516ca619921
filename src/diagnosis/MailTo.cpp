// Building the mailto: URL for the report.
#include "diagnosis/MailTo.h"

namespace tarvelin {

namespace {

bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendEscaped(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

}  // namespace

std::string percentEncode(std::string_view text, std::string_view keep, bool lineEnds)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (lineEnds && (c == '\r' || c == '\n')) {
            // Mail wants CR LF; a lone CR or LF is one line end too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "%0D%0A";
        } else if (unreserved(c) || (c != '%' && keep.find(static_cast<char>(c)) != std::string_view::npos)) {
            out += static_cast<char>(c);
        } else {
            appendEscaped(out, c);
        }
    }
    return out;
}

std::string buildMailtoUrl(std::string_view recipient, std::string_view subject, std::string_view body)
{
    // An address has no blanks, control characters or 8-bit bytes; one that does is dropped
    // rather than handed on, and the mail program asks for the recipient instead.
    for (const char c : recipient) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= ' ' || u >= 0x7F) {
            recipient = {};
            break;
        }
    }
    // "@" may stand as it is in an address; everything that could end the address
    // ("?", "&", ",", "%", "#") is escaped.
    std::string url = "mailto:" + percentEncode(recipient, "@");
    url += "?subject=" + percentEncode(subject, {}, true);
    url += "&body=" + percentEncode(body, {}, true);
    return url;
}

}  // namespace tarvelin
