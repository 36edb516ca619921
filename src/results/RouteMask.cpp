// RouteMask: which addresses and names of a route are the player's own, their text forms, and a
// whole-token search and replace over free text.
#include "results/RouteMask.h"

#include "shared/AddressScope.h"

#include <algorithm>
#include <cstdio>

namespace tarvelin {

namespace {

// Builds a set of placeholders from a route, a source address and a host name, then substitutes
// them in addresses, names and free text. The constructor fills two maps for whole-value lookups
// and a pattern list for scanning text. Order matters there: the source and host name go in before
// the hops, because the first placeholder given to an address or name is kept, and the list is
// sorted and indexed once it is complete. The public methods afterwards only read this state.
// Comparison ignores case for ASCII letters only, whatever the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Both storing and looking up a name pass through here, so "MyBox.Lan." and "mybox.lan" meet at
// the same key.
std::string lowerName(std::string_view name)
{
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    std::string out(name);
    for (char& c : out)
        c = lower(c);
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }
bool isNameChar(char c)
{
    return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '-' || c == '_';
}

// The name placeholder that goes with an address placeholder: "[home-1]" -> "[home-1-name]".
std::string namePlaceholder(const std::string& addressPlaceholder)
{
    if (addressPlaceholder == "[you]")
        return "[your-host]";
    return addressPlaceholder.substr(0, addressPlaceholder.size() - 1) + "-name]";
}

// The eight groups of an IPv6 address.
std::array<unsigned, 8> groupsOf(const IpAddress& address)
{
    std::array<unsigned, 8> groups{};
    const auto& b = address.bytes();
    for (size_t i = 0; i < 8; ++i)
        groups[i] = unsigned(b[2 * i]) << 8 | b[2 * i + 1];
    return groups;
}

std::string joinedGroups(const std::array<unsigned, 8>& groups, const char* format)
{
    std::string text;
    // A group is at most ffff, so four digits and the terminator fit.
    char part[8];
    for (size_t i = 0; i < groups.size(); ++i) {
        std::snprintf(part, sizeof part, format, groups[i]);
        text += (i == 0 ? "" : ":") + std::string(part);
    }
    return text;
}

const char kHexDigits[] = "0123456789abcdef";

}  // namespace

RouteMask::Key RouteMask::keyOf(const IpAddress& address)
{
    const IpAddress plain = unmappedAddress(address);
    return {static_cast<int>(plain.family()), plain.bytes()};
}

RouteMask::RouteMask(const std::vector<ResultRow>& rows, const IpAddress& source, std::string_view localHostName)
{
    const IpAddress from = unmappedAddress(source);
    if ((from.isV4() || from.isV6()) && !from.isUnspecified())
        addAddress(from, "[you]");

    if (const std::string host = lowerName(localHostName); !host.empty()) {
        addName(host, "[your-host]");
        // Its first label alone too; names below it ("mybox.home.lan") then keep only their domain.
        if (const size_t dot = host.find('.'); dot != std::string::npos && dot > 0)
            addName(host.substr(0, dot), "[your-host]");
    }

    std::vector<const ResultRow*> hops;
    for (const auto& row : rows)
        if (row.kind == RowKind::Hop)
            hops.push_back(&row);
    // Numbering follows the hop number, not the table's order. Rows with the same hop number keep
    // their order, so the same rows give the same placeholders.
    std::stable_sort(hops.begin(), hops.end(), [](const ResultRow* a, const ResultRow* b) { return a->hop < b->hop; });

    // The player's own IPv6 prefix: a public source address's /56.
    const bool publicSix = from.isV6() && addressScope(from) == AddressScope::Public;
    auto inOwnPrefix = [&](const IpAddress& a) {
        // Seven equal leading bytes are the 56 bits of the prefix.
        return publicSix && a.isV6() && std::equal(a.bytes().begin(), a.bytes().begin() + 7, from.bytes().begin());
    };

    int home = 0;
    int cgnat = 0;
    int isp = 0;
    bool publicSeen = false;
    // A private hop, a carrier NAT hop and two public hops outside the own prefix become [home-1],
    // [cgnat-1], [isp-1] and, for the last, nothing. An address met again reuses its placeholder,
    // even past the first public hop, and uses up no number.
    for (const ResultRow* row : hops) {
        const IpAddress address = unmappedAddress(row->address);
        if (row->silent || address.isUnspecified())
            continue;
        std::string placeholder;
        if (const auto known = m_addresses.find(keyOf(address)); known != m_addresses.end()) {
            placeholder = known->second;  // seen before (a loop, or the source itself)
        } else if (publicSeen) {
            continue;  // past the player's line: the Internet
        } else {
            const AddressScope scope = addressScope(address);
            // A public hop inside the own prefix falls through to the home branch and leaves
            // publicSeen false, so the search for the provider's hop goes on.
            if (scope == AddressScope::Public && !inOwnPrefix(address)) {
                placeholder = "[isp-" + std::to_string(++isp) + "]";
                publicSeen = true;
            } else if (scope == AddressScope::SharedCgnat) {
                placeholder = "[cgnat-" + std::to_string(++cgnat) + "]";
            } else {
                placeholder = "[home-" + std::to_string(++home) + "]";
            }
            addAddress(address, placeholder);
        }
        if (!row->hostName.empty())
            addName(row->hostName, namePlaceholder(placeholder));
    }

    // maskText takes the first pattern that fits, so a longer one must come first: with "mybox"
    // ahead of "mybox.lan", the full name would leave ".lan" behind.
    std::stable_sort(m_patterns.begin(), m_patterns.end(),
                     [](const Pattern& a, const Pattern& b) { return a.text.size() > b.text.size(); });
    // front() is valid because addAddress and addName both refuse empty text.
    for (const auto& pattern : m_patterns)
        m_firstChars[static_cast<unsigned char>(pattern.text.front())] = true;
}

void RouteMask::addAddress(const IpAddress& address, std::string placeholder)
{
    m_addresses.emplace(keyOf(address), placeholder);
    auto add = [&](std::string text, PatternKind kind) {
        for (char& c : text)
            c = lower(c);
        // Two spellings can coincide: an IPv6 address without zero groups reads the same in its
        // short and uncompressed forms. One pattern is enough.
        const bool known = std::any_of(m_patterns.begin(), m_patterns.end(),
                                       [&](const Pattern& p) { return p.text == text; });
        if (!text.empty() && !known)
            m_patterns.push_back({std::move(text), placeholder, kind});
    };
    const auto& b = address.bytes();
    if (address.isV4()) {
        add(address.text(), PatternKind::V4);  // also inside "::ffff:192.0.2.1"
        char mapped[32];
        std::snprintf(mapped, sizeof mapped, "::ffff:%x:%x", unsigned(b[0]) << 8 | b[1], unsigned(b[2]) << 8 | b[3]);
        add(mapped, PatternKind::V6);
        add(std::to_string(b[3]) + "." + std::to_string(b[2]) + "." + std::to_string(b[1]) + "." +
                std::to_string(b[0]) + ".in-addr.arpa",
            PatternKind::Name);
    } else {
        add(address.text(), PatternKind::V6);
        const auto groups = groupsOf(address);
        add(joinedGroups(groups, "%x"), PatternKind::V6);
        add(joinedGroups(groups, "%04x"), PatternKind::V6);
        std::string arpa;
        // From the last byte to the first, low half before high half: a final byte 0x2f starts the
        // name with "f.2.". The loop ends on a dot, so the suffix is added without one.
        for (int i = 15; i >= 0; --i) {
            arpa += kHexDigits[b[size_t(i)] & 0x0f];
            arpa += '.';
            arpa += kHexDigits[b[size_t(i)] >> 4];
            arpa += '.';
        }
        add(arpa + "ip6.arpa", PatternKind::Name);
    }
}

void RouteMask::addName(std::string_view name, std::string placeholder)
{
    std::string key = lowerName(name);
    if (key.empty() || m_names.count(key) != 0)
        return;
    // The map gets copies here, since the next line moves both strings away.
    m_names.emplace(key, placeholder);
    m_patterns.push_back({std::move(key), std::move(placeholder), PatternKind::Name});
}

bool RouteMask::masks(const IpAddress& address) const { return m_addresses.count(keyOf(address)) != 0; }

std::string RouteMask::maskedAddress(const IpAddress& address) const
{
    const auto it = m_addresses.find(keyOf(address));
    return it != m_addresses.end() ? it->second : address.text();
}

std::string RouteMask::maskedName(std::string_view name) const
{
    // A whole known name wins, then an address literal in whatever spelling the parser accepts.
    // Only what is left is scanned for masked parts.
    if (const auto it = m_names.find(lowerName(name)); it != m_names.end())
        return it->second;
    if (const auto address = IpAddress::parse(name); address && masks(*address))
        return maskedAddress(*address);
    return maskText(name);
}

bool RouteMask::boundaryOk(std::string_view text, size_t at, const Pattern& pattern) const
{
    const size_t end = at + pattern.text.size();
    // Positions outside the text read as spaces, so its start and end count as boundaries.
    const char before = at > 0 ? text[at - 1] : ' ';
    const char beforeThat = at > 1 ? text[at - 2] : ' ';
    const char after = end < text.size() ? text[end] : ' ';
    const char afterThat = end + 1 < text.size() ? text[end + 1] : ' ';
    switch (pattern.kind) {
    case PatternKind::V4:
        // "10.0.0.1" is neither in "10.0.0.12" nor in "110.0.0.1" nor in "1.10.0.0.1"; a sentence's
        // full stop after it is no digit.
        return !isDigit(before) && !(before == '.' && isDigit(beforeThat)) && !isDigit(after) &&
               !(after == '.' && isDigit(afterThat));
    // "fe80::1" is refused inside "fe80::12" but accepted in "fe80::1: timeout", where a space
    // follows the colon.
    case PatternKind::V6:
        // A colon next to it belongs to a longer address when a group or another colon follows.
        if (isHex(before) || (before == ':' && (isHex(beforeThat) || beforeThat == ':')))
            return false;
        if (isHex(after) || (after == ':' && (isHex(afterThat) || afterThat == ':')) ||
            (after == '.' && isDigit(afterThat)))
            return false;
        return true;
    case PatternKind::Name:
        // A dot is no name character, so "mybox" is found in "mybox.home.lan" but not in "mybox2"
        // or "my-mybox".
        return !isNameChar(before) && !isNameChar(after);
    }
    return false;
}

std::string RouteMask::maskText(std::string_view text) const
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (m_firstChars[static_cast<unsigned char>(lower(text[i]))]) {
            for (const auto& pattern : m_patterns) {
                const size_t n = pattern.text.size();
                // i is below the text's size here, so the unsigned subtraction cannot wrap, and
                // the comparison below stays inside the text.
                if (n > text.size() - i)
                    continue;
                bool same = true;
                for (size_t k = 0; k < n && same; ++k)
                    same = lower(text[i + k]) == pattern.text[k];
                if (!same || !boundaryOk(text, i, pattern))
                    continue;
                out += pattern.replacement;
                // Skipping the whole match means neither the replaced text nor its placeholder is
                // scanned again.
                i += n;
                replaced = true;
                break;
            }
        }
        // Lowering serves the comparison only; text that is not replaced keeps its own case.
        if (!replaced)
            out += text[i++];
    }
    return out;
}

ResultRow RouteMask::maskedRow(const ResultRow& row) const
{
    ResultRow out = row;
    if (!row.silent && !row.address.isUnspecified() && masks(row.address)) {
        if (!row.hostName.empty())
            out.hostName = maskedName(row.hostName);
        // The lookup reads the original row, as the copy's address is blanked next.
        out.addressPlaceholder = maskedAddress(row.address);
        out.address = row.address.isV6() ? IpAddress::fromV6({}) : IpAddress::fromV4(0);
        return out;
    }
    // The other cells are figures and the Internet's hops: only names that hold a masked text
    // change (a name below the player's host name).
    out.hostName = maskText(row.hostName);
    return out;
}

}  // namespace tarvelin
