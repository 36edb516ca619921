// The HostBox's list as plain data: reading the host out of an entry text, moving a used host to
// the top, game-server entries and their tags, and the choice of the default game server.
#pragma once

#include "shared/ProbeKind.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace tarvelin {

// An entry of the HostBox: its text and its entry tag (0 for a typed host,
// (UTC offset << 16) | 128 for a game server).
struct HostEntry {
    HostEntry() = default;
    HostEntry(std::string text, uint32_t tag = 0, std::optional<ProbeKind> probe = {})
        : text(std::move(text)), tag(tag), probe(std::move(probe))
    {
    }

    std::string text;
    uint32_t tag = 0;
    // A game server's own probe: the port and protocol its game speaks (a third field of its
    // source text); none: ICMP echo.
    std::optional<ProbeKind> probe;

    friend bool operator==(const HostEntry&, const HostEntry&) = default;
};

// The host named by a HostBox text: the part between the first "(" and the next ")" (or the end
// of the text when no ")" follows), else the whole text. Blanks are kept; the result may be
// empty.
std::string readHostBox(std::string_view text);

// What a HostBox text calls its host in a sentence: a game server entry's label (the text before
// its "(", "Atlantic"), else the host (readHostBox).
std::string hostLabel(std::string_view text);

// Moves text to the top of the list. An entry that equals it without regard to ASCII letter
// case is removed first and its tag goes to the new top entry; otherwise the tag is 0.
void rememberHost(std::vector<HostEntry>& entries, std::string_view text);

// Removes the entry at index when it is a typed host (tag 0); game servers stay. True when it
// was removed.
bool forgetHost(std::vector<HostEntry>& entries, size_t index);

// The game port of the entry whose text is text (letter case ignored); none when there is no
// such entry or it names none.
std::optional<ProbeKind> probeOfEntry(const std::vector<HostEntry>& entries, std::string_view text);

// Entry tags: 0 for a typed host, (UTC offset << 16) | 128 for a game server, the offset as a
// 16-bit two's complement number.
inline constexpr uint32_t kGameServerMark = 128;
uint32_t gameServerTag(int offsetHours);
int gameServerOffset(uint32_t tag);

// A game-server source text, "Label (host),offset" or "Label (host),offset,udp:PORT" (or
// tcp:PORT): the text before the first comma becomes the entry's text and the number after it
// the offset in its tag. Without a comma the entry has tag 0 and counts as a typed host. The
// number is read as a decimal integer (leading blanks and a sign allowed, reading stops at the
// first other character, no digits give 0), which is why a program that knows no third field
// reads such a line as a plain server line. The third field, when it is a probe kind
// (parseProbeKind, blanks around it allowed), is the server's game port; anything else there is
// left alone.
HostEntry parseGameServer(std::string_view source);

// The local zone's standard-time offset from UTC in whole hours, truncated toward zero; daylight
// saving time plays no part. FromSeconds takes the seconds west of UTC (POSIX `timezone`).
int localUtcOffsetHours();
int utcOffsetHoursFromSecondsWest(long secondsWest);

// The game-server entry whose offset lies nearest to localOffset on the ring of offsets -12 to
// +12 (where +12 and -12 are neighbours). Entries are visited from the last to the first and a
// tie keeps the entry met first. Only entries whose tag has a non-zero offset take part. Offsets
// outside the ring (zones 13 and 14 hours ahead of UTC) continue around it: +13 counts as -12,
// +14 as -11. No entry taking part gives nullopt.
std::optional<size_t> pickDefaultServer(const std::vector<HostEntry>& entries, int localOffset);

// The entry the HostBox starts on: the saved one (the last Link Test's server, letter case
// ignored) when the list holds it, else pickDefaultServer's choice.
std::optional<size_t> pickStartEntry(const std::vector<HostEntry>& entries, std::string_view saved, int localOffset);

}  // namespace tarvelin
