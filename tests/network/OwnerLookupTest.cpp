// The network owner lookup against a real DNS server inside the test network (127.0.0.1:53, where
// the lab's resolv.conf points the system's resolver): answers, no answers, a server that never
// answers, one that answers garbage, cancelling, and the offline database as the fallback.
#include "network/LocationDatabaseFile.h"
#include "network/ResolverConf.h"
#include "network/TxtDnsServer.h"
#include "netlab/NetLabTest.h"
#include "probes/OwnerDatabase.h"
#include "probes/OwnerLookup.h"
#include "probes/OwnerRecords.h"
#include "shared/CancelSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs owner lookups against a scripted DNS server and a small offline database, checking the
// status, the fields and often the number of queries sent. The base fixture loads the server with
// records before each test; a test then silences the server, replaces its replies or cancels the
// lookup. The derived fixture adds a database whose entries partly disagree with DNS, so an answer
// shows which source it came from. The last tests open database files directly, without the lab.
IpAddress ip(const char* text) { return IpAddress::parse(text).value(); }

// Every text an answer carries is clean: what reaches a window or a report.
void expectClean(const OwnerAnswer& answer)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xc3 would be negative and fail
    // the comparison with 0x20. Only control bytes and 0x7f are refused, so non-ASCII names pass.
    for (const std::string* text : {&answer.owner.asName, &answer.owner.asDescription, &answer.owner.prefix,
                                    &answer.owner.country})
        for (char c : *text)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) << "in " << *text;
}

class OwnerLookupTest : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked for
        // here before going on.
        if (IsSkipped())
            return;
        // The server is a member, built before SetUp runs, so this is where its start-up failure
        // can stop the test.
        ASSERT_TRUE(m_server.error().empty()) << m_server.error();
        // This address and the next share AS 64500, which lets a test see whether the name is
        // asked for twice.
        m_server.setRecord(originQueryName(ip("192.0.2.10")), {"64500 | 192.0.2.0/24 | US | arin | 2006-01-01"});
        m_server.setRecord(originQueryName(ip("192.0.2.20")), {"64500 | 192.0.2.0/24 | US | arin | 2006-01-01"});
        m_server.setRecord(asNameQueryName(64500), {"64500 | US | arin | 2006-01-01 | EXAMPLE-NET - Example Networks, US"});
        m_server.setRecord(originQueryName(ip("2001:db8::1")), {"64502 | 2001:db8::/32 | DE | ripencc | 2010-05-01"});
        m_server.setRecord(asNameQueryName(64502), {"64502 | DE | ripencc | 2010-05-01 | SIXNET, DE"});
        // AS 64503 gets an origin record but no name record, for the tests where the number is
        // known and the name is not.
        m_server.setRecord(originQueryName(ip("203.0.113.5")), {"64503 | 203.0.113.0/24 | US | arin | "});
    }

    // Server and lookup are created anew for each test, so query counts start at zero and no
    // remembered name carries over. The lookup below has no database (nullptr): what it finds
    // comes from DNS.
    test::TxtDnsServer m_server;
    // Lookups here must not stop asking DNS after a time-out unless a test says so.
    OwnerLookup m_lookup{nullptr, OwnerLookup::Settings{0ms}};
};

TEST_F(OwnerLookupTest, OriginAndNameThroughDns)
{
    // Two queries: the origin record gives number, prefix and country, then the AS record gives
    // the name. From "EXAMPLE-NET - Example Networks, US" the short name is the part before " - ",
    // while the description keeps the whole text.
    const OwnerAnswer answer = m_lookup.lookup(ip("192.0.2.10"), nullptr);
    ASSERT_EQ(answer.status, OwnerStatus::Found);
    EXPECT_EQ(answer.owner.asn, 64500u);
    EXPECT_EQ(answer.owner.asName, "EXAMPLE-NET");
    EXPECT_EQ(answer.owner.asDescription, "EXAMPLE-NET - Example Networks, US");
    EXPECT_EQ(answer.owner.prefix, "192.0.2.0/24");
    EXPECT_EQ(answer.owner.country, "US");
    EXPECT_EQ(answer.owner.source, OwnerSource::Dns);
    EXPECT_EQ(networkOwnerText(answer), "AS 64500 EXAMPLE-NET");
    EXPECT_EQ(m_server.queries(),
              (std::vector<std::string>{"10.2.0.192.origin.asn.cymru.com", "AS64500.asn.cymru.com"}));

    // Another hop of the same AS costs one query: the name is remembered.
    const OwnerAnswer second = m_lookup.lookup(ip("192.0.2.20"), nullptr);
    EXPECT_EQ(second.owner.asName, "EXAMPLE-NET");
    // Two queries for the first address plus one origin query for the second make three; a
    // repeated name query would make four.
    EXPECT_EQ(m_server.queryCount(), 3u);
}

