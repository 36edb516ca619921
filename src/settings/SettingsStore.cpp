// Loading and saving TARVELIN.INI: host history, game servers, the Options record, window
// placement and column widths.
#include "settings/SettingsStore.h"

#include "shared/DialogUnits.h"
#include "shared/HostList.h"
#include "shared/Options.h"
#include "shared/StringTable.h"
#include "settings/IniFile.h"
#include "settings/OptionLimits.h"
#include "shared/UserFolders.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace tarvelin {

namespace {

constexpr int kColumnCount = 10;  // Col_0 to Col_9: the list's columns

std::string sectionName(int id) { return std::string(loadString(id)); }
std::string fileName() { return std::string(loadString(sid::kIniFileName)); }

bool equalNoCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        return low(x) == low(y);
    });
}

// A number of the settings file as a 16-bit word: blanks, an optional sign and the digits up to
// the first other character; no digits give 0. The arithmetic wraps, so the result is the
// value modulo 65536 however long the number is (-1 gives 65535, 70000 gives 4464).
uint16_t profileWord(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    uint32_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = v * 10u + static_cast<uint32_t>(s[i] - '0');
    return static_cast<uint16_t>(negative ? 0u - v : v);
}

// A pixel measure as the 16-bit value the settings file holds.
uint16_t word(int pixels) { return static_cast<uint16_t>(std::clamp(pixels, 0, 0xFFFF)); }

