// RouteMask: a route made fit to share. For one report it replaces what gives the player away —
// their own address, the hops of their home network, the first public hop (the provider's end of
// their line), the reverse names of those, and their machine's host name — with placeholders
// that stay the same for the same address throughout the report. Hop numbers, figures and every
// other hop (with its network owner) stay as they are. Every exporter uses the same object: the
// fields through maskedAddress / maskedName / maskedRow, and any free text through maskText.
//
// Placeholders:
//   [you]            the source address (the player's machine)
//   [your-host]      the player's host name (also its first label alone, and any name below it)
//   [home-N]         a hop of the home network: a private, link-local, unique-local, loopback or
//                    reserved address before the first public hop; with a public IPv6 source, also
//                    a public hop in the source's /56 (the player's own delegated prefix)
//   [cgnat-N]        a carrier-grade NAT hop (100.64.0.0/10) before the first public hop
//   [isp-N]          the first public hop
//   [home-N-name], [cgnat-N-name], [isp-N-name]   the reverse name of that hop
// N counts up in route order from 1, one number per address.
#pragma once

#include "results/ResultRow.h"
#include "shared/IpAddress.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvelin {

class RouteMask final {
public:
    // rows: the route's rows (hop rows are taken in hop order; other rows only have what is
    // masked anyway replaced). source: the address the probes were sent from (unspecified when
    // unknown). localHostName: this machine's host name (empty when unknown).
    RouteMask(const std::vector<ResultRow>& rows, const IpAddress& source, std::string_view localHostName);

    // The placeholder of a masked address, else the address's text. An IPv4-mapped address is
    // its IPv4 address.
    std::string maskedAddress(const IpAddress& address) const;
    bool masks(const IpAddress& address) const;
    // The placeholder of a masked hop's reverse name or of the host name (letter case and a final
    // dot do not matter), the address placeholder when the name is a masked address's literal,
    // else the name with any masked text inside it replaced (maskText).
    std::string maskedName(std::string_view name) const;
    // Every occurrence of a masked address (dotted, IPv4-mapped, RFC 5952, uncompressed and full
    // IPv6 forms, reverse-lookup names) or masked name in free text replaced, longest first, any
    // letter case. An address is only taken whole ("10.0.0.1" is not replaced inside
    // "10.0.0.12"); a name only between characters that cannot be part of it.
    std::string maskText(std::string_view text) const;
    // The row as a masked export shows it: its host name masked, and for a masked address the
    // placeholder in addressPlaceholder. A masked row's address is the unspecified address of its
    // family, so that an exporter that writes row.address.text() cannot give the real one away:
    // exporters show addressText(row) (CellText.h), which reads the placeholder.
    ResultRow maskedRow(const ResultRow& row) const;

private:
    enum class PatternKind : uint8_t { V4, V6, Name };
    struct Pattern {
        std::string text;  // lower case
        std::string replacement;
        PatternKind kind;
    };
    using Key = std::pair<int, std::array<uint8_t, 16>>;

    static Key keyOf(const IpAddress& address);
    void addAddress(const IpAddress& address, std::string placeholder);
    void addName(std::string_view name, std::string placeholder);
    bool boundaryOk(std::string_view text, size_t at, const Pattern& pattern) const;

    std::map<Key, std::string> m_addresses;       // unmapped address -> placeholder
    std::map<std::string, std::string> m_names;   // lower-case name without final dot -> placeholder
    std::vector<Pattern> m_patterns;              // longest first
    std::array<bool, 256> m_firstChars{};         // first characters of the patterns (lower case)
};

}  // namespace tarvelin
