// OwnerLookup: who owns the network of one address. DNS first (the origin AS through
// origin(6).asn.cymru.com, then its name through ASnnn.asn.cymru.com), the offline database when
// DNS gives no answer. Addresses that have no owner (private, loopback, link-local, CGNAT,
// unique-local, unspecified, multicast, reserved) are not asked about at all.
#pragma once

#include "shared/NetworkOwner.h"
#include "probes/OwnerDatabase.h"
#include "shared/CancelSignal.h"
#include "shared/IpAddress.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tarvelin {

// Whether address is one no owner is looked up for.
bool ownerLookupSkipped(const IpAddress& address);

class OwnerLookup final {
public:
    struct Settings {
        // After a DNS query timed out, DNS is left alone for this long and the lookups go straight
        // to the offline database: a resolver that drops these queries would otherwise hold every
        // lookup for its whole time-out.
        std::chrono::milliseconds dnsPause{30000};
    };

    // database: the offline answer; none for DNS alone.
    explicit OwnerLookup(std::shared_ptr<const OwnerDatabase> database, Settings settings);
    explicit OwnerLookup(std::shared_ptr<const OwnerDatabase> database)
        : OwnerLookup(std::move(database), Settings{}) {}
    OwnerLookup(const OwnerLookup&) = delete;
    OwnerLookup& operator=(const OwnerLookup&) = delete;

    // Looks the owner up; any thread, any number at once. With a signal a fired signal ends the
    // wait at once (Abandoned). AS names are remembered for the life of this object, so the AS
    // of many hops is asked about once.
    OwnerAnswer lookup(const IpAddress& address, const CancelSignal* cancel) const;

    const std::shared_ptr<const OwnerDatabase>& database() const { return m_database; }

private:
    struct NameEntry {
        std::string shortName;
        std::string description;
    };
    // An AS name query under way; the others that want the name wait for done.
    struct NameQuery {
        CancelSignal done;
        bool settled = false;  // the query ended (entry is its answer); false: its asker walked away
        std::optional<NameEntry> entry;
    };
    // The AS's name: remembered, awaited from a query under way, or asked; none when none is had.
    // Sets abandoned when the signal ended the wait.
    std::optional<NameEntry> asNameOf(uint32_t asn, const CancelSignal* cancel, bool& abandoned) const;
    // Through DNS, else from the database.
    std::optional<NameEntry> askName(uint32_t asn, const CancelSignal* cancel, bool& abandoned) const;
    bool dnsPaused() const;
    void pauseDns() const;

    std::shared_ptr<const OwnerDatabase> m_database;
    Settings m_settings;
    mutable std::mutex m_mutex;
    mutable std::map<uint32_t, NameEntry> m_names;  // only names DNS or the database gave
    mutable std::map<uint32_t, std::shared_ptr<NameQuery>> m_nameQueries;
    mutable std::optional<std::chrono::steady_clock::time_point> m_dnsPausedUntil;
};

// The program's owner lookup (for EngineSeams::owners): DNS through the system's resolver, then
// the offline database where one is installed, opened here once for every later lookup.
std::function<OwnerAnswer(const IpAddress&, const CancelSignal&)> systemOwnerLookup();

}  // namespace tarvelin