TEST_F(OwnerLookupTest, Ipv6AndMappedAddresses)
{
    // Only the query names are IPv6: the server is asked over 127.0.0.1 all the same.
    const OwnerAnswer six = m_lookup.lookup(ip("2001:db8::1"), nullptr);
    ASSERT_EQ(six.status, OwnerStatus::Found);
    EXPECT_EQ(six.owner.asn, 64502u);
    // The record's text is "SIXNET, DE": the country at the end is not part of the name.
    EXPECT_EQ(six.owner.asName, "SIXNET");
    EXPECT_EQ(six.owner.prefix, "2001:db8::/32");

    const OwnerAnswer mapped = m_lookup.lookup(ip("::ffff:192.0.2.10"), nullptr);
    ASSERT_EQ(mapped.status, OwnerStatus::Found);
    EXPECT_EQ(mapped.owner.asn, 64500u);
}

TEST_F(OwnerLookupTest, AddressesWithoutOwnerAreNeverAsked)
{
    // Private, shared, loopback, link-local, multicast and unspecified addresses of both families.
    // The last one is a private IPv4 address in mapped form, which must not slip through as IPv6.
    for (const char* address : {"10.0.0.1", "172.16.5.5", "192.168.1.1", "100.64.0.1", "127.0.0.1", "169.254.1.1",
                                "224.0.0.251", "0.0.0.0", "fe80::1", "fd00::1", "::1", "ff02::1", "::ffff:10.0.0.1"})
        EXPECT_EQ(m_lookup.lookup(ip(address), nullptr).status, OwnerStatus::Skipped) << address;
    // Counted after the loop, so one query for any of the addresses fails the test.
    EXPECT_EQ(m_server.queryCount(), 0u);
}

TEST_F(OwnerLookupTest, NoRecordAndNoName)
{
    // The server answers but has no record for this address, which is NotFound; Failed is kept for
    // a server that gives no usable answer.
    EXPECT_EQ(m_lookup.lookup(ip("198.51.100.99"), nullptr).status, OwnerStatus::NotFound);
    // The origin is known, its name is not: the number alone.
    const OwnerAnswer answer = m_lookup.lookup(ip("203.0.113.5"), nullptr);
    ASSERT_EQ(answer.status, OwnerStatus::Found);
    EXPECT_EQ(answer.owner.asn, 64503u);
    EXPECT_EQ(networkOwnerText(answer), "AS 64503");
}

TEST_F(OwnerLookupTest, ServerThatNeverAnswersFailsAfterTheResolversTimeOut)
{
    m_server.setSilent(true);
    const auto start = Clock::now();
    EXPECT_EQ(m_lookup.lookup(ip("192.0.2.10"), nullptr).status, OwnerStatus::Failed);
    // The lab's resolv.conf: time-out 1 s, one attempt.
    EXPECT_LT(Clock::now() - start, 10s);
    // Shows that the failure came from waiting for DNS and not from giving up before asking.
    EXPECT_GE(m_server.queryCount(), 1u);
}

