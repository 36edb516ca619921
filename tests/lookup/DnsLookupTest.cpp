// DNS lookup inside the test network, whose hosts file gives the names: forward and reverse
// rows, the official name of an alias, failures that keep the rows, polling stopped first.
#include "support/CoreWindow.h"

#include "netlab/NetLabTest.h"
#include "shared/Options.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <variant>

namespace tarvelin {
namespace {

// The window without widgets, keeping how each operation ended (it hears of the end after its
// presenter has).
class LookupWindow final : public test::CoreWindow, public EngineListener {
public:
    LookupWindow() { engine.addListener(*this); }
    ~LookupWindow() override
    {
        engine.shutdown();
        engine.removeListener(*this);
    }
    void onEngineEvent(const EngineEvent& event) override
    {
        if (const auto* ended = std::get_if<EndedEvent>(&event)) {
            const std::lock_guard lock(m_mutex);
            m_outcomes[ended->op] = ended->outcome;
        }
    }
    // Looks host up as the DNS lookup command does, with the family the options name; returns
    // the outcome (0, or the status code it failed with).
    uint32_t lookUp(const std::string& host)
    {
        const OperationId op = engine.lookup(host, options.probeSettings().family);
        EXPECT_TRUE(finish(op)) << host;
        const std::lock_guard lock(m_mutex);
        const auto it = m_outcomes.find(op);
        return it == m_outcomes.end() ? ~0u : it->second;
    }

private:
    std::mutex m_mutex;
    std::map<OperationId, uint32_t> m_outcomes;
};

class DnsLookup : public netlab::LabTest {
protected:
    void SetUp() override
    {
        netlab::LabTest::SetUp();
        if (IsSkipped())
            return;
        netlab::Scenario scenario;
        scenario.hosts.push_back({"203.0.113.10", {"game.netlab.test", "alias.netlab.test"}});
        scenario.hosts.push_back({"198.51.100.5", {"gw.netlab.test"}});
        netlab::lab().setScenario(scenario);
        // Rows a lookup that fails must leave alone.
        m_window.addResultRow("first.netlab.test \t192.0.2.1 \t1\t5ms", 0);
        m_window.addResultRow("second.netlab.test \t192.0.2.2 \t2\t9ms", 1);
    }

    LookupWindow m_window;
};

// A dual-stack name: a row per family in the system's order (IPv6 first, the lab's source
// addresses being global ones), or the one family the setting names; IPv6 literals both ways.
TEST_F(DnsLookup, DualStackNameGivesARowPerFamily)
{
    if (!netlab::ipv6Available())
        GTEST_SKIP() << "the test network has no IPv6: " << netlab::ipv6UnavailableReason();
    netlab::Scenario scenario;
    scenario.hosts.push_back({"203.0.113.10", {"game.netlab.test"}});
    scenario.hosts.push_back({"2001:db8::10", {"game.netlab.test"}});
    netlab::lab().setScenario(scenario);
    struct Case {
        uint16_t family;
        const char* host;
        std::vector<std::string> addresses;
    } cases[] = {
        {0, "game.netlab.test", {"2001:db8::10 ", "203.0.113.10 "}},
        {4, "game.netlab.test", {"203.0.113.10 "}},
        {6, "game.netlab.test", {"2001:db8::10 "}},
        {4, "2001:db8::10 ", {"2001:db8::10 "}},  // a literal is taken as typed
    };
    for (const Case& c : cases) {
        m_window.options.setAddressFamily(c.family);
        EXPECT_EQ(m_window.lookUp(c.host), 0u) << c.family;
        std::vector<std::string> shown;
        for (const test::FakeRow& row : m_window.rows()) {
            EXPECT_EQ(row.cells[0], "game.netlab.test ");
            shown.push_back(row.cells[1]);
        }
        EXPECT_EQ(shown, c.addresses) << "family setting " << c.family;
    }
    m_window.options.setAddressFamily(0);
}

struct FoundCase {
    const char* what;
    const char* host;
    const char* name;     // the row's Host Name cell
    const char* address;  // the row's IP Address cell
};

class DnsLookupFound : public DnsLookup, public testing::WithParamInterface<FoundCase> {};

TEST_P(DnsLookupFound, ReplacesTheRowsWithTheOneDnsRow)
{
    const FoundCase& c = GetParam();
    EXPECT_EQ(m_window.lookUp(c.host), 0u);
    ASSERT_EQ(m_window.rows().size(), 1u);
    const test::FakeRow row = m_window.rows()[0];
    EXPECT_EQ(row.cells[0], c.name);
    EXPECT_EQ(row.cells[1], c.address);
    for (size_t column = 2; column < row.cells.size(); ++column)
        EXPECT_EQ(row.cells[column], "") << column;
    EXPECT_EQ(row.icon, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, DnsLookupFound,
    testing::Values(
        FoundCase{"name", "game.netlab.test", "game.netlab.test ", "203.0.113.10 "},
        FoundCase{"alias_gives_the_official_name", "alias.netlab.test", "game.netlab.test ",
                  "203.0.113.10 "},
        FoundCase{"dotted_address_gives_its_name", "198.51.100.5", "gw.netlab.test ",
                  "198.51.100.5 "},
        FoundCase{"dotted_address_with_a_trailing_blank", "198.51.100.5 ", "gw.netlab.test ",
                  "198.51.100.5 "}),
    [](const auto& info) { return std::string(info.param.what); });

class DnsLookupFailed : public DnsLookup, public testing::WithParamInterface<const char*> {};

TEST_P(DnsLookupFailed, KeepsTheRows)
{
    EXPECT_EQ(m_window.lookUp(GetParam()), 11021u);
    ASSERT_EQ(m_window.rows().size(), 2u);
    EXPECT_EQ(m_window.rows()[0].cells[0], "first.netlab.test ");
    EXPECT_EQ(m_window.rows()[1].cells[3], "9ms");
}

INSTANTIATE_TEST_SUITE_P(Hosts, DnsLookupFailed,
                         testing::Values("203.0.113.99",          // no reverse name
                                         "nowhere.netlab.test"),  // no such name
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "address_without_name"
                                                                : "unknown_name");
                         });

TEST_F(DnsLookup, StopsPollingFirstOverTheWholeList)
{
    m_window.presenter.toggleRowPolling(1);
    ASSERT_TRUE(m_window.engine.pollRunning());

    // Even a lookup that fails leaves polling stopped.
    EXPECT_EQ(m_window.lookUp("nowhere.netlab.test"), 11021u);
    EXPECT_FALSE(m_window.engine.pollRunning());
}

}  // namespace
}  // namespace tarvelin
