// Composing and reading the DiagnosticReport.
#include "diagnosis/DiagnosticReport.h"

#include "results/Columns.h"
#include "shared/StringTable.h"
#include "results/TableExport.h"
#include "probes/NameService.h"
#include "results/CellText.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <array>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvelin {

namespace {

// Closes a socket on every path.
class SocketFd final {
public:
    // Takes ownership of fd, which may be negative when opening failed; the caller checks get()
    // before using it.
    explicit SocketFd(int fd) : m_fd(fd) {}
    ~SocketFd()
    {
        // A failed socket() leaves -1 here, and there is then nothing to close.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would hold the same descriptor and close it a second time, possibly after the system
    // had given the number to something else.
    SocketFd(const SocketFd&) = delete;
    SocketFd& operator=(const SocketFd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Compares ASCII ranges directly, so the locale has no say. "@", "|", commas and blanks fail, so a
// reverse name that passes can neither add a recipient nor break the report's bar-separated
// header.
bool hostNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// Keeps the report within its block, cutting at a line end when it must be cut.
void limitLength(std::string& report)
{
    if (report.size() <= kMaxReportLength)
        return;
    // The search starts two bytes before the limit so that the line end found still fits whole: a
    // match at 32764 gives a length of exactly 32766. Without any line end the text is cut at the
    // limit itself.
    const size_t lineEnd = report.rfind("\r\n", kMaxReportLength - 2);
    report.resize(lineEnd == std::string::npos ? kMaxReportLength : lineEnd + 2);
}

// Breaks text into lines of at most width characters at blanks (a word longer than that stands
// alone); the blanks at a break go.
std::string wrapLines(std::string_view text, size_t width)
{
    std::string out;
    while (!text.empty()) {
        size_t cut = text.size();
        if (cut > width) {
            // The blank may stand at index width, since it is not part of the line: with width 7,
            // "aaa bbb ccc" breaks at index 7 and gives the full line "aaa bbb".
            cut = text.rfind(' ', width);
            if (cut == std::string_view::npos || cut == 0)
                cut = std::min(text.find(' '), text.size());
        }
        std::string_view line = text.substr(0, cut);
        while (!line.empty() && line.back() == ' ')
            line.remove_suffix(1);
        out.append(line).append("\r\n");
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    }
    return out;
}

// Each hop's finding, for the column after the hop table.
TextColumn findingColumn(const Diagnosis& diagnosis)
{
    TextColumn column{"Finding", {}};
    // Cells are in the order of diagnosis.hops, one for each; composeReport relies on this to set
    // them beside the table rows.
    for (size_t i = 0; i < diagnosis.hops.size(); ++i)
        column.cells.push_back(hopFindingText(diagnosis, i));
    return column;
}

}  // namespace

std::string findingParagraph(const Diagnosis& diagnosis)
{
    constexpr size_t kLineWidth = 76;
    std::string paragraph = wrapLines("Finding: " + findingSentence(diagnosis), kLineWidth);
    // begins is an index into hops, not a hop number: when tracing starts at hop 2, index 0 is hop
    // 2. The number printed is therefore taken from the entry.
    if (diagnosis.begins) {
        const HopDiagnosis& first = diagnosis.hops[*diagnosis.begins];
        paragraph += wrapLines("First hop of the trouble: hop " + std::to_string(first.hop) + ", " +
                                   hostNameCell(first.hostName) + " (" + first.address.text() + ").",
                               kLineWidth);
    }
    // Collects hop numbers as a list such as "3, 5"; when it stays empty the sentence is left out
    // altogether.
    std::string slow;
    for (const HopDiagnosis& hop : diagnosis.hops)
        if (hop.finding == HopFinding::AnswersSlowly || hop.finding == HopFinding::AnswersNoTests)
            slow += (slow.empty() ? "" : ", ") + std::to_string(hop.hop);
    if (!slow.empty())
        paragraph += wrapLines("Hops that only answer tests slowly, no fault on the path: " + slow + ".", kLineWidth);
    return paragraph + "\r\n";
}

std::optional<IpAddress> sourceAddressTowards(const IpAddress& destination)
{
    if (destination.isUnspecified())
        return std::nullopt;
    const bool v6 = destination.isV6();
    // The socket must be of the destination's family for connect to accept the address. From here
    // on, each return closes it through SocketFd.
    const SocketFd fd(::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return std::nullopt;
    // Any port: a UDP connect only picks the route.
    sockaddr_storage to{};
    socklen_t toLength = 0;
    if (v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&to);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(9);
        std::memcpy(&in6->sin6_addr, destination.bytes().data(), 16);
        toLength = sizeof(sockaddr_in6);
    } else {
        auto* in = reinterpret_cast<sockaddr_in*>(&to);
        in->sin_family = AF_INET;
        in->sin_port = htons(9);
        // v4() goes in without htonl, and fromV4 below takes s_addr back the same way, so both
        // work in network byte order.
        in->sin_addr.s_addr = destination.v4();
        toLength = sizeof(sockaddr_in);
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), toLength) != 0)
        return std::nullopt;
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    // After connect, the socket's own name holds the local address that the kernel chose for this
    // route.
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&from), &length) != 0)
        return std::nullopt;
    IpAddress source;
    if (v6) {
        std::array<uint8_t, 16> bytes{};
        std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(&from)->sin6_addr, 16);
        source = IpAddress::fromV6(bytes);
    } else {
        source = IpAddress::fromV4(reinterpret_cast<const sockaddr_in*>(&from)->sin_addr.s_addr);
    }
    // An unspecified address names no interface, so it counts as no answer.
    if (source.isUnspecified())
        return std::nullopt;
    return source;
}

