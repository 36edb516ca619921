// Fuzz target: the report parser (parseReport) and the support domain taken from a reverse name
// (supportDomain), both fed outside text: a report comes back from the clipboard or a mail, a
// reverse name from any DNS server.
#include "FuzzCheck.h"
#include "linktest/DiagnosticReport.h"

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
    checkSupportDomain(text);
    return 0;
}
