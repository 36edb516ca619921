// The background owner resolver over the real lookup and a DNS server in the test network: every
// requested hop is reported once, answers are remembered, failures asked again after a while, the
// caller never waits, and destroying it ends at once even while the resolver is stuck.
#include "network/ResolverConf.h"
#include "network/TxtDnsServer.h"
#include "netlab/NetLabTest.h"
#include "probes/OwnerLookup.h"
#include "probes/OwnerRecords.h"
#include "probes/OwnerResolver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace tarvelin {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A real OwnerResolver is run against a local DNS server that the fixture fills with records, and
// its results are observed from two sides: what request() and cached() return, and what arrives
// later through the callback. The callback stores each answer in a locked collection on which the
// test thread waits with a time limit. The server's query count shows whether an answer came from
// memory or was asked for. Each test creates its resolver itself, so it is gone before the
// fixture's server and collection, which its lookups and callback use.
IpAddress ip(const std::string& text) { return IpAddress::parse(text).value(); }
std::string hop(int i) { return "192.0.2." + std::to_string(i); }

// What the callback heard, for the test thread to wait on.
class Reports final {
public:
    void add(const IpAddress& address, const OwnerAnswer& answer)
    {
        std::lock_guard lock(m_mutex);
        // Answers are kept as a list per address, so a second report of the same host shows up
        // instead of overwriting the first.
        m_answers[address.text()].push_back(answer);
        ++m_count;
        m_changed.notify_all();
    }
    bool waitFor(size_t count, std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        // The condition is tested before waiting, so reports that came in earlier are not missed.
        // The result is false if the limit passes first.
        return m_changed.wait_for(lock, limit, [&] { return m_count >= count; });
    }
    size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_count;
    }
    std::vector<OwnerAnswer> of(const std::string& address)
    {
        std::lock_guard lock(m_mutex);
        // An address that was never reported gives an empty list. The copy lets the caller read it
        // without the lock while more reports arrive.
        return m_answers[address];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<std::string, std::vector<OwnerAnswer>> m_answers;
    size_t m_count = 0;
};

class OwnerResolverTest : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        // A skip in the base class only ends its own SetUp, so it has to be asked about here
        // before the server is used.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_server.error().empty()) << m_server.error();
        for (int i = 1; i <= 30; ++i) {
            // The hops are spread over three ASes, ten each: hop 7 has remainder 1 and belongs to
            // AS 64501. Sharing names this way lets the query count show whether a name is asked
            // for once.
            const uint32_t asn = 64500 + uint32_t(i % 3);
            m_server.setRecord(originQueryName(ip(hop(i))),
                               {std::to_string(asn) + " | " + hop(i) + "/32 | US | arin | 2006-01-01"});
        }
        for (uint32_t asn = 64500; asn < 64503; ++asn)
            m_server.setRecord(asNameQueryName(asn), {std::to_string(asn) + " | US | arin | 2006-01-01 | NET" +
                                                      std::to_string(asn) + " - Example, US"});
    }

    OwnerResolver::Report collect()
    {
        return [this](const IpAddress& address, const OwnerAnswer& answer) { m_reports.add(address, answer); };
    }

    test::TxtDnsServer m_server;
    Reports m_reports;
    // There is no offline database, so an owner that is found must come from the DNS server. With
    // 0 ms a failed query does not keep DNS from being asked again, which the retry test needs.
    std::shared_ptr<const OwnerLookup> m_lookup =
        std::make_shared<OwnerLookup>(nullptr, OwnerLookup::Settings{0ms});
};

TEST_F(OwnerResolverTest, EveryHopReportedOnceAndRemembered)
{
    OwnerResolver resolver(m_lookup, collect());
    for (int round = 0; round < 2; ++round)  // asked twice while pending: looked up once
        for (int i = 1; i <= 30; ++i)
            EXPECT_FALSE(resolver.request(ip(hop(i))).has_value());
    ASSERT_TRUE(m_reports.waitFor(30, 30s)) << m_reports.count() << " of 30 reported";
    for (int i = 1; i <= 30; ++i) {
        const auto answers = m_reports.of(hop(i));
        // The wait above counts reports in total; this check shows that they are one per hop and
        // not several for the same one.
        ASSERT_EQ(answers.size(), 1u) << hop(i);
        EXPECT_EQ(answers[0].status, OwnerStatus::Found) << hop(i);
        EXPECT_EQ(answers[0].owner.asn, 64500 + uint32_t(i % 3)) << hop(i);
        EXPECT_EQ(answers[0].owner.asName, "NET" + std::to_string(64500 + i % 3)) << hop(i);
    }
    // 30 origins and 3 names: when both workers want one AS's name, one asks and the other waits.
    EXPECT_EQ(m_server.queryCount(), 33u);
    const size_t asked = m_server.queryCount();

    // Remembered: answered at once, nothing asked, nothing reported again.
    const auto again = resolver.request(ip(hop(7)));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->owner.asn, 64501u);
    EXPECT_EQ(resolver.cached(ip("::ffff:" + hop(7))), again) << "a mapped address is the same host";
    EXPECT_EQ(m_server.queryCount(), asked);
    EXPECT_EQ(resolver.pending(), 0u);
    // A wrong second report would come from another thread, so it is given a moment to arrive
    // before the count is checked.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_reports.count(), 30u);
}

