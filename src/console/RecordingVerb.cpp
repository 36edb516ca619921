// Printing a recording: the times of --since and --until, and the text, CSV and JSON forms.
#include "console/RecordingVerb.h"

#include "console/RouteReport.h"
#include "recording/RecordingExport.h"
#include "recording/RecordingReader.h"
#include "results/Timeline.h"
#include "shared/OutsideText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <unordered_map>

namespace tarvelin {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day is the last day of its year.
    y -= m <= 2;
    // Division truncates towards zero, so the shift by 399 makes negative years round down to
    // their 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from 1 March as 0: 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself, era 4 and doe 135080 give 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// m must be 1 to 12, since it indexes the table; isoTime checks the month first.
unsigned daysInMonth(int64_t y, unsigned m)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// Reads exactly n digits at pos.
bool digits(std::string_view s, size_t& pos, size_t n, int& value)
{
    // pos moves only on success. After a failure value may hold part of a number, so callers give
    // up the whole text.
    if (pos + n > s.size())
        return false;
    value = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += n;
    return true;
}

// Reads a minus sign, digits and one unit letter as a time before nowMs: "-90m" is 90 * 60,000 =
// 5,400,000 ms earlier. Signs, spaces or fractions within the number are refused.
std::optional<int64_t> relativeTime(std::string_view text, int64_t nowMs)
{
    if (text.size() < 3 || text[0] != '-')
        return std::nullopt;
    int64_t unit = 0;
    switch (text.back()) {
    case 's': unit = 1000; break;
    case 'm': unit = 60'000; break;
    case 'h': unit = 3'600'000; break;
    case 'd': unit = 86'400'000; break;
    case 'w': unit = 7 * 86'400'000LL; break;
    default: return std::nullopt;
    }
    const std::string_view number = text.substr(1, text.size() - 2);
    // Nine digits keep the product within 64 bits even for weeks: 999,999,999 * 604,800,000 is
    // about 6 * 10^17.
    if (number.empty() || number.size() > 9)
        return std::nullopt;
    int64_t n = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return nowMs - n * unit;
}

// Walks the text once with pos, from the date through the optional time, seconds, fraction and
// zone, and returns milliseconds since 1970 UTC. A date alone means local midnight, as the time
// fields stay 0.
std::optional<int64_t> isoTime(std::string_view s)
{
    size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
    // The order within the condition matters: each length test comes before the s[pos++] that it
    // guards.
    if (!digits(s, pos, 4, year) || pos >= s.size() || s[pos++] != '-' || !digits(s, pos, 2, month) ||
        pos >= s.size() || s[pos++] != '-' || !digits(s, pos, 2, day))
        return std::nullopt;
    // The month is tested before daysInMonth uses it as an index. The day is held to its own
    // month, so 2027-02-29 is refused here and mktime never gets to turn it into 1 March.
    if (month < 1 || month > 12 || day < 1 || unsigned(day) > daysInMonth(year, unsigned(month)))
        return std::nullopt;
    std::optional<int> offsetMinutes;  // none: local time
    if (pos < s.size()) {
        if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ')
            return std::nullopt;
        ++pos;
        if (!digits(s, pos, 2, hour) || pos >= s.size() || s[pos++] != ':' || !digits(s, pos, 2, minute))
            return std::nullopt;
        if (pos < s.size() && s[pos] == ':') {
            ++pos;
            if (!digits(s, pos, 2, second))
                return std::nullopt;
            if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
                ++pos;
                // Up to milliseconds; further digits are ignored.
                size_t n = 0;
                // Digits after the third are passed over but still counted. ".5" leaves millis at
                // 5 with n = 1, and the loop below scales it to 500; ".1239" gives 123.
                for (; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, ++n)
                    if (n < 3)
                        millis = millis * 10 + (s[pos] - '0');
                if (n == 0)
                    return std::nullopt;
                for (; n < 3; ++n)
                    millis *= 10;
            }
        }
        if (hour > 23 || minute > 59 || second > 59)
            return std::nullopt;
        if (pos < s.size()) {
            if (s[pos] == 'Z' || s[pos] == 'z') {
                offsetMinutes = 0;
                ++pos;
            } else if (s[pos] == '+' || s[pos] == '-') {
                // The offset may be written +05:30, +0530 or +05; the first two give 330 minutes.
                const int sign = s[pos++] == '-' ? -1 : 1;
                int oh = 0, om = 0;
                if (!digits(s, pos, 2, oh))
                    return std::nullopt;
                if (pos < s.size() && s[pos] == ':')
                    ++pos;
                if (pos < s.size() && !digits(s, pos, 2, om))
                    return std::nullopt;
                if (oh > 23 || om > 59)
                    return std::nullopt;
                offsetMinutes = sign * (oh * 60 + om);
            }
        }
    }
    // Text left over makes the whole time invalid. This also catches an unknown character where
    // the zone would stand, which the branches above leave unread.
    if (pos != s.size())
        return std::nullopt;
    // With a zone given, the calendar arithmetic is done here, independent of the machine's zone.
    // The offset is subtracted, as local time runs ahead of UTC by that much: 18:00+02:00 is 16:00
    // UTC.
    if (offsetMinutes) {
        const int64_t seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 +
                                second - int64_t{*offsetMinutes} * 60;
        return seconds * 1000 + millis;
    }
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;  // whatever the zone's rules say for that day
    // mktime reads the fields in the machine's own time zone, so a text without a zone can mean
    // another moment on another machine.
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1) && !(year == 1969 && month == 12 && day == 31))
        return std::nullopt;
    return int64_t{t} * 1000 + millis;
}

