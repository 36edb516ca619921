// The network owner lookup without a network: the skip rules, the query names, and the parsing of
// DNS answers and TXT records, hostile ones included.
#include "network/TxtDnsServer.h"
#include "shared/NetworkOwner.h"
#include "probes/OwnerLookup.h"
#include "probes/OwnerRecords.h"
#include "shared/AddressScope.h"

#include <gtest/gtest.h>

namespace tarvelin {
namespace {

IpAddress ip(const char* text)
{
    const auto parsed = IpAddress::parse(text);
    // An unparsable literal is reported here but does not stop the test. ASSERT_TRUE cannot be
    // used in a function that returns a value, so the next line falls back to a default address
    // instead of dereferencing an empty optional.
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(IpAddress{});
}

// --- skip rules ---------------------------------------------------------------------------------

struct ScopeCase {
    const char* address;
    AddressScope scope;
};

TEST(OwnerSkipRules, EveryRangeHasItsScopeAndOnlyPublicAddressesAreLookedUp)
{
    const ScopeCase cases[] = {
        {"10.1.2.3", AddressScope::Private},          {"172.16.0.1", AddressScope::Private},
        {"172.31.255.255", AddressScope::Private},    {"172.32.0.1", AddressScope::Public},
        {"172.15.255.255", AddressScope::Public},     {"192.168.1.1", AddressScope::Private},
        {"192.169.0.1", AddressScope::Public},        {"100.64.0.1", AddressScope::SharedCgnat},
        {"100.127.255.255", AddressScope::SharedCgnat}, {"100.128.0.1", AddressScope::Public},
        {"100.63.255.255", AddressScope::Public},     {"127.0.0.1", AddressScope::Loopback},
        {"127.255.0.9", AddressScope::Loopback},      {"169.254.10.1", AddressScope::LinkLocal},
        {"0.0.0.0", AddressScope::Unspecified},       {"0.1.2.3", AddressScope::Reserved},
        {"224.0.0.1", AddressScope::Multicast},       {"239.255.255.250", AddressScope::Multicast},
        {"240.0.0.1", AddressScope::Reserved},        {"255.255.255.255", AddressScope::Reserved},
        // The documentation ranges are looked up: the tests use them as the Internet.
        {"192.0.2.1", AddressScope::Public},          {"198.51.100.7", AddressScope::Public},
        {"203.0.113.10", AddressScope::Public},       {"198.18.0.1", AddressScope::Public},
        {"2001:db8::1", AddressScope::Public},         {"2a00:1450:4001::1", AddressScope::Public},
        {"::", AddressScope::Unspecified},            {"::1", AddressScope::Loopback},
        {"fe80::1", AddressScope::LinkLocal},         {"febf::1", AddressScope::LinkLocal},
        {"fc00::1", AddressScope::UniqueLocal},       {"fd12:3456::1", AddressScope::UniqueLocal},
        {"fec0::1", AddressScope::UniqueLocal},       {"ff02::1", AddressScope::Multicast},
        {"::2", AddressScope::Reserved},              {"4000::1", AddressScope::Reserved},
        // An IPv4-mapped address is its IPv4 address.
        {"::ffff:10.0.0.1", AddressScope::Private},   {"::ffff:100.64.1.1", AddressScope::SharedCgnat},
        {"::ffff:192.0.2.1", AddressScope::Public},
    };
    for (const auto& c : cases) {
        const IpAddress address = ip(c.address);
        EXPECT_EQ(addressScope(address), c.scope)
            << c.address << " is " << addressScopeName(addressScope(address)) << ", not " << addressScopeName(c.scope);
        // The skip rule is derived from the scope in the table, so a row cannot state one without
        // the other: Public is looked up, and any other scope is skipped.
        EXPECT_EQ(ownerLookupSkipped(address), c.scope != AddressScope::Public) << c.address;
    }
    // A default-constructed address must count as skipped, since no query name can be built from
    // it.
    EXPECT_TRUE(ownerLookupSkipped(IpAddress{})) << "no address at all";
}

TEST(OwnerSkipRules, MappedAddressesUnmapToTheirIpv4Address)
{
    EXPECT_EQ(unmappedAddress(ip("::ffff:192.0.2.9")), ip("192.0.2.9"));
    EXPECT_EQ(unmappedAddress(ip("2001:db8::ffff:c000:209")), ip("2001:db8::ffff:c000:209"));
    EXPECT_EQ(unmappedAddress(ip("192.0.2.9")), ip("192.0.2.9"));
}

// --- query names --------------------------------------------------------------------------------

TEST(OwnerQueryNames, OctetsAndNibblesReversed)
{
    EXPECT_EQ(originQueryName(ip("192.0.2.10")), "10.2.0.192.origin.asn.cymru.com");
    // A mapped address has to be queried in the IPv4 zone, with the same name as its plain form,
    // and not as 32 nibbles under origin6.
    EXPECT_EQ(originQueryName(ip("::ffff:192.0.2.10")), "10.2.0.192.origin.asn.cymru.com");
    EXPECT_EQ(originQueryName(ip("2001:db8:1234::5")),
              "5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.4.3.2.1.8.b.d.0.1.0.0.2.origin6.asn.cymru.com");
    // An empty name stands for "nothing to ask".
    EXPECT_EQ(originQueryName(IpAddress{}), "");
    EXPECT_EQ(asNameQueryName(64500), "AS64500.asn.cymru.com");
    // The largest 32-bit number shows that it is written as unsigned; as a signed value it would
    // come out as -1.
    EXPECT_EQ(asNameQueryName(4294967295u), "AS4294967295.asn.cymru.com");
}

// --- DNS answer messages ------------------------------------------------------------------------

constexpr const char* kName = "10.2.0.192.origin.asn.cymru.com";
// Five fields separated by bars: AS numbers, prefix, country, registry, date.
const std::string kRecord = "64500 | 192.0.2.0/24 | US | arin | 2006-01-01";

// A literal passed here is measured up to its first NUL, so data that begins with or contains one
// needs a string_view with an explicit length.
std::vector<uint8_t> raw(std::string_view bytes) { return {bytes.begin(), bytes.end()}; }

// Two kinds of "no records" are kept apart: an empty list is a valid answer saying there are none,
// while no value means that the message must not be used at all.
struct MessageCase {
    std::string what;
    std::vector<uint8_t> message;
    std::optional<std::vector<std::string>> expected;  // none: rejected
};

// Each case starts from a usable answer or a bare header for the same query and usually spoils one
// thing, so that a rejection has one cause. The numbers given to header() are the response code
// and the announced count of answers.
std::vector<MessageCase> messageCases()
{
    using namespace test::dns;
    const test::DnsQuery q = queryFor(kName);
    std::vector<MessageCase> cases;
    cases.push_back({"one record", txtAnswer(q, {kRecord}), std::vector<std::string>{kRecord}});
    cases.push_back({"two records in order", txtAnswer(q, {kRecord, "64501 | 192.0.0.0/16 | US | arin | "}),
                     std::vector<std::string>{kRecord, "64501 | 192.0.0.0/16 | US | arin | "}});
    {
        auto m = header(q, 0, 1);
        // TXT data is a row of strings, each behind its length byte; 3 and "abc", then 4 and
        // "defg", join without a separator to "abcdefg". The literals are split because a, b, c,
        // d, e and f are hex digits and would otherwise be read as part of the \x escape.
        appendRecord(m, 16, raw("\x03" "abc" "\x04" "defg"));
        cases.push_back({"character strings put together", m, std::vector<std::string>{"abcdefg"}});
    }
    // An answer without records is a result in itself, so this case and the next expect an empty
    // list, unlike the error codes after them.
    cases.push_back({"no such name", txtAnswer(q, {}), std::vector<std::string>{}});
    cases.push_back({"no data", header(q, 0, 0), std::vector<std::string>{}});
    // Codes 2 and 5 say that the server did not answer, which tells nothing about the name.
    // Reading them as "no records" would turn a failure into a finding.
    cases.push_back({"server failure", header(q, 2, 0), std::nullopt});
    cases.push_back({"refused", header(q, 5, 0), std::nullopt});
    {
        auto m = txtAnswer(q, {kRecord});
        m[2] &= 0x7f;  // QR clear: a query, not an answer
        cases.push_back({"not an answer", m, std::nullopt});
    }
    {
        auto m = txtAnswer(q, {kRecord});
        // The flag sits in the same header byte as QR. The record itself is whole, so the flag
        // alone must cause the rejection: a truncated message may have lost others.
        m[2] |= 0x02;  // TC
        cases.push_back({"truncated", m, std::nullopt});
    }
    // Both messages are well formed. They are refused because their question differs from the one
    // asked, here in the name and in the next case in the type (1 is A, TXT is 16).
    cases.push_back({"answer to another question", txtAnswer(queryFor("11.2.0.192.origin.asn.cymru.com"), {kRecord}),
                     std::nullopt});
    cases.push_back({"answer to another type", txtAnswer(queryFor(kName, 1), {kRecord}), std::nullopt});
    {
        auto m = header(q, 0, 1);
        // The record's own length is right and only the inner string overruns, so checking the
        // record's bounds is not enough.
        appendRecord(m, 16, raw("\x40" "short"));  // says 64 bytes, has 5
        cases.push_back({"string longer than its record", m, std::nullopt});
    }
    {
        auto m = header(q, 0, 1);
        // Six bytes of data follow, but the record claims 200. The length has to be compared with
        // what is left of the message before anything is read.
        appendRecord(m, 16, raw("\x05" "abcde"), 200);  // record length past the message's end
        cases.push_back({"record longer than the message", m, std::nullopt});
    }
    {
        auto m = header(q, 0, 1);
        // TXT data must hold at least one string, even if an empty one, so a record of zero bytes
        // is malformed.
        appendRecord(m, 16, {});
        cases.push_back({"empty record", m, std::nullopt});
    }
    {
        auto m = header(q, 0, 1);
        // Here the strings are valid on the wire, each just a zero length byte, but they join to
        // an empty text, which is refused too.
        appendRecord(m, 16, raw(std::string_view("\0\0\0", 3)));  // three empty strings
        cases.push_back({"record of empty strings", m, std::nullopt});
    }
    {
        // The record that is present is good. It is still not returned, because a partial list
        // would look like a complete answer.
        auto m = header(q, 0, 3);  // three answers announced, one there
        appendRecord(m, 16, txtData(kRecord));
        cases.push_back({"fewer records than announced", m, std::nullopt});
    }
    // From here to the line break case, one byte outside printable ASCII rejects the whole answer.
    // The text is meant to be shown, and a terminal would act on bytes such as 0x1b and 0x07.
    cases.push_back({"terminal escape", txtAnswer(q, {"64500 | 192.0.2.0/24 | US | \x1b[2J\x1b]0;owned\x07 | "}),
                     std::nullopt});
    // The length is spelled out to keep the NUL: 20 characters before it, the NUL itself and 15
    // after it make 36. Without it the text would end at the prefix.
    cases.push_back({"NUL inside", txtAnswer(q, {std::string("64500 | 192.0.2.0/24\0 | US | arin | ", 36)}),
                     std::nullopt});
    cases.push_back({"DEL", txtAnswer(q, {"64500 | 192.0.2.0/24 | US | arin\x7f | "}), std::nullopt});
    cases.push_back({"not ASCII", txtAnswer(q, {"64500 | 192.0.2.0/24 | US | arin | \xc3\xa9"}), std::nullopt});
    cases.push_back({"line break", txtAnswer(q, {"64500 | 192.0.2.0/24\n | US | arin | "}), std::nullopt});
    cases.push_back({"too long", txtAnswer(q, {std::string(300, 'A')}), std::nullopt});
    // A length byte holds at most 255, so this is the longest text that one string can carry.
    // Together with the 300 characters above it brackets the limit.
    cases.push_back({"longest taken", txtAnswer(q, {std::string(255, 'A')}),
                     std::vector<std::string>{std::string(255, 'A')}});
    // Each of the 17 records is valid, so their number alone is the reason for the refusal.
    cases.push_back({"too many records", txtAnswer(q, std::vector<std::string>(17, kRecord)), std::nullopt});
    {
        // A CNAME of the name and a TXT record of another name: neither is the name's TXT record.
        auto m = header(q, 0, 3);
        // The bytes c0 0c are a compression pointer to offset 12, where the question's name begins
        // right after the twelve-byte header. Type 5 is a CNAME.
        appendRecord(m, 5, raw("\xc0\x0c"));
        // A record of "x.origin.asn.cymru.com": its own name, then the TXT data.
        const auto other = queryFor("x.origin.asn.cymru.com").question;
        // A question ends with two bytes of type and two of class; leaving off those four gives
        // just the encoded name.
        m.insert(m.end(), other.begin(), other.end() - 4);
        // The fixed part of a record: type 16, class 1, and a 32-bit time to live written as two
        // halves, 0 and 60. The data length follows.
        put16(m, 16);
        put16(m, 1);
        put16(m, 0);
        put16(m, 60);
        const auto data = txtData("not ours");
        put16(m, static_cast<unsigned>(data.size()));
        m.insert(m.end(), data.begin(), data.end());
        // The wanted record comes last, so the parser has to step over the other two by their
        // exact lengths to reach it.
        appendRecord(m, 16, txtData(kRecord));
        cases.push_back({"other records left alone", m, std::vector<std::string>{kRecord}});
    }
    {
        // The answer's name points at itself: a compression loop.
        auto m = header(q, 0, 1);
        const size_t at = m.size();
        // The two top bits mark a pointer and the other 14 hold the offset, here that of the
        // pointer itself: at offset 49 it is 0xc031. Following it without a limit would never end.
        put16(m, 0xc000u | unsigned(at));
        put16(m, 16);
        put16(m, 1);
        put16(m, 0);
        put16(m, 60);
        // The two data bytes form a valid string, "a", so nothing but the name is wrong with this
        // record.
        put16(m, 2);
        m.push_back(1);
        m.push_back('a');
        cases.push_back({"compression loop", m, std::nullopt});
    }
    // The input ends inside the twelve-byte header, so the size must be checked before the counts
    // are read.
    cases.push_back({"header only, cut", raw("\x12\x34\x81\x80\x00\x01"), std::nullopt});
    cases.push_back({"nothing", {}, std::nullopt});
    {
        std::vector<uint8_t> noise(512);
        uint32_t x = 12345;
        for (auto& b : noise) {
            // A linear congruential generator with a fixed start gives the same bytes on each run,
            // so a failure can be repeated. The unsigned arithmetic wraps by definition, and the
            // higher bits are taken because the low ones repeat after short periods.
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 16);
        }
        cases.push_back({"noise", noise, std::nullopt});
    }
    return cases;
}

TEST(OwnerAnswerMessage, TakesOnlyCleanRecordsOfTheQuestion)
{
    for (const auto& c : messageCases()) {
        // For the empty message data() may be null with size 0, so the size has to be looked at
        // before the pointer is used.
        const auto records = txtRecordsOfAnswer(c.message.data(), c.message.size(), kName);
        EXPECT_EQ(records, c.expected) << c.what;
    }
    // The question's letter case and a final dot do not matter.
    const auto m = test::dns::txtAnswer(test::dns::queryFor("AS64500.asn.cymru.com"), {"x"});
    EXPECT_EQ(txtRecordsOfAnswer(m.data(), m.size(), "as64500.ASN.cymru.com."), std::vector<std::string>{"x"});
}

// --- TXT record texts ---------------------------------------------------------------------------

TEST(OwnerOriginRecord, FieldsAreCheckedOneByOne)
{
    struct Case {
        const char* text;
        bool valid;
    };
    // The rejected rows mostly spoil one field of a valid record. AS numbers run from 1 to
    // 4294967295; 4294967296 would wrap to 0 in 32 bits. The number with nine leading zeros is in
    // range by value and still refused. Prefix lengths end at 32 for IPv4 and 128 for IPv6.
    // Country and date may be empty, the AS list and the prefix may not. Exactly four bars are
    // needed, and a list of 17 AS numbers is too long.
    const Case cases[] = {
        {"64500 | 192.0.2.0/24 | US | arin | 2006-01-01", true},
        {"64500 64501 | 192.0.2.0/24 | US | arin | 2006-01-01", true},
        {"64500  64501 | 192.0.2.0/24 | US | arin | 2006-01-01", true},
        {"64500 | 2001:db8::/32 | US | arin | 2006-01-01", true},
        {"64500 | 192.0.2.0/24 |  | arin | ", true},
        {"4294967295 | 192.0.2.0/24 | EU | ripencc | 2006-01-01", true},
        {"0 | 192.0.2.0/24 | US | arin | 2006-01-01", false},
        {"4294967296 | 192.0.2.0/24 | US | arin | 2006-01-01", false},
        {"00000000064500 | 192.0.2.0/24 | US | arin | 2006-01-01", false},
        {"64500x | 192.0.2.0/24 | US | arin | 2006-01-01", false},
        {"-64500 | 192.0.2.0/24 | US | arin | 2006-01-01", false},
        {" | 192.0.2.0/24 | US | arin | 2006-01-01", false},
        {"64500 | 192.0.2.0 | US | arin | 2006-01-01", false},
        {"64500 | 192.0.2.0/33 | US | arin | 2006-01-01", false},
        {"64500 | 192.0.2.0/ | US | arin | 2006-01-01", false},
        {"64500 | 192.0.2.0/-1 | US | arin | 2006-01-01", false},
        {"64500 | 2001:db8::/129 | US | arin | 2006-01-01", false},
        {"64500 | 300.0.2.0/24 | US | arin | 2006-01-01", false},
        {"64500 | game.example/24 | US | arin | 2006-01-01", false},
        {"64500 | 192.0.2.0/24 | USA | arin | 2006-01-01", false},
        {"64500 | 192.0.2.0/24 | us | arin | 2006-01-01", false},
        {"64500 | 192.0.2.0/24 | US | ARIN | 2006-01-01", false},
        {"64500 | 192.0.2.0/24 | US | arin | next tuesday", false},
        {"64500 | 192.0.2.0/24 | US | arin", false},
        {"64500 | 192.0.2.0/24 | US | arin | 2006-01-01 | extra", false},
        {"64500 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 | 192.0.2.0/24 | US | arin | ", false},
        {"", false},
        {"|||||", false},
        {"64500 | 192.0.2.0/24 | US | arin | 2006-01-01\t\x01", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseOriginRecord(c.text).has_value(), c.valid) << '"' << c.text << '"';

    const auto record = parseOriginRecord("64502 64500 | 192.0.2.0/24 | US | arin | 2006-01-01");
    ASSERT_TRUE(record);
    // The parser keeps the order of the text. Sorting happens later, in ownerOfOriginRecords.
    EXPECT_EQ(record->asns, (std::vector<uint32_t>{64502, 64500}));
    EXPECT_EQ(record->network, ip("192.0.2.0"));
    EXPECT_EQ(record->prefixLength, 24);
    EXPECT_EQ(record->country, "US");
    EXPECT_EQ(record->registry, "arin");
    EXPECT_EQ(record->allocated, "2006-01-01");
}

TEST(OwnerAsNameRecord, ShortNameAndWholeText)
{
    struct Case {
        std::string text;
        std::optional<std::string> shortName;  // none: rejected
    };
    // The short name is the last field up to " - ", or without that separator up to the trailing
    // country: "EXAMPLE2, US" gives EXAMPLE2. A hyphen without spaces around it does not split, as
    // in "-Reserved AS-". Only the first four bars separate fields, so "WITH | BAR - x" keeps its
    // bar and gives "WITH | BAR". A short name of 65 characters is refused, not cut.
    const Case cases[] = {
        {"64500 | US | arin | 2006-01-01 | EXAMPLE-NET - Example Networks, US", "EXAMPLE-NET"},
        {"64501 | US | arin | 2006-01-01 | EXAMPLE2, US", "EXAMPLE2"},
        {"64502 | ZZ | other |  | -Reserved AS-, ZZ", "-Reserved AS-"},
        {"64503 | NL | ripencc | 2001-01-01 | ACME-AS Acme B.V., NL", "ACME-AS Acme B.V."},
        {"64504 | US | arin | 2006-01-01 | PLAIN", "PLAIN"},
        {"64505 | US | arin | 2006-01-01 | WITH | BAR - x", "WITH | BAR"},
        {"64506 | US | arin | 2006-01-01 | ", std::nullopt},
        {"64508 | US | arin | 2006-01-01 | " + std::string(65, 'N') + " - too long a handle", std::nullopt},
        {"64509 | US | arin | 2006-01-01 | " + std::string(201, 'N'), std::nullopt},
        {"64510 | US | arin | 2006-01-01 | EVIL\x1b[31m - red", std::nullopt},
        {"64511 | US | arin | 2006-01-01 | EVIL\r\nSet-Cookie", std::nullopt},
        {"0 | US | arin | 2006-01-01 | ZERO", std::nullopt},
        {"64512 | US | arin | ZERO", std::nullopt},
        {"x | US | arin | 2006-01-01 | X", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto record = parseAsNameRecord(c.text);
        // This must stop the test on a mismatch: the comparison below dereferences the expected
        // name whenever a record was parsed.
        ASSERT_EQ(record.has_value(), c.shortName.has_value()) << '"' << c.text << '"';
        if (record) {
            EXPECT_EQ(record->shortName, *c.shortName) << '"' << c.text << '"';
        }
    }
    const auto record = parseAsNameRecord("64500 | US | arin | 2006-01-01 | EXAMPLE-NET - Example Networks, US");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->asn, 64500u);
    // The description keeps the whole last field, with the country suffix that the short name
    // leaves out.
    EXPECT_EQ(record->description, "EXAMPLE-NET - Example Networks, US");
    EXPECT_EQ(record->country, "US");

    // The name query's answer is taken only for the AS asked about.
    EXPECT_FALSE(asNameOfRecords({"64501 | US | arin | 2006-01-01 | OTHER"}, 64500));
    // A record that does not parse is passed over and does not spoil the good one behind it.
    EXPECT_EQ(asNameOfRecords({"garbage", "64500 | US | arin | 2006-01-01 | MINE"}, 64500)->shortName, "MINE");
}

TEST(OwnerOfOrigins, LongestPrefixThenLowestAs)
{
    struct Case {
        std::string what;
        std::vector<std::string> records;
        const char* address;
        uint32_t asn;  // 0: none
        std::vector<uint32_t> origins;
        std::string prefix;
    };
    // Prefix length decides before the AS number: 64496 is lower than 64500 but comes with a /16,
    // so it loses to the /24 and is left out of the origins too. Records with the same prefix are
    // merged and sorted, so 64510 and 64501 give the owner 64501. A length of 0 holds any IPv4
    // address and is the edge case for building a mask.
    const Case cases[] = {
        {"one", {kRecord}, "192.0.2.10", 64500, {64500}, "192.0.2.0/24"},
        {"several origins, lowest taken", {"64502 64500 64501 | 192.0.2.0/24 | US | arin | "}, "192.0.2.10", 64500,
         {64500, 64501, 64502}, "192.0.2.0/24"},
        {"same prefix in two records", {"64510 | 192.0.2.0/24 | US | arin | ", "64501 | 192.0.2.0/24 | US | arin | "},
         "192.0.2.10", 64501, {64501, 64510}, "192.0.2.0/24"},
        {"more specific prefix wins", {"64496 | 192.0.0.0/16 | US | arin | ", kRecord}, "192.0.2.10", 64500, {64500},
         "192.0.2.0/24"},
        {"more specific prefix wins, other order", {kRecord, "64496 | 192.0.0.0/16 | US | arin | "}, "192.0.2.10",
         64500, {64500}, "192.0.2.0/24"},
        {"prefix that does not hold the address", {"64500 | 198.51.100.0/24 | US | arin | "}, "192.0.2.10", 0, {}, ""},
        {"garbage beside a good record", {"junk | junk", kRecord}, "192.0.2.10", 64500, {64500}, "192.0.2.0/24"},
        {"nothing parses", {"junk"}, "192.0.2.10", 0, {}, ""},
        {"mapped address", {kRecord}, "::ffff:192.0.2.10", 64500, {64500}, "192.0.2.0/24"},
        {"IPv6", {"64500 | 2001:db8::/32 | US | arin | "}, "2001:db8::1", 64500, {64500}, "2001:db8::/32"},
        {"IPv4 record for IPv6 address", {kRecord}, "2001:db8::1", 0, {}, ""},
        {"prefix of length 0", {"64500 | 0.0.0.0/0 | US | arin | "}, "192.0.2.10", 64500, {64500}, "0.0.0.0/0"},
    };
    for (const auto& c : cases) {
        const auto owner = ownerOfOriginRecords(c.records, ip(c.address));
        // 0 can mean "none" in the table because parseOriginRecord refuses AS 0.
        ASSERT_EQ(owner.has_value(), c.asn != 0) << c.what;
        if (!owner)
            continue;
        EXPECT_EQ(owner->asn, c.asn) << c.what;
        EXPECT_EQ(owner->origins, c.origins) << c.what;
        EXPECT_EQ(owner->prefix, c.prefix) << c.what;
        EXPECT_EQ(owner->source, OwnerSource::Dns) << c.what;
    }
}

TEST(NetworkOwnerText, NumberAndShortName)
{
    NetworkOwner owner;
    owner.asn = 64500;
    owner.asName = "EXAMPLE-NET";
    EXPECT_EQ(networkOwnerText(owner), "AS 64500 EXAMPLE-NET");
    EXPECT_EQ(networkOwnerText(OwnerAnswer{OwnerStatus::Found, owner}), "AS 64500 EXAMPLE-NET");
    owner.asName.clear();
    // Without a name the text ends at the number, with no trailing space.
    EXPECT_EQ(networkOwnerText(owner), "AS 64500");
    EXPECT_EQ(networkOwnerText(OwnerAnswer{OwnerStatus::Skipped, {}}), "");
    // The answer carries a filled owner here, yet the text is empty: the status decides, not the
    // content.
    EXPECT_EQ(networkOwnerText(OwnerAnswer{OwnerStatus::Failed, owner}), "");
    EXPECT_EQ(ownerSourceText(OwnerSource::Dns), "DNS");
    EXPECT_EQ(ownerSourceText(OwnerSource::Database), "offline database");
}

}  // namespace
}  // namespace tarvelin