LocalEnd findLocalEnd(const IpAddress& destination, NameService* names, const CancelSignal* cancel)
{
    LocalEnd local;
    const std::optional<IpAddress> source = sourceAddressTowards(destination);
    // Without a source address there is nothing to look up; the report then falls back on the
    // machine's own host name.
    if (!source)
        return local;
    local.address = *source;
    NameService& resolver = names != nullptr ? *names : systemNameService();
    // A lookup that yields no name leaves the string empty; the address found is kept either way.
    local.reverseName = resolver.lookupAddress(*source, cancel).name.value_or(std::string{});
    return local;
}

std::string supportDomain(std::string_view reverseName)
{
    if (!reverseName.empty() && reverseName.back() == '.')  // a fully qualified name's root dot
        reverseName.remove_suffix(1);
    if (reverseName.empty())
        return {};
    for (size_t i = 0; i < reverseName.size(); ++i) {
        const char c = reverseName[i];
        // Empty labels are refused along with foreign characters: a dot may neither come first nor
        // follow another dot, so ".net" and "a..net" give no domain.
        if (!hostNameChar(c) || (c == '.' && (i == 0 || reverseName[i - 1] == '.')))
            return {};
    }
    const size_t last = reverseName.rfind('.');
    if (last == std::string_view::npos)
        return std::string(reverseName);
    // Searches for the dot before the last one: "host.pool.example.net" has them at 9 and 17, so
    // the result starts at 10, "example.net". The test for 0 keeps last - 1 from wrapping around.
    const size_t secondLast = last == 0 ? std::string_view::npos : reverseName.rfind('.', last - 1);
    return std::string(secondLast == std::string_view::npos ? reverseName : reverseName.substr(secondLast + 1));
}

std::string reportDateLine(int64_t unixMs, int utcOffsetMinutes)
{
    // The civil date of the local day (days from 1970-01-01), without the C library's time zone.
    const int64_t localSeconds = unixMs / 1000 - (unixMs % 1000 < 0 ? 1 : 0) + int64_t{utcOffsetMinutes} * 60;
    int64_t days = localSeconds / 86400;
    int64_t secondOfDay = localSeconds % 86400;
    // The same rounding for days: local second -1 becomes 23:59:59 of day -1.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    // Howard Hinnant's civil_from_days.
    const int64_t z = days + 719468;
    // An era is 400 years, always 146097 days; the subtraction rounds negative values down. For
    // 719468 the era is 4 and the day within it, doe, is 135080.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365: (135080 - 92 + 3 - 0) / 365 gives year 369
    // of the era, and doy below becomes 306.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, so 10 and 11 are January and February, which belong to the
    // next civil year. Day 306 gives mp 10, day 1, month 1, and the year 369 + 1600 + 1 = 1970.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    // The sign is printed on its own, so hours and minutes come from the absolute value: -330
    // becomes "-0530".
    const int offset = utcOffsetMinutes < 0 ? -utcOffsetMinutes : utcOffsetMinutes;
    char line[80];
    std::snprintf(line, sizeof line, "Date: %04lld-%02lld-%02lld %02lld:%02lld:%02lld %c%02d%02d\r\n",
                  static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(secondOfDay / 3600), static_cast<long long>(secondOfDay / 60 % 60),
                  static_cast<long long>(secondOfDay % 60), utcOffsetMinutes < 0 ? '-' : '+', offset / 60 % 100,
                  offset % 60);
    return line;
}

int localUtcOffsetMinutes(int64_t unixMs)
{
    // The offset is that of the given moment, not of now, so summer time counts if it applied
    // then. When the conversion fails, the offset is 0.
    const time_t t = static_cast<time_t>(unixMs / 1000);
    struct tm local {};
    if (localtime_r(&t, &local) == nullptr)
        return 0;
    return static_cast<int>(local.tm_gmtoff / 60);
}