bool isBlankText(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

bool fileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool samePlace(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Creates the directories above path that are missing, private to the user as the per-user
// configuration directory should be.
void makeParentDirectories(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

// What a save writes, measured once so that a second attempt at another file writes the same.
struct Snapshot {
    std::vector<std::string> hosts;  // typed hosts, most recent first
    std::array<uint16_t, kOptionCount> values{};
    bool advanced = false;
    std::array<uint16_t, kColumnCount> columns{};
    uint16_t addressFamily = 0;      // 0 automatic, 4 IPv4 only, 6 IPv6 only
    ProbeKind probe;                 // what the probes send
    std::string lastServer;          // the last Link Test's server; empty: none
    uint16_t linkTestSeconds = 0;    // the basic test's length; 0 the quick test
    AlertRules alertRules;           // the monitor's alerts
    bool alertNotify = true;         // and whether they go to the desktop's notifications
};

// The Options section's key of the address family setting, beside the thirteen words. It is
// there only when a family is chosen, so that a file of an automatic setting stays as it was.
constexpr std::string_view kAddressFamilyKey = "AddressFamily";
// The same for what the probes send ("udp:27015", "tcp:443"): there only when it is not ICMP.
constexpr std::string_view kProbeKey = "Probe";
// The last Link Test's server, as the HostBox showed it: there once a Link Test has run.
constexpr std::string_view kLastServerKey = "LastServer";
// The basic test's length in seconds: there only for a longer test (30, 120 or 300).
constexpr std::string_view kLinkTestSecondsKey = "LinkTestSeconds";
bool longerTestSeconds(uint16_t seconds) { return seconds == 30 || seconds == 120 || seconds == 300; }

// The alerts' rules, each there only when it is not the default, as the keys above.
std::string_view alertKey(AlertField field)
{
    switch (field) {
    case AlertField::SlowMs:
        return "AlertMs";
    case AlertField::BadInARow:
        return "AlertBadInARow";
    case AlertField::GoodInARow:
        return "AlertGoodInARow";
    case AlertField::LossPercent:
        return "AlertLossPercent";
    case AlertField::LossWindow:
        return "AlertLossWindow";
    }
    return {};
}
// "0" when the alerts stay off the desktop's notifications; absent when they go there.
constexpr std::string_view kAlertNotifyKey = "AlertNotify";

// A number of the newer keys, read strictly: blanks around the digits, nothing else. These keys
// were never words of the record, and a typo must not turn a threshold off (as 0 would).
std::optional<uint32_t> strictNumber(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    size_t end = s.size();
    while (end > i && (s[end - 1] == ' ' || s[end - 1] == '\t'))
        --end;
    if (i == end || end - i > 9)
        return std::nullopt;
    uint32_t v = 0;
    for (; i < end; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return std::nullopt;
        v = v * 10u + static_cast<uint32_t>(s[i] - '0');
    }
    return v;
}

Snapshot takeSnapshot(SettingsWindow& window, const Options& rec)
{
    Snapshot s;
    for (const HostEntry& entry : window.hostEntries()) {
        if (s.hosts.size() == kMaxSavedHosts)
            break;
        // Game servers are never written. Neither is an empty entry: "0=" reads back as a
        // missing key and would hide the rest of the history at the next start.
        if (entry.tag != 0 || isBlankText(entry.text))
            continue;
        s.hosts.push_back(entry.text);
    }

    for (int i = 0; i < kProbeOptionCount; ++i)
        s.values[static_cast<size_t>(i)] = rec.get(static_cast<OptionId>(i));
    const DialogBase base = window.dialogBase();
    const PixelRect g = window.restoredGeometry();
    uint16_t width = word(g.width);
    uint16_t height = word(g.height);
    pixelsToDialogUnits(base, &width, &height);
    s.values[static_cast<size_t>(OptionId::Width)] = width;
    s.values[static_cast<size_t>(OptionId::Height)] = height;
    s.values[static_cast<size_t>(OptionId::Left)] = static_cast<uint16_t>(g.left);
    s.values[static_cast<size_t>(OptionId::Top)] = static_cast<uint16_t>(g.top);
    s.values[static_cast<size_t>(OptionId::Advanced)] = rec.get(OptionId::Advanced);
    s.advanced = rec.advanced();
    s.addressFamily = rec.addressFamily();
    s.probe = rec.probeKind();
    s.lastServer = rec.lastServer();
    s.linkTestSeconds = rec.linkTestSeconds();
    s.alertRules = rec.alertRules();
    s.alertNotify = rec.alertNotify();

    for (int i = 0; i < kColumnCount; ++i) {
        uint16_t column = word(window.columnWidth(i));
        pixelsToDialogUnits(base, &column, nullptr);
        s.columns[static_cast<size_t>(i)] = column;
    }
    return s;
}

void writeSnapshot(IniFile& ini, const Snapshot& s)
{
    const std::string hosts = sectionName(sid::kSectionHosts);
    size_t written = 0;
    while (written < s.hosts.size() && ini.setValue(hosts, std::to_string(written), s.hosts[written]))
        ++written;
    // Keys beyond the list are hosts removed from it: left in the file they would come back.
    for (size_t k = written; k < static_cast<size_t>(kMaxSavedHosts); ++k)
        ini.removeValue(hosts, std::to_string(k));

    const std::string opts = sectionName(sid::kSectionOptions);
    for (int i = 0; i < kOptionCount; ++i) {
        const auto id = static_cast<OptionId>(i);
        // In simple mode the file keeps the size of the last run that closed in Advanced mode.
        if (!s.advanced && (id == OptionId::Width || id == OptionId::Height))
            continue;
        ini.setValue(opts, optionKey(id), std::to_string(s.values[static_cast<size_t>(i)]));
    }
    if (s.addressFamily == 4 || s.addressFamily == 6)
        ini.setValue(opts, std::string(kAddressFamilyKey), std::to_string(s.addressFamily));
    else
        ini.removeValue(opts, std::string(kAddressFamilyKey));
    if (s.probe.protocol != ProbeProtocol::Icmp)
        ini.setValue(opts, std::string(kProbeKey), probeKindText(s.probe));
    else
        ini.removeValue(opts, std::string(kProbeKey));
    // An entry text that is blank would read back as none: the key then goes.
    if (!isBlankText(s.lastServer))
        ini.setValue(opts, std::string(kLastServerKey), s.lastServer);
    else
        ini.removeValue(opts, std::string(kLastServerKey));
    if (longerTestSeconds(s.linkTestSeconds))
        ini.setValue(opts, std::string(kLinkTestSecondsKey), std::to_string(s.linkTestSeconds));
    else
        ini.removeValue(opts, std::string(kLinkTestSecondsKey));
    const AlertRules defaults;
    for (const AlertField field : kAlertFields) {
        const uint32_t value = alertValue(s.alertRules, field);
        if (value != alertValue(defaults, field))
            ini.setValue(opts, std::string(alertKey(field)), std::to_string(value));
        else
            ini.removeValue(opts, std::string(alertKey(field)));
    }
    if (!s.alertNotify)
        ini.setValue(opts, std::string(kAlertNotifyKey), "0");
    else
        ini.removeValue(opts, std::string(kAlertNotifyKey));

    const std::string cols = sectionName(sid::kSectionColumns);
    for (int i = 0; i < kColumnCount; ++i)
        ini.setValue(cols, "Col_" + std::to_string(i), std::to_string(s.columns[static_cast<size_t>(i)]));
}

}  // namespace

std::string executableDirectory()
{
    std::string buf(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buf.size()) {
            buf.resize(static_cast<size_t>(n));
            break;
        }
        buf.resize(buf.size() * 2);
    }
    const size_t slash = buf.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? "/" : buf.substr(0, slash);
}

std::string userSettingsFilePath()
{
    const std::string config = xdgFolder("XDG_CONFIG_HOME", ".config");
    if (config.empty())
        return {};
    return config + "/tarvelin/" + fileName();
}

bool isInstalledProgram(const std::string& executableDirectory)
{
    if (executableDirectory.empty())
        return false;
    struct stat st {};
    const std::string entry = executableDirectory + "/" + TARVELIN_DESKTOP_ENTRY_FROM_BIN;
    return ::stat(entry.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string settingsFilePathIn(const std::string& executableDirectory)
{
    const std::string user = userSettingsFilePath();
    if (executableDirectory.empty())
        return user;
    // An install's bin/ folder is shared by other programs and may be written by a package
    // manager: no settings file there, even in ~/.local/bin.
    if (!user.empty() && isInstalledProgram(executableDirectory))
        return user;
    const std::string beside = (executableDirectory == "/" ? "" : executableDirectory) + "/" + fileName();

    struct stat st {};
    const bool besideExists = ::stat(beside.c_str(), &st) == 0;
    const bool besideAbsent = !besideExists && errno == ENOENT;
    const bool besideWritable =
        ::access(executableDirectory.c_str(), W_OK | X_OK) == 0 &&
        (besideExists ? S_ISREG(st.st_mode) && ::access(beside.c_str(), W_OK) == 0 : besideAbsent);
    if (besideWritable)
        return beside;
    // A save to a read-only file beside the executable lands in the per-user file; from then
    // on that one is the user's.
    if (!user.empty() && fileExists(user))
        return user;
    if (besideExists && S_ISREG(st.st_mode))
        return beside;
    return user.empty() ? beside : user;
}

std::string settingsFilePath() { return settingsFilePathIn(executableDirectory()); }

void loadSettings(SettingsWindow& window, Options& rec, const std::string& path)
{
    IniFile ini;
    ini.load(path);  // a missing or unreadable file reads as empty: the defaults stay

    std::vector<HostEntry> listed = window.hostEntries();
    auto append = [&](HostEntry entry) {
        window.appendHostEntry(entry);
        listed.push_back(std::move(entry));
    };
    auto isListed = [&](std::string_view text) {
        return std::any_of(listed.begin(), listed.end(),
                           [&](const HostEntry& e) { return equalNoCase(e.text, text); });
    };

    // The built-in game servers, without a duplicate check.
    for (int id = sid::kGameServerFirst; hasString(id); ++id) {
        append(parseGameServer(loadString(id)));
    }

    // Game servers added by hand; one without an offset is an ordinary typed host.
    const std::string gameServers = sectionName(sid::kSectionGameServers);
    for (int k = 0; k < kMaxSavedHosts; ++k) {
        const std::string v = ini.value(gameServers, std::to_string(k));
        if (v.empty())
            break;
        HostEntry server = parseGameServer(v);
        if (isBlankText(server.text) || isListed(server.text))
            continue;
        append(std::move(server));
    }

    const std::string hosts = sectionName(sid::kSectionHosts);
    for (int k = 0; k < kMaxSavedHosts; ++k) {
        const std::string v = ini.value(hosts, std::to_string(k));
        if (v.empty())
            break;
        std::string text = v.substr(0, v.find(','));
        if (isBlankText(text) || isListed(text))
            continue;
        append({std::move(text), 0, std::nullopt});
    }

    // Width, Height, Left and Top count only when this file gives them.
    std::array<uint16_t, kOptionCount> read{};
    const std::string opts = sectionName(sid::kSectionOptions);
    for (int i = 0; i < kOptionCount; ++i) {
        const auto id = static_cast<OptionId>(i);
        const std::string v = ini.value(opts, optionKey(id));
        if (v.empty())
            continue;
        read[static_cast<size_t>(i)] = profileWord(v);
        rec.set(id, read[static_cast<size_t>(i)]);
    }
    sanitizeLoadedOptions(rec);
    // Anything but 4 or 6 is the automatic choice.
    const uint16_t family = profileWord(ini.value(opts, std::string(kAddressFamilyKey)));
    rec.setAddressFamily(family == 4 || family == 6 ? family : 0);
    // A kind this version cannot read is ICMP echo, which every version has.
    rec.setProbeKind(parseProbeKind(ini.value(opts, std::string(kProbeKey))).value_or(ProbeKind{}));
    rec.setLastServer(ini.value(opts, std::string(kLastServerKey)));
    // Any other length is the quick test.
    const uint16_t seconds = profileWord(ini.value(opts, std::string(kLinkTestSecondsKey)));
    rec.setLinkTestSeconds(longerTestSeconds(seconds) ? seconds : 0);
    // A rule that is no number in its range is the default.
    AlertRules rules = rec.alertRules();
    for (const AlertField field : kAlertFields) {
        const std::string text = ini.value(opts, std::string(alertKey(field)));
        if (text.empty())
            continue;
        const std::optional<uint32_t> v = strictNumber(text);
        const ValueRange range = acceptedRange(field);
        setAlertValue(rules, field, v && *v >= range.min && *v <= range.max ? *v : alertValue(AlertRules{}, field));
    }
    rec.setAlertRules(rules);
    if (const std::string text = ini.value(opts, std::string(kAlertNotifyKey)); !text.empty())
        rec.setAlertNotify(strictNumber(text).value_or(1) != 0);
    auto readValue = [&](OptionId id) { return read[static_cast<size_t>(id)]; };

    const DialogBase base = window.dialogBase();
    if (const uint16_t width = readValue(OptionId::Width); width != 0) {
        // Left and Top are written as 16-bit words, so a window that stood left of or above the
        // work area comes back as 65536 plus its coordinate: read them signed to put it back
        // where it was. The window keeps its title bar on a screen.
        PixelRect rect;
        rect.left = static_cast<int16_t>(readValue(OptionId::Left));
        rect.top = static_cast<int16_t>(readValue(OptionId::Top));
        uint16_t height = readValue(OptionId::Height);
        uint16_t pixels = width;
        dialogUnitsToPixels(base, &pixels, &height);
        rect.width = pixels;
        rect.height = height;
        window.setGeometryInWorkArea(rect);
    }

    const std::string cols = sectionName(sid::kSectionColumns);
    for (int i = 0; i < kColumnCount; ++i) {
        const std::string v = ini.value(cols, "Col_" + std::to_string(i));
        if (!v.empty())
            window.setColumnWidth(i, horizontalUnitsToPixels(base, profileWord(v)));
    }
}

bool saveSettings(SettingsWindow& window, const Options& options, const std::string& path,
                  const IniFile::SaveStepHook& onStep)
{
    const Snapshot snapshot = takeSnapshot(window, options);
    const std::string user = userSettingsFilePath();
    const bool toUserFile = !user.empty() && path == user;
    if (toUserFile)
        makeParentDirectories(user);  // the first save of the per-user file makes its directory

    IniFile ini;
    ini.load(path);
    writeSnapshot(ini, snapshot);
    if (ini.save(path, onStep))
        return true;

    // The file cannot be written (a read-only installation, a full disk): keep the settings in
    // the per-user file instead of losing them.
    if (user.empty() || toUserFile || samePlace(user, path))
        return false;
    IniFile userIni;
    if (userIni.load(user))
        writeSnapshot(userIni, snapshot);
    else
        userIni = std::move(ini);  // takes the other file's own lines along, game servers too
    makeParentDirectories(user);
    return userIni.save(user, onStep);
}

}  // namespace tarvelin
