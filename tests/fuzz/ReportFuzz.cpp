// Fuzz target: the report parser (parseReport), the mailto: URL its parts go into
// (buildMailtoUrl), and the support domain taken from a reverse name (supportDomain). The report
// carries names from any DNS server; none of it may add a header or a recipient to the mail.
#include "FuzzCheck.h"
#include "diagnosis/DiagnosticReport.h"
#include "diagnosis/MailTo.h"

#include <string>
#include <string_view>

namespace {

using namespace tarvelin;

bool within(std::string_view part, std::string_view whole)
{
    const auto begin = reinterpret_cast<uintptr_t>(whole.data());
    const auto p = reinterpret_cast<uintptr_t>(part.data());
    return part.empty() || (p >= begin && p + part.size() <= begin + whole.size());
}

void checkReport(std::string_view report)
{
    const ReportParts parts = parseReport(report);
    FUZZ_CHECK(within(parts.recipient, report) && within(parts.body, report));
    FUZZ_CHECK(parts.hopFigure >= 0 && parts.hopFigure <= 999'999'999);
    const size_t first = report.find('|');
    FUZZ_CHECK(parts.hasHeader == (first != report.npos));
    if (!parts.hasHeader) {
        FUZZ_CHECK(parts.hopFigure == 0 && parts.recipient.empty() && parts.body == report);
        return;
    }
    // The hop figure is the leading digits before the first "|", as far as they go.
    int figure = 0;
    size_t digits = 0;
    while (digits < first && report[digits] >= '0' && report[digits] <= '9')
        ++digits;
    for (size_t i = 0; i < digits && figure <= 99'999'999; ++i)
        figure = figure * 10 + (report[i] - '0');
    FUZZ_CHECK(parts.hopFigure == figure);
    // "figure|recipient|body": the recipient holds no "|", the body is all the rest.
    FUZZ_CHECK(parts.recipient.find('|') == std::string_view::npos);
    FUZZ_CHECK(parts.recipient.data() == report.data() + first + 1 || parts.recipient.empty());
    const size_t second = report.find('|', first + 1);
    if (second == report.npos) {
        FUZZ_CHECK(parts.recipient == report.substr(first + 1) && parts.body.empty());
    } else {
        FUZZ_CHECK(parts.recipient == report.substr(first + 1, second - first - 1));
        FUZZ_CHECK(parts.body == report.substr(second + 1));
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;  // the encoder writes capitals only
}

// Undoes percent-encoding; a "%" not followed by two hex digits breaks the property.
std::string decoded(std::string_view encoded)
{
    std::string out;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            out += encoded[i];
            continue;
        }
        FUZZ_CHECK(i + 2 < encoded.size() && hexValue(encoded[i + 1]) >= 0 && hexValue(encoded[i + 2]) >= 0);
        out += char(hexValue(encoded[i + 1]) * 16 + hexValue(encoded[i + 2]));
        i += 2;
    }
    return out;
}

// Every line end (CR LF, lone CR, lone LF) as CR LF, the way mail wants it.
std::string crlfLines(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// The URL has exactly its three parts; the recipient comes through whole or not at all, the body
// whole with its line ends as CR LF.
void checkMailto(const ReportParts& parts)
{
    const std::string url = buildMailtoUrl(parts.recipient, "Subject", parts.body);
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        FUZZ_CHECK(u > ' ' && u < 0x7F);
    }
    FUZZ_CHECK(url.rfind("mailto:", 0) == 0);
    const size_t question = url.find('?');
    FUZZ_CHECK(question != url.npos && url.find('?', question + 1) == url.npos);
    const size_t amp = url.find('&');
    FUZZ_CHECK(amp != url.npos && url.find('&', amp + 1) == url.npos);
    FUZZ_CHECK(url.compare(question, 9, "?subject=") == 0 && url.compare(amp, 6, "&body=") == 0);
    FUZZ_CHECK(url.find('#') == url.npos && url.find(',') == url.npos);

    const std::string recipient = decoded(std::string_view(url).substr(7, question - 7));
    bool plain = true;
    for (char c : parts.recipient) {
        const auto u = static_cast<unsigned char>(c);
        plain = plain && u > ' ' && u < 0x7F;
    }
    FUZZ_CHECK(recipient == (plain ? std::string(parts.recipient) : std::string()));
    FUZZ_CHECK(decoded(std::string_view(url).substr(question + 9, amp - question - 9)) == "Subject");
    FUZZ_CHECK(decoded(std::string_view(url).substr(amp + 6)) == crlfLines(parts.body));
}

bool hostNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// The domain goes into a mail recipient: only host-name characters, no empty label inside, no
// more than two labels, and always the end of the name.
void checkSupportDomain(std::string_view name)
{
    const std::string domain = supportDomain(name);
    if (domain.empty())
        return;
    for (char c : domain)
        FUZZ_CHECK(hostNameChar(c));
    FUZZ_CHECK(domain.front() != '.');
    FUZZ_CHECK(domain.find("..") == std::string::npos);
    size_t dots = 0;
    for (char c : domain)
        dots += c == '.';
    FUZZ_CHECK(dots <= 2);
    std::string_view bare = name;
    if (!bare.empty() && bare.back() == '.')
        bare.remove_suffix(1);
    FUZZ_CHECK(bare.size() >= domain.size() && bare.substr(bare.size() - domain.size()) == domain);
    FUZZ_CHECK(supportDomain(domain + ".") == supportDomain(domain) || domain.back() == '.');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkReport(text);
    checkMailto(parseReport(text));
    checkSupportDomain(text);
    return 0;
}
