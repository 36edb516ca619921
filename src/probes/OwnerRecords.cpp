// OwnerRecords: query names and answer parsing over libresolv's message parser (ns_initparse,
// ns_parserr), which checks every name and record against the message's end; the record texts are
// then checked field by field here.
#include "probes/OwnerRecords.h"

#include "shared/AddressScope.h"

#include <algorithm>
#include <arpa/nameser.h>

namespace tarvelin {

namespace {

// The origin zones have no leading dot because the address loops of originQueryName end in one;
// kAsZone brings its own, as it follows a bare number.
constexpr std::string_view kOriginZone = "origin.asn.cymru.com";
constexpr std::string_view kOrigin6Zone = "origin6.asn.cymru.com";
constexpr std::string_view kAsZone = ".asn.cymru.com";
// Counts the answer section's records of whatever type, before the TXT records are picked out;
// kMaxTxtRecords then limits those.
constexpr int kMaxAnswerRecords = 64;

bool isPrintableAscii(std::string_view text)
{
    // Holds for signed and unsigned char alike: a byte from 0x80 up is either negative and fails
    // the first test, or above 0x7e and fails the second. Empty text passes, so callers that need
    // text test for that themselves.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The text split at '|', each field trimmed; at most `fields` fields, the last one taking the rest.
std::vector<std::string_view> splitFields(std::string_view text, size_t fields)
{
    std::vector<std::string_view> out;
    // Cuts at most fields - 1 times: "a | b | c" with 2 gives "a" and "b | c". There is at least
    // one field, even for empty text. The fields are views into text, which must outlive them.
    while (out.size() + 1 < fields) {
        const size_t bar = text.find('|');
        if (bar == std::string_view::npos)
            break;
        out.push_back(trimmed(text.substr(0, bar)));
        text.remove_prefix(bar + 1);
    }
    out.push_back(trimmed(text));
    return out;
}

// An AS number: 1 to 10 digits, 1 ... 4294967295.
std::optional<uint32_t> parseAsn(std::string_view text)
{
    // Ten digits hold at most 9999999999, so the 64-bit sum below cannot overflow and the range
    // test after it sees the true value: 4294967296 is rejected there, not wrapped to 0.
    if (!isDigits(text) || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (char c : text)
        value = value * 10 + uint64_t(c - '0');
    if (value == 0 || value > 0xffffffffULL)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

bool validCountry(std::string_view text)
{
    // An empty country is accepted, since an origin or AS name record may leave the field blank.
    return text.empty() ||
           (text.size() == 2 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
}

bool validRegistry(std::string_view text)
{
    return text.size() <= 16 && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool validDate(std::string_view text)
{
    // Characters and length are checked, not the calendar: "2006-01-01" just fits the 10
    // characters, and an empty field passes.
    return text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
}

std::string lowerWithoutFinalDot(std::string_view name)
{
    // DNS names compare without regard to case, and a final dot only marks a full name, so
    // "AS64500.Example." and "as64500.example" must come out equal. The folding is plain ASCII and
    // does not depend on the locale.
    if (!name.empty() && name.back() == '.')
        name.remove_suffix(1);
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The TXT record's character strings put together; none when they overrun the record, the text
// grows too long, is empty (a record of empty strings, like an empty record) or holds anything
// but printable ASCII.
std::optional<std::string> txtText(const uint8_t* rdata, size_t length)
{
    if (length == 0)
        return std::nullopt;
    std::string text;
    size_t at = 0;
    while (at < length) {
        // Each character string is a length byte and then that many bytes: 3 "abc" 2 "de" gives
        // "abcde".
        const size_t part = rdata[at++];
        // at is already past the length byte and no greater than length, so length - at cannot
        // wrap. Both limits are tested before the bytes are read or appended.
        if (part > length - at || text.size() + part > kMaxTxtRecordText)
            return std::nullopt;
        text.append(reinterpret_cast<const char*>(rdata + at), part);
        at += part;
    }
    if (text.empty() || !isPrintableAscii(text))
        return std::nullopt;
    return text;
}

const char kHex[] = "0123456789abcdef";

}  // namespace

std::string originQueryName(const IpAddress& input)
{
    const IpAddress address = unmappedAddress(input);
    const auto& b = address.bytes();
    std::string name;
    if (address.isV4()) {
        // The index is a signed int because the loop ends by going below 0, which an unsigned one
        // could not do.
        for (int i = 3; i >= 0; --i)
            name += std::to_string(b[size_t(i)]) + ".";
        name += kOriginZone;
    } else if (address.isV6()) {
        for (int i = 15; i >= 0; --i) {
            // The low nibble comes first, since the whole address is reversed nibble by nibble: a
            // byte 0xb8 becomes "8.b.".
            name += kHex[b[size_t(i)] & 0x0f];
            name += '.';
            name += kHex[b[size_t(i)] >> 4];
            name += '.';
        }
        name += kOrigin6Zone;
    }
    return name;
}

std::string asNameQueryName(uint32_t asn) { return "AS" + std::to_string(asn) + std::string(kAsZone); }

std::optional<std::vector<std::string>> txtRecordsOfAnswer(const uint8_t* message, size_t size,
                                                           std::string_view queryName)
{
    // A message shorter than the fixed DNS header cannot be an answer, and the upper limit also
    // keeps the cast to int below exact.
    if (message == nullptr || size < NS_HFIXEDSZ || size > NS_MAXMSG)
        return std::nullopt;
    ns_msg handle{};
    if (ns_initparse(message, static_cast<int>(size), &handle) != 0)
        return std::nullopt;
    // A truncated answer is rejected as well, for the records it still holds might not be the full
    // set.
    if (ns_msg_getflag(handle, ns_f_qr) != 1 || ns_msg_getflag(handle, ns_f_opcode) != ns_o_query ||
        ns_msg_getflag(handle, ns_f_tc) != 0)
        return std::nullopt;
    const std::string wanted = lowerWithoutFinalDot(queryName);

    // The answer must be to our question: one question, our name, TXT in the Internet class.
    if (ns_msg_count(handle, ns_s_qd) != 1)
        return std::nullopt;
    ns_rr question{};
    if (ns_parserr(&handle, ns_s_qd, 0, &question) != 0 || lowerWithoutFinalDot(question.name) != wanted ||
        ns_rr_type(question) != ns_t_txt || ns_rr_class(question) != ns_c_in)
        return std::nullopt;

    // Read after the question was matched, so a "no such name" counts only when it belongs to the
    // name asked about.
    const int rcode = ns_msg_getflag(handle, ns_f_rcode);
    if (rcode == ns_r_nxdomain)
        return std::vector<std::string>{};
    if (rcode != ns_r_noerror)
        return std::nullopt;

    const int count = ns_msg_count(handle, ns_s_an);
    if (count > kMaxAnswerRecords)
        return std::nullopt;
    std::vector<std::string> records;
    for (int i = 0; i < count; ++i) {
        ns_rr record{};
        if (ns_parserr(&handle, ns_s_an, i, &record) != 0)
            return std::nullopt;
        // Other records of the answer (a CNAME on the way, a signature) are not ours to read.
        if (ns_rr_type(record) != ns_t_txt || ns_rr_class(record) != ns_c_in ||
            lowerWithoutFinalDot(record.name) != wanted)
            continue;
        const uint8_t* rdata = ns_rr_rdata(record);
        const size_t length = ns_rr_rdlen(record);
        // The order matters: rdata is known to lie within the message before the distance to its
        // end is taken, so the difference cannot be negative when it is cast to size_t.
        if (rdata < message || rdata > message + size || length > size_t(message + size - rdata))
            return std::nullopt;
        auto text = txtText(rdata, length);
        // One bad text or a 17th TXT record rejects the whole answer, not just that record.
        if (!text || records.size() == kMaxTxtRecords)
            return std::nullopt;
        records.push_back(std::move(*text));
    }
    return records;
}

std::optional<OriginRecord> parseOriginRecord(std::string_view text)
{
    if (text.size() > kMaxTxtRecordText || !isPrintableAscii(text))
        return std::nullopt;
    // Six fields are asked for though five are right: a surplus '|' then shows up as a sixth field
    // and is rejected, instead of hiding in the date.
    const auto fields = splitFields(text, 6);
    if (fields.size() != 5)
        return std::nullopt;

    OriginRecord record;
    std::string_view asns = fields[0];
    while (!asns.empty()) {
        // Without a further space, find gives npos and the minimum takes the rest. "64500 64501"
        // yields 64500, then the trimmed remainder "64501", then nothing, which ends the loop.
        const size_t end = std::min(asns.find(' '), asns.size());
        const auto asn = parseAsn(asns.substr(0, end));
        if (!asn || record.asns.size() == kMaxOrigins)
            return std::nullopt;
        record.asns.push_back(*asn);
        asns = trimmed(asns.substr(end));
    }
    if (record.asns.empty())
        return std::nullopt;

    const std::string_view prefix = fields[1];
    const size_t slash = prefix.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto network = IpAddress::parse(prefix.substr(0, slash));
    const std::string_view length = prefix.substr(slash + 1);
    // At most three digits, so std::stoi cannot throw: it gets digits and a value of 999 at most.
    // The range for the family is tested after that.
    if (!network || !isDigits(length) || length.size() > 3)
        return std::nullopt;
    record.network = *network;
    record.prefixLength = std::stoi(std::string(length));
    if (record.prefixLength > (network->isV4() ? 32 : 128))
        return std::nullopt;

    if (!validCountry(fields[2]) || !validRegistry(fields[3]) || !validDate(fields[4]))
        return std::nullopt;
    record.country = fields[2];
    record.registry = fields[3];
    record.allocated = fields[4];
    return record;
}

std::optional<AsNameRecord> parseAsNameRecord(std::string_view text)
{
    if (text.size() > kMaxTxtRecordText || !isPrintableAscii(text))
        return std::nullopt;
    // Five here, not one more as for origin records: the name comes last and is free text, so a
    // '|' within it stays part of the name.
    const auto fields = splitFields(text, 5);
    if (fields.size() != 5)
        return std::nullopt;
    const auto asn = parseAsn(fields[0]);
    if (!asn || !validCountry(fields[1]) || !validRegistry(fields[2]) || !validDate(fields[3]))
        return std::nullopt;
    const std::string_view name = fields[4];
    if (name.empty() || name.size() > kMaxAsNameText)
        return std::nullopt;

    // "EXAMPLE-NET - Example Networks, US" or "EXAMPLE-NET, US": the handle before " - ", or the
    // name without the country that ends it.
    std::string_view shortName = name;
    // The first " - " counts, so later ones stay in the description. In "EXAMPLE-NET, US" there is
    // none; the comma sits fourth from the end, before a space and two capitals, and "EXAMPLE-NET"
    // is left.
    if (const size_t dash = name.find(" - "); dash != std::string_view::npos) {
        shortName = trimmed(name.substr(0, dash));
    } else if (shortName.size() > 4 && shortName[shortName.size() - 4] == ',' &&
               shortName[shortName.size() - 3] == ' ' && validCountry(shortName.substr(shortName.size() - 2))) {
        shortName = trimmed(shortName.substr(0, shortName.size() - 4));
    }
    // The limit applies after the cut: a name field of up to kMaxAsNameText characters passes as
    // long as its short part fits.
    if (shortName.empty() || shortName.size() > kMaxAsShortName)
        return std::nullopt;

    AsNameRecord record;
    record.asn = *asn;
    record.country = fields[1];
    record.registry = fields[2];
    record.allocated = fields[3];
    record.shortName = shortName;
    record.description = name;
    return record;
}

bool prefixHolds(const IpAddress& network, int prefixLength, const IpAddress& address)
{
    // Bytes of different families are not comparable, and two absent addresses must not count as a
    // match.
    if (network.family() != address.family() || network.family() == IpAddress::Family::None || prefixLength < 0)
        return false;
    const int bits = network.isV4() ? 32 : 128;
    if (prefixLength > bits)
        return false;
    const auto& a = network.bytes();
    const auto& b = address.bytes();
    int left = prefixLength;
    // For a length of 20, the first two bytes are compared whole and the third with left = 4, so
    // mask 0xf0. A length of 0 compares nothing and holds every address of the family. The length
    // is at most bits, so i stays within the address.
    for (size_t i = 0; left > 0; ++i, left -= 8) {
        const uint8_t mask = left >= 8 ? 0xff : static_cast<uint8_t>(0xff << (8 - left));
        if ((a[i] & mask) != (b[i] & mask))
            return false;
    }
    return true;
}

std::optional<NetworkOwner> ownerOfOriginRecords(const std::vector<std::string>& records, const IpAddress& input)
{
    const IpAddress address = unmappedAddress(input);  // asked as its IPv4 address
    std::optional<OriginRecord> best;
    std::vector<uint32_t> origins;
    for (const auto& text : records) {
        auto record = parseOriginRecord(text);
        if (!record || !prefixHolds(record->network, record->prefixLength, address))
            continue;
        if (best && record->prefixLength < best->prefixLength)
            continue;
        // A longer prefix drops the origins gathered so far; an equal one adds to them. Two
        // prefixes of one length that both hold the address are the same network, so records of
        // 64500 and 64501 for one /24 give both origins, with the country of the first.
        if (!best || record->prefixLength > best->prefixLength) {
            origins.clear();
            best = record;
        }
        origins.insert(origins.end(), record->asns.begin(), record->asns.end());
    }
    if (!best)
        return std::nullopt;
    // Sorted first because std::unique removes only neighbouring duplicates, and so that the front
    // is the lowest AS. The front exists: parseOriginRecord rejects a record without an AS.
    std::sort(origins.begin(), origins.end());
    origins.erase(std::unique(origins.begin(), origins.end()), origins.end());

    NetworkOwner owner;
    owner.asn = origins.front();
    owner.origins = origins;
    owner.prefix = best->network.text() + "/" + std::to_string(best->prefixLength);
    owner.country = best->country;
    owner.source = OwnerSource::Dns;
    return owner;
}

std::optional<AsNameRecord> asNameOfRecords(const std::vector<std::string>& records, uint32_t asn)
{
    for (const auto& text : records)
        if (auto record = parseAsNameRecord(text); record && record->asn == asn)
            return record;
    return std::nullopt;
}

}  // namespace tarvelin