TEST_F(OwnerResolverTest, SkippedAddressesAreReportedWithoutAQuery)
{
    OwnerResolver resolver(m_lookup, collect());
    // Even an answer that needs no query goes through the callback the first time; the repeated
    // request below gets it directly.
    EXPECT_FALSE(resolver.request(ip("192.168.1.1")));
    ASSERT_TRUE(m_reports.waitFor(1, 10s));
    EXPECT_EQ(m_reports.of("192.168.1.1").at(0).status, OwnerStatus::Skipped);
    EXPECT_EQ(resolver.request(ip("192.168.1.1"))->status, OwnerStatus::Skipped);
    EXPECT_EQ(m_server.queryCount(), 0u);
}

TEST_F(OwnerResolverTest, FailuresAreAskedAgainAfterTheRetryTime)
{
    m_server.setSilent(true);  // the lab's resolver gives up after 1 s
    OwnerResolver resolver(m_lookup, collect(), OwnerResolver::Settings{1, 500ms});
    resolver.request(ip(hop(1)));
    ASSERT_TRUE(m_reports.waitFor(1, 10s));
    EXPECT_EQ(m_reports.of(hop(1)).at(0).status, OwnerStatus::Failed);
    // The time is taken after the report was seen, so the failure itself is slightly older.
    // Waiting 600 ms from here is therefore surely past the 500 ms retry time.
    const auto failedAt = Clock::now();
    // Until the retry time the failure is the answer.
    const auto remembered = resolver.request(ip(hop(1)));
    // On a slow machine the retry time may already be over at this point, so the remembered
    // failure is only expected while there is a clear margin.
    if (Clock::now() - failedAt < 400ms) {
        ASSERT_TRUE(remembered.has_value());
        EXPECT_EQ(remembered->status, OwnerStatus::Failed);
    }
    m_server.setSilent(false);
    std::this_thread::sleep_until(failedAt + 600ms);
    EXPECT_FALSE(resolver.request(ip(hop(1))).has_value()) << "asked again";
    ASSERT_TRUE(m_reports.waitFor(2, 10s));
    EXPECT_EQ(m_reports.of(hop(1)).at(1).status, OwnerStatus::Found);
    EXPECT_EQ(resolver.cached(ip(hop(1)))->owner.asn, 64501u);
}

TEST_F(OwnerResolverTest, TheCallbackMayRequestMore)
{
    // Declared before it is filled so that the callback can refer to it. The callback first runs
    // after the request below, when the assignment is complete.
    std::unique_ptr<OwnerResolver> resolver;
    resolver = std::make_unique<OwnerResolver>(m_lookup, [&](const IpAddress& address, const OwnerAnswer& answer) {
        m_reports.add(address, answer);
        // Only hop 1 leads to another request, which ends the chain after two reports. A resolver
        // that held its lock while calling back would deadlock here.
        if (address == ip(hop(1)))
            resolver->request(ip(hop(2)));
    });
    resolver->request(ip(hop(1)));
    ASSERT_TRUE(m_reports.waitFor(2, 10s));
    EXPECT_EQ(m_reports.of(hop(2)).size(), 1u);
}

TEST_F(OwnerResolverTest, RequestsNeverWaitAndTheDestructorEndsAtOnce)
{
    // A resolver stuck for half a minute per query.
    test::ResolverConf conf("nameserver 127.0.0.1\noptions timeout:30 attempts:1\n");
    m_server.setSilent(true);
    auto resolver = std::make_unique<OwnerResolver>(m_lookup, collect());
    const auto start = Clock::now();
    for (int i = 1; i <= 30; ++i)
        resolver->request(ip(hop(i)));
    EXPECT_LT(Clock::now() - start, 100ms) << "request() waited";
    // Both workers inside the resolver's wait.
    const auto deadline = Clock::now() + 5s;
    while (m_server.queryCount() < 2 && Clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(m_server.queryCount(), 2u);
    // Pending includes the lookups being worked on: two are inside a query and 28 are still
    // queued.
    EXPECT_EQ(resolver->pending(), 30u);

    const auto stopping = Clock::now();
    resolver.reset();
    EXPECT_LT(Clock::now() - stopping, 1s) << "the destructor waited for the resolver";
    EXPECT_EQ(m_reports.count(), 0u) << "abandoned lookups are not reported";
}

}  // namespace
}  // namespace tarvelin