TEST_F(OwnerLookupTest, AfterATimeOutDnsRestsAndTheDatabaseAnswersAtOnce)
{
    test::LocationDatabaseFile file({{64510, "Offline Example"}}, {{"192.0.2.0/24", 64510, "US"}});
    ASSERT_TRUE(file.error().empty()) << file.error();
    // After a time-out this lookup leaves DNS alone for 60 s, far longer than the test runs, so
    // the second lookup falls within the rest.
    OwnerLookup lookup(OwnerDatabase::open(file.path()), OwnerLookup::Settings{60s});
    m_server.setSilent(true);
    const OwnerAnswer first = lookup.lookup(ip("192.0.2.10"), nullptr);
    EXPECT_EQ(first.owner.source, OwnerSource::Database);
    // Remembered as a baseline instead of a fixed number; what matters is that the second lookup
    // adds nothing to it.
    const size_t asked = m_server.queryCount();

    const auto start = Clock::now();
    // Another address in the same /24, so an answer kept for the first address alone could not
    // explain the quick reply.
    const OwnerAnswer second = lookup.lookup(ip("192.0.2.20"), nullptr);
    // Half the resolver's time-out of 1 s: a lookup that waited for the silent server again would
    // exceed it.
    EXPECT_LT(Clock::now() - start, 500ms) << "DNS was asked again while it rests";
    EXPECT_EQ(second.status, OwnerStatus::Found);
    EXPECT_EQ(second.owner.source, OwnerSource::Database);
    EXPECT_EQ(m_server.queryCount(), asked);
}