std::string composeReport(const std::vector<ResultRow>& rows, int hopFigure, std::string_view ratingName,
                          const LocalEnd& local, const Diagnosis* diagnosis, const ProbeKind& probe,
                          const ReportStamp& stamp)
{
    std::string report;

    // Header. Without a support domain the recipient stays empty: the mail program asks for one
    // rather than being handed "support@" alone.
    const std::string domain = supportDomain(local.reverseName);
    const std::string hops = std::to_string(hopFigure);
    // parseReport reads this header back: "12||" yields hop figure 12 and an empty recipient, and
    // the rest is the body.
    report = domain.empty() ? hops + "||" : formatText(text::kReportHeader, {hops, domain});

    report += formatText(loadString(sid::kReportIntro), {ratingName});
    if (diagnosis != nullptr)
        report += findingParagraph(*diagnosis);

    std::string localName;
    std::string localAddress;
    if (local.address) {
        localAddress = local.address->text();
        // An address without a reverse name stands in for its own name, so the route line has no
        // gap.
        localName = local.reverseName.empty() ? localAddress : local.reverseName;
    } else {
        localName = localHostName();
        if (localName.empty())
            localName = "localhost";
        localAddress = "unknown address";
    }

    std::string lastName;
    std::string lastAddress;
    // With no rows both texts stay empty, and the route line is still written.
    if (!rows.empty()) {
        lastName = hostNameText(rows.back());
        lastAddress = rows.back().address.text();
    }
    report += formatText(loadString(sid::kReportRoute), {localName, localAddress, lastName, lastAddress});
    // A network may treat echoes apart from the game's own traffic: the reader learns which.
    report += "Probe: " + probeKindDescription(probe) + "\r\n";
    // When, in the player's time with its offset, so the provider can find it in its own logs.
    if (stamp.unixMs)
        report += reportDateLine(*stamp.unixMs, stamp.utcOffsetMinutes);
    // The trace skips the player's own router: the reader must not take hop 1 for missing.
    if (stamp.firstHop == 2)
        report += "Hop 1 (the player's own router) was not probed; the table starts at hop 2.\r\n";
    else if (stamp.firstHop > 2)
        report += "Hops 1 to " + std::to_string(stamp.firstHop - 1) + " were not probed; the table starts at hop " +
                  std::to_string(stamp.firstHop) + ".\r\n";

    // Zero-filled first: a column past the eight listed widths gets width 0, which drops it from
    // the table. The copy needs kColumnCount to be at least 8.
    std::array<int, kColumnCount> widths{};
    std::copy(std::begin(kReportColumnWidths), std::end(kReportColumnWidths), widths.begin());
    // The hop table stays as it is; the findings and the networks stand after it.
    std::vector<TextColumn> after;
    // Findings are matched to rows by position alone, so a diagnosis with another number of hops
    // gets no column; its paragraph above still appears.
    if (diagnosis != nullptr && diagnosis->hops.size() == rows.size())
        after.push_back(findingColumn(*diagnosis));
    after.push_back(networkColumn(rows));
    report += withColumns(exportTable(rows, charsFromDialogUnits(widths)), after);
    if (const std::string sources = ownerSourcesText(rows); !sources.empty())
        report += "Networks from " + sources + ".\r\n";

    // Must come last, once everything is appended. The cut takes from the end, so the header and
    // introduction outlast the table's last rows.
    limitLength(report);
    return report;
}

ReportParts parseReport(std::string_view report)
{
    // recipient and body are views into report, so the caller must keep that text alive as long as
    // it uses them.
    ReportParts parts;
    const size_t first = report.find('|');
    if (first == std::string_view::npos) {
        parts.body = report;
        return parts;
    }
    parts.hasHeader = true;
    for (size_t i = 0; i < first && report[i] >= '0' && report[i] <= '9'; ++i) {
        // Checked before multiplying: the largest figure that goes on is 99,999,999, which grows
        // to at most 999,999,999 and fits an int. Reading also stops at the first character that
        // is no digit.
        if (parts.hopFigure > 99'999'999)
            break;  // no route has that many hops; keep the figure from overflowing
        parts.hopFigure = parts.hopFigure * 10 + (report[i] - '0');
    }
    const size_t second = report.find('|', first + 1);
    if (second == std::string_view::npos) {
        // With a single bar, all that follows it is the recipient and the body stays empty.
        parts.recipient = report.substr(first + 1);
        return parts;
    }
    parts.recipient = report.substr(first + 1, second - first - 1);
    // Only the first two bars divide the text; later ones belong to the body.
    parts.body = report.substr(second + 1);
    return parts;
}

}  // namespace tarvelin