std::string localText(int64_t ms)
{
    return localTimeText(std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)));
}

// A JSON string; a name from outside that is no valid UTF-8 has U+FFFD where it breaks.
std::string json(const std::string& text)
{
    // The result brings its own quotes and escapes, so callers write it bare, in the same places
    // where they write null. Without the replace handler, dump throws on invalid UTF-8.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// For the text form: printText passes the path, the targets and the host names through here, while
// the JSON form relies on json().
std::string safeText(const std::string& outside) { return terminalText(validUtf8(outside)); }

// Takes a double because averages have fractions; callers widen whole microseconds first. A
// missing value becomes a JSON null.
std::string msOrNull(const std::optional<double>& micros)
{
    return micros ? recordedMs(*micros) : std::string("null");
}

// The lanes of one target by id.
std::unordered_map<int64_t, const RecordedLane*> byId(const std::vector<RecordedLane>& lanes)
{
    // The map points into lanes, so that vector must outlive it and must not grow meanwhile. If an
    // id occurs twice, the later lane wins.
    std::unordered_map<int64_t, const RecordedLane*> map;
    for (const RecordedLane& lane : lanes)
        map[lane.id] = &lane;
    return map;
}

// The routes in effect over [from, to): the last one before from and every one after it.
std::vector<RecordedRoute> routesIn(const std::vector<RecordedRoute>& routes, int64_t from, int64_t to)
{
    // Relies on routes being in time order. With routes at 100, 200 and 300 and the range [250,
    // 400), 100 is taken, 200 replaces it, and 300 joins: the result is 200 and 300.
    std::vector<RecordedRoute> out;
    for (const RecordedRoute& r : routes) {
        if (r.timeMs >= to)
            break;
        if (r.timeMs < from && !out.empty())
            out.clear();
        out.push_back(r);
    }
    return out;
}

// Writes the JSON by hand while the reader delivers the entries, so the probes are never collected
// in memory. Each element writes the separator before itself, a line break for the first and a
// comma for the others. A read error returns false with the document cut off where it stood; the
// caller then reports the reader's error.
bool printJson(RecordingReader& reader, const std::vector<std::string>& targets, const RecordingRequest& request,
               int64_t from, int64_t to, std::ostream& out)
{
    // An end that was not given is written as null; from and to then hold the limits of int64_t,
    // which are no times to print.
    out << "{\n  \"program\": \"Tarvelin\",\n  \"version\": " << json(TARVELIN_VERSION) << ",\n  \"recording\": "
        << json(reader.path()) << ",\n  \"since\": " << (request.since ? json(isoTimeUtc(from)) : "null")
        << ",\n  \"until\": " << (request.until ? json(isoTimeUtc(to)) : "null") << ",\n  \"targets\": [";
    for (size_t t = 0; t < targets.size(); ++t) {
        const std::string& target = targets[t];
        std::vector<RecordedLane> lanes;
        std::vector<RecordedRoute> routes;
        if (!reader.lanes(target, lanes) || !reader.routes(target, routes))
            return false;
        out << (t == 0 ? "\n" : ",\n") << "    {\n      \"target\": " << json(target) << ",\n      \"routes\": [";
        const std::vector<RecordedRoute> shown = routesIn(routes, from, to);
        for (size_t r = 0; r < shown.size(); ++r) {
            const RecordedRoute& route = shown[r];
            out << (r == 0 ? "\n" : ",\n") << "        {\"time\": " << json(isoTimeUtc(route.timeMs))
                << ", \"destination\": " << (route.destination.isUnspecified() ? "null" : json(route.destination.text()))
                << ", \"probe\": " << json(probeKindText(route.probe)) << ", \"hops\": [";
            for (size_t h = 0; h < route.hops.size(); ++h) {
                const RouteHop& hop = route.hops[h];
                // A hop without an address or a name keeps its entry, with null in that place, so
                // the hop numbers stay complete.
                out << (h == 0 ? "" : ", ") << "{\"hop\": " << hop.hop << ", \"address\": "
                    << (hop.address.isUnspecified() ? "null" : json(hop.address.text()))
                    << ", \"host\": " << (hop.name.empty() ? "null" : json(hop.name)) << "}";
            }
            out << "]}";
        }
        out << (shown.empty() ? "" : "\n      ") << "],\n      \"lanes\": [";
        for (size_t l = 0; l < lanes.size(); ++l) {
            const RecordedLane& lane = lanes[l];
            out << (l == 0 ? "\n" : ",\n") << "        {\"hop\": " << lane.hop << ", \"address\": "
                << json(lane.address.text()) << ", \"host\": " << (lane.name.empty() ? "null" : json(lane.name))
                << ", \"destination\": " << (lane.destination ? "true" : "false")
                << ", \"probe\": " << json(probeKindText(lane.probe)) << "}";
        }
        out << (lanes.empty() ? "" : "\n      ") << "],\n      \"summaries\": [";
        const auto lane = byId(lanes);
        // The fields that summaries and probes share. An entry whose lane id is unknown gets hop 0
        // and an empty address, which keeps the document well formed.
        const auto where = [&](int64_t id) {
            const auto it = lane.find(id);
            const RecordedLane* l = it != lane.end() ? it->second : nullptr;
            return "\"hop\": " + std::to_string(l ? l->hop : 0) + ", \"address\": " + json(l ? l->address.text() : "");
        };
        // Summaries come before the raw probes: the array of probes opens with the first one.
        size_t summaries = 0, probes = 0;
        const bool ok = reader.visit(
            target, from, to, 0,
            [&](const RecordedSummary& s) {
                out << (summaries++ == 0 ? "\n" : ",\n") << "        {\"time\": " << json(isoTimeUtc(s.startMs))
                    << ", \"seconds\": " << s.widthMs / 1000 << ", " << where(s.lane) << ", \"sent\": " << s.sent
                    << ", \"lost\": " << s.lost << ", \"bestMs\": "
                    << msOrNull(s.minMicros ? std::optional<double>(*s.minMicros) : std::nullopt)
                    << ", \"averageMs\": " << msOrNull(s.averageMicros()) << ", \"worstMs\": "
                    << msOrNull(s.maxMicros ? std::optional<double>(*s.maxMicros) : std::nullopt) << "}";
            },
            [&](const RecordedProbe& p) {
                // The first probe closes the summaries array and opens its own. This must come
                // before the statement below, which raises probes.
                if (probes == 0)
                    out << (summaries == 0 ? "" : "\n      ") << "],\n      \"probes\": [";
                out << (probes++ == 0 ? "\n" : ",\n") << "        {\"time\": " << json(isoTimeUtc(p.timeMs)) << ", "
                    << where(p.lane) << ", \"roundTripMs\": "
                    << msOrNull(p.roundTripMicros ? std::optional<double>(*p.roundTripMicros) : std::nullopt) << "}";
            });
        if (!ok)
            return false;
        // With no probe in the range the callback never switched arrays, so it is done here;
        // otherwise summaries would stay open and the probes key would be missing.
        if (probes == 0)
            out << (summaries == 0 ? "" : "\n      ") << "],\n      \"probes\": [";
        out << (probes == 0 ? "" : "\n      ") << "]\n    }";
    }
    out << (targets.empty() ? "" : "\n  ") << "]\n}\n";
    return true;
}

// Per lane over the range: the figures of the report's hop table.
struct LaneFigures {
    // Counts the lost probes too; the answered ones are sent - lost.
    uint64_t sent = 0;
    uint64_t lost = 0;
    // 32 bits would overflow after about 4295 seconds of added round trips, which is some 86,000
    // answers of 50 ms.
    uint64_t sumMicros = 0;
    // Starts at the maximum so that the first answer replaces it. It means nothing while no answer
    // has come, and printText then leaves the cell blank.
    uint32_t best = std::numeric_limits<uint32_t>::max();
    uint32_t worst = 0;
};

std::string oneDecimal(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Microseconds as ms in tenths, rounded as the report rounds them.
std::string tenthsOfMs(double micros) { return oneDecimal(std::round(micros / 100.0) / 10.0); }

// Works in two steps for each target: the visit adds summaries and raw probes up per lane, then
// the table is laid out from those sums. The column widths need all rows, so no row is printed
// before the last one is built.
bool printText(RecordingReader& reader, const std::vector<std::string>& targets, int64_t from, int64_t to,
               std::ostream& out)
{
    out << "Recording " << safeText(reader.path()) << "\n";
    for (const std::string& target : targets) {
        std::vector<RecordedLane> lanes;
        std::vector<RecordedRoute> routes;
        if (!reader.lanes(target, lanes) || !reader.routes(target, routes))
            return false;
        // A lane gets an entry only when something of it falls in the range, so an empty map means
        // that the target has nothing to show.
        std::map<int64_t, LaneFigures> figures;
        int64_t first = std::numeric_limits<int64_t>::max(), last = std::numeric_limits<int64_t>::min();
        const bool ok = reader.visit(
            target, from, to, 0,
            [&](const RecordedSummary& s) {
                LaneFigures& f = figures[s.lane];
                f.sent += s.sent;
                f.lost += s.lost;
                f.sumMicros += s.sumMicros;
                // The best and worst times are optional and count only where the summary has them.
                if (s.minMicros)
                    f.best = std::min(f.best, *s.minMicros);
                if (s.maxMicros)
                    f.worst = std::max(f.worst, *s.maxMicros);
                // A summary covers a span that may reach past the range, so the times shown are
                // clipped to it. For a start of 60,000 and a width of 60,000 in the range [90,000,
                // 100,000), first is 90,000 and last 99,999. The counts above are added whole.
                first = std::min(first, std::max(s.startMs, from));
                last = std::max(last, std::min(s.startMs + s.widthMs, to) - 1);
            },
            [&](const RecordedProbe& p) {
                LaneFigures& f = figures[p.lane];
                ++f.sent;
                if (!p.roundTripMicros) {
                    ++f.lost;
                } else {
                    f.sumMicros += *p.roundTripMicros;
                    f.best = std::min(f.best, *p.roundTripMicros);
                    f.worst = std::max(f.worst, *p.roundTripMicros);
                }
                first = std::min(first, p.timeMs);
                last = std::max(last, p.timeMs);
            });
        if (!ok)
            return false;
        out << "\n" << safeText(target);
        if (figures.empty()) {
            out << ": no probes in this range\n";
            continue;
        }
        out << ", " << localText(first) << " to " << localText(last) << "\n";
        const std::vector<RecordedRoute> shown = routesIn(routes, from, to);
        // The first route shown was in effect at the start and is no change. Its address tells it
        // apart, so the loop must go by reference. Changes before the first entry found are left
        // out too.
        for (const RecordedRoute& r : shown)
            if (r.timeMs >= first && &r != &shown.front())
                out << "Route changed at " << localText(r.timeMs) << "\n";

        using Row = std::vector<std::string>;
        // The headings are an ordinary row, so they count towards the widths. The column numbers
        // 1, 2 and 9 used for alignment below depend on this order.
        std::vector<Row> rows = {{"Hop", "Host", "Address", "Loss%", "Sent", "Recv", "Avg", "Best", "Worst", "Probe"}};
        for (const RecordedLane& lane : lanes) {
            // Rows follow the reader's order of lanes, not the map's order of ids; lanes without
            // entries in the range are skipped.
            const auto it = figures.find(lane.id);
            if (it == figures.end())
                continue;
            const LaneFigures& f = it->second;
            const uint64_t received = f.sent - f.lost;
            Row row = {std::to_string(lane.hop), safeText(lane.name), lane.address.text(),
                       oneDecimal(f.sent ? 100.0 * double(f.lost) / double(f.sent) : 0.0), std::to_string(f.sent),
                       std::to_string(received)};
            // Answers of 60,300 microseconds in total over 3 probes print an average of 20.1. With
            // every probe lost, three blank cells avoid a division by zero and keep Probe in its
            // column.
            if (received > 0)
                for (double v : {double(f.sumMicros) / double(received), double(f.best), double(f.worst)})
                    row.push_back(tenthsOfMs(v));
            else
                row.insert(row.end(), {"", "", ""});
            row.push_back(probeKindText(lane.probe));
            rows.push_back(std::move(row));
        }
        // Aligned columns: numbers to the right, names and addresses to the left.
        std::vector<size_t> width(rows.front().size(), 0);
        for (const Row& row : rows)
            for (size_t c = 0; c < row.size(); ++c)
                width[c] = std::max(width[c], row[c].size());
        for (const Row& row : rows) {
            std::string line;
            for (size_t c = 0; c < row.size(); ++c) {
                const bool left = c == 1 || c == 2 || c == 9;
                const std::string pad(width[c] - row[c].size(), ' ');
                line += (c == 0 ? "" : "  ") + (left ? row[c] + pad : pad + row[c]);
            }
            // The last column is padded on the right like the other left-aligned ones; these
            // spaces are dropped.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            out << line << "\n";
        }
    }
    out << "\nTimes in ms\n";
    return true;
}

}  // namespace

// The leading minus can decide the form because an absolute time starts with a digit of its year.
// Empty text goes to isoTime, which refuses it.
std::optional<int64_t> parseRecordingTime(std::string_view text, int64_t nowMs)
{
    if (text == "now")
        return nowMs;
    if (!text.empty() && text[0] == '-')
        return relativeTime(text, nowMs);
    return isoTime(text);
}

// Checks the times, opens the recording and settles the targets before anything is written, so an
// error up to there leaves out untouched. Failures return kUsage with the message in error,
// including those of reading the recording.
int runRecordingVerb(const RecordingRequest& request, int64_t nowMs, std::ostream& out, std::string& error)
{
    // The limits of int64_t stand for an open end. The range includes from and excludes to.
    int64_t from = std::numeric_limits<int64_t>::min();
    int64_t to = std::numeric_limits<int64_t>::max();
    // One loop serves both options: given points to the optional text and into to the bound it
    // sets. Both are read against the same nowMs, so "-2h" and "-1h" are exactly an hour apart.
    for (const auto& [name, given, into] :
         {std::tuple{"--since", &request.since, &from}, std::tuple{"--until", &request.until, &to}}) {
        if (!*given)
            continue;
        const std::optional<int64_t> t = parseRecordingTime(**given, nowMs);
        if (!t) {
            error = std::string(name) + " wants a time like 2027-01-04T18:00 (local time), 2027-01-04T18:00Z or -2h, not '" +
                    **given + "'";
            return exitcode::kUsage;
        }
        *into = *t;
    }
    // Equal times are refused as well, since a range that excludes its end would then be empty.
    if (from >= to) {
        error = "--since must come before --until";
        return exitcode::kUsage;
    }
    // A failed open puts its message into error itself; once a reader exists, the message comes
    // from reader->error().
    std::unique_ptr<RecordingReader> reader = RecordingReader::open(request.path, error);
    if (!reader)
        return exitcode::kUsage;
    std::vector<std::string> targets;
    if (!reader->targets(targets)) {
        error = reader->error();
        return exitcode::kUsage;
    }
    if (request.target) {
        // The name must match a recorded target exactly; the message lists the names there are, so
        // that the user can pick one.
        if (std::find(targets.begin(), targets.end(), *request.target) == targets.end()) {
            std::string names;
            for (const std::string& t : targets)
                names += (names.empty() ? "" : ", ") + t;
            error = "the recording has no target '" + *request.target + "'" +
                    (names.empty() ? std::string(" (it holds none yet)") : " (its targets: " + names + ")");
            return exitcode::kUsage;
        }
        // Narrows the list for the JSON and text forms. The CSV form gets the request's target as
        // a name instead, or "" when none was given.
        targets = {*request.target};
    }
    bool ok = true;
    switch (request.format) {
    case ReportFormat::Csv:
        ok = writeRecordingCsv(*reader, request.target.value_or(""), from, to, out);
        break;
    case ReportFormat::Json:
        ok = printJson(*reader, targets, request, from, to, out);
        break;
    case ReportFormat::Text:
        ok = printText(*reader, targets, from, to, out);
        break;
    }
    // Flushed before the result is looked at, so after a read error the part already written still
    // goes out, together with the error code.
    out.flush();
    if (!ok) {
        error = reader->error();
        return exitcode::kUsage;
    }
    return exitcode::kDone;
}

}  // namespace tarvelin