TEST_F(OwnerLookupTest, CancelEndsTheWaitAtOnce)
{
    // A resolver that would wait half a minute.
    test::ResolverConf conf("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
    m_server.setSilent(true);
    CancelSignal cancel;
    // The task holds references to the locals. The future is declared last, so if an assertion
    // leaves the test early, its destructor waits for the task before the signal and the resolver
    // configuration go away.
    auto pending = std::async(std::launch::async, [&] { return m_lookup.lookup(ip("192.0.2.10"), &cancel); });
    // Fired once the query is out, so that the resolver is inside its wait.
    const auto deadline = Clock::now() + 5s;
    // Bounded, so that a query that is never sent ends in the assertion below and not in an
    // endless loop.
    while (m_server.queryCount() == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(m_server.queryCount(), 1u);
    const auto fired = Clock::now();
    cancel.fire();
    // Five seconds is well below the 30 s the resolver would wait, so being ready by then means
    // the signal ended the wait.
    ASSERT_EQ(pending.wait_for(5s), std::future_status::ready) << "the lookup did not end when cancelled";
    EXPECT_EQ(pending.get().status, OwnerStatus::Abandoned);
    EXPECT_LT(Clock::now() - fired, 1s);

    // Already fired: nothing is asked.
    EXPECT_EQ(m_lookup.lookup(ip("192.0.2.20"), &cancel).status, OwnerStatus::Abandoned);
    // Still the one query from the first lookup.
    EXPECT_EQ(m_server.queryCount(), 1u);
}

// --- a server that answers garbage ---------------------------------------------------------------

struct Garbage {
    // Names the case in failure messages.
    const char* what;
    test::TxtDnsServer::Responder responder;
    OwnerStatus status;
};

// Puts the given bytes into a TXT record (type 16) unchanged, so a case can carry length bytes
// that do not match the data.
std::vector<uint8_t> withTxt(const test::DnsQuery& q, const std::vector<uint8_t>& rdata)
{
    auto m = test::dns::header(q, 0, 1);
    test::dns::appendRecord(m, 16, rdata);
    return m;
}

std::vector<Garbage> garbage()
{
    using namespace test::dns;
    const std::string good = "64500 | 192.0.2.0/24 | US | arin | 2006-01-01";
    return {
        {"noise", [](const test::DnsQuery&) { return std::vector<uint8_t>(300, 0xa5); }, OwnerStatus::Failed},
        {"another id",
         [good](test::DnsQuery q) {
             // Flips all the bits, so the id is certain to differ: 0x1234 becomes 0xedcb.
             q.id ^= 0xffff;
             return txtAnswer(q, {good});
         },
         OwnerStatus::Failed},
        {"server failure", [](const test::DnsQuery& q) { return header(q, 2, 0); }, OwnerStatus::Failed},
        {"terminal escapes",
         [](const test::DnsQuery& q) { return txtAnswer(q, {"64500 | 192.0.2.0/24 | \x1b[2J | arin | "}); },
         OwnerStatus::Failed},
        {"string longer than its record",
         [](const test::DnsQuery& q) { return withTxt(q, {0xff, 'A', 'B'}); }, OwnerStatus::Failed},
        {"record past the message",
         [good](const test::DnsQuery& q) {
             // The header announces one answer, and the record is given a length of 4000 although
             // its text has only 45 characters.
             auto m = header(q, 0, 1);
             appendRecord(m, 16, txtData(good), 4000);
             return m;
         },
         OwnerStatus::Failed},
        {"very long record", [](const test::DnsQuery& q) { return txtAnswer(q, {std::string(2000, '7')}); },
         OwnerStatus::Failed},
        {"prefix elsewhere",
         [](const test::DnsQuery& q) { return txtAnswer(q, {"64500 | 198.51.100.0/24 | US | arin | "}); },
         OwnerStatus::Failed},
        {"AS zero", [](const test::DnsQuery& q) { return txtAnswer(q, {"0 | 192.0.2.0/24 | US | arin | "}); },
         OwnerStatus::Failed},
        {"hostile name",
         [good](const test::DnsQuery& q) {
             if (q.name.rfind("AS", 0) == 0)
                 return txtAnswer(q, {"64500 | US | arin | 2006-01-01 | EVIL\x1b]0;title\x07 - x"});
             return txtAnswer(q, {good});
         },
         OwnerStatus::Found},
    };
}

TEST_F(OwnerLookupTest, GarbageIsRejectedNeverShown)
{
    for (const auto& g : garbage()) {
        // A new lookup for each case, so nothing remembered from an earlier one can stand in for
        // an answer.
        OwnerLookup lookup(nullptr, OwnerLookup::Settings{0ms});
        m_server.setResponder(g.responder);
        const auto start = Clock::now();
        const OwnerAnswer answer = lookup.lookup(ip("192.0.2.10"), nullptr);
        EXPECT_EQ(answer.status, g.status) << g.what;
        EXPECT_LT(Clock::now() - start, 10s) << g.what;
        expectClean(answer);
        // Of the cases above only the hostile name gets here; its bad name is dropped as a whole,
        // not shortened to the part before the escape.
        if (answer.found()) {
            EXPECT_EQ(answer.owner.asn, 64500u) << g.what;
            EXPECT_EQ(answer.owner.asName, "") << g.what;
            EXPECT_EQ(networkOwnerText(answer), "AS 64500") << g.what;
        }
    }
}

// --- the offline database -------------------------------------------------------------------------

class OwnerDatabaseTest : public OwnerLookupTest {
protected:
    void SetUp() override
    {
        // Loads the DNS records as well, so these tests have both sources. It may also skip, hence
        // the same check as in the base.
        OwnerLookupTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_file.error().empty()) << m_file.error();
        m_database = OwnerDatabase::open(m_file.path());
        ASSERT_TRUE(m_database) << "the test's own database does not open";
    }

    test::LocationDatabaseFile m_file{{{64510, "Offline Example"}, {64999, "Not Asked"}, {64503, "Name From The Database"},
                                       {64511, "Six Offline"}},
                                      {{"198.51.100.0/24", 64510, "NL"},
                                       {"192.0.2.0/24", 64999, "US"},
                                       {"203.0.113.0/24", 64503, "US"},
                                       {"2001:db8:beef::/48", 64511, "DE"}}};
    std::shared_ptr<const OwnerDatabase> m_database;
};

TEST_F(OwnerDatabaseTest, TheDatabaseAnswersWhenDnsHasNoRecord)
{
    OwnerLookup lookup(m_database, OwnerLookup::Settings{0ms});
    const OwnerAnswer answer = lookup.lookup(ip("198.51.100.7"), nullptr);
    ASSERT_EQ(answer.status, OwnerStatus::Found);
    EXPECT_EQ(answer.owner.asn, 64510u);
    EXPECT_EQ(answer.owner.asName, "Offline Example");
    EXPECT_EQ(answer.owner.source, OwnerSource::Database);
    EXPECT_EQ(answer.owner.country, "NL");
    EXPECT_EQ(answer.owner.prefix, "198.51.100.0/24");
    EXPECT_EQ(networkOwnerText(answer), "AS 64510 Offline Example");
    EXPECT_EQ(m_server.queryCount(), 1u) << "DNS is asked first";

    // Where DNS answers, DNS is the answer.
    const OwnerAnswer dns = lookup.lookup(ip("192.0.2.10"), nullptr);
    // The database would have said 64999 for this address.
    EXPECT_EQ(dns.owner.asn, 64500u);
    EXPECT_EQ(dns.owner.source, OwnerSource::Dns);

    // DNS has the number but no name: the database's name.
    const OwnerAnswer named = lookup.lookup(ip("203.0.113.5"), nullptr);
    // The source stays Dns because the number came from there; only the missing name is filled in.
    EXPECT_EQ(named.owner.source, OwnerSource::Dns);
    EXPECT_EQ(named.owner.asName, "Name From The Database");

    // Neither has it.
    EXPECT_EQ(lookup.lookup(ip("198.18.0.1"), nullptr).status, OwnerStatus::NotFound);
}

TEST_F(OwnerDatabaseTest, TheDatabaseAnswersWhenDnsIsSilentOrGarbled)
{
    // With a rest of 0 ms the time-out in the first step does not keep DNS from being asked in the
    // next two, so each kind of failure is really met.
    OwnerLookup lookup(m_database, OwnerLookup::Settings{0ms});
    m_server.setSilent(true);
    const OwnerAnswer silent = lookup.lookup(ip("198.51.100.7"), nullptr);
    EXPECT_EQ(silent.status, OwnerStatus::Found);
    EXPECT_EQ(silent.owner.source, OwnerSource::Database);

    m_server.setSilent(false);
    m_server.setResponder([](const test::DnsQuery& q) { return test::dns::header(q, 2, 0); });
    EXPECT_EQ(lookup.lookup(ip("198.51.100.8"), nullptr).owner.asn, 64510u);
    // The hex escape ends at the "g", which is no hex digit, so the text starts with the control
    // byte 0x01.
    m_server.setResponder([](const test::DnsQuery& q) { return test::dns::txtAnswer(q, {"\x01garbage"}); });
    EXPECT_EQ(lookup.lookup(ip("198.51.100.9"), nullptr).owner.source, OwnerSource::Database);
}

TEST_F(OwnerDatabaseTest, Ipv6FromTheDatabase)
{
    // Asks the database directly, with no DNS involved. The address lies inside
    // 2001:db8:beef::/48; the one with "cafe" lies outside it and must give nothing.
    const auto owner = m_database->lookup(ip("2001:db8:beef::9"));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->asn, 64511u);
    EXPECT_EQ(owner->asName, "Six Offline");
    EXPECT_FALSE(m_database->lookup(ip("2001:db8:cafe::9")));
    // An IPv4 address is found however it is written.
    EXPECT_EQ(m_database->lookup(ip("::ffff:198.51.100.7")).value_or(NetworkOwner{}).asn, 64510u);
}

TEST(OwnerDatabaseFile, MissingOrBrokenFilesGiveNoDatabase)
{
    EXPECT_FALSE(OwnerDatabase::open("/nonexistent/location.db"));
    char path[] = "/tmp/tarvelin-broken-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // Opens and reads normally but is no database, unlike the missing path above and /dev/null
    // below, which reads as empty.
    const std::string junk(4096, 'x');
    ASSERT_EQ(::write(fd, junk.data(), junk.size()), ssize_t(junk.size()));
    ::close(fd);
    EXPECT_FALSE(OwnerDatabase::open(path));
    ::unlink(path);
    EXPECT_FALSE(OwnerDatabase::open("/dev/null"));
}

TEST(OwnerDatabaseFile, DebiansDatabaseWhereInstalled)
{
    const auto database = OwnerDatabase::openDefault();
    // Depends on what the machine has installed, so a missing database skips the test and lists
    // the paths tried.
    if (!database) {
        std::string paths;
        for (const auto& p : OwnerDatabase::defaultPaths())
            paths += " " + p;
        GTEST_SKIP() << "no location database (Debian's libloc-database) at" << paths;
    }
    // A long-standing public resolver's address and its AS.
    const auto owner = database->lookup(ip("8.8.8.8"));
    ASSERT_TRUE(owner) << database->path();
    EXPECT_EQ(owner->asn, 15169u);
    EXPECT_FALSE(owner->asName.empty());
    // A private address belongs to no announced network, so even a full database must give no
    // owner.
    EXPECT_FALSE(database->lookup(ip("192.168.1.1")));
}

}  // namespace
}  // namespace tarvelin
