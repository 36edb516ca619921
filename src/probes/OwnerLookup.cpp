// OwnerLookup: the order of the sources and what is remembered between lookups.
#include "probes/OwnerLookup.h"

#include "probes/OwnerDns.h"
#include "probes/OwnerRecords.h"
#include "shared/AddressScope.h"
#include "shared/AbandonableCall.h"
#include "shared/CancelSignal.h"

namespace tarvelin {

bool ownerLookupSkipped(const IpAddress& address) { return !hasNetworkOwner(addressScope(address)); }

OwnerLookup::OwnerLookup(std::shared_ptr<const OwnerDatabase> database, Settings settings)
    : m_database(std::move(database)), m_settings(settings)
{
}

bool OwnerLookup::dnsPaused() const
{
    // The pause is kept as its end on the steady clock, so a change of the wall clock neither
    // stretches nor cuts it. Nothing has to clear it: once the end has passed, the comparison is
    // false.
    std::lock_guard lock(m_mutex);
    return m_dnsPausedUntil && std::chrono::steady_clock::now() < *m_dnsPausedUntil;
}

void OwnerLookup::pauseDns() const
{
    std::lock_guard lock(m_mutex);
    // Every time-out sets the end anew from now: with the default 30000 ms, a query that times out
    // 5 s after another moves the end 5 s further.
    m_dnsPausedUntil = std::chrono::steady_clock::now() + m_settings.dnsPause;
}

std::optional<OwnerLookup::NameEntry> OwnerLookup::askName(uint32_t asn, const CancelSignal* cancel,
                                                           bool& abandoned) const
{
    std::optional<NameEntry> entry;
    if (!dnsPaused()) {
        const auto result = queryTxtRecords(asNameQueryName(asn), cancel);
        if (result.outcome == TxtQueryResult::Outcome::Abandoned) {
            abandoned = true;
            return std::nullopt;
        }
        if (result.outcome == TxtQueryResult::Outcome::TimedOut)
            pauseDns();
        // A timed-out or failed query leaves records empty, so nothing is found here and the
        // database gets its turn within the same call.
        if (const auto record = asNameOfRecords(result.records, asn))
            entry = NameEntry{record->shortName, record->description};
    }
    // The database has one text for the name, so it serves as short name and description alike.
    if (!entry && m_database)
        if (auto name = m_database->asName(asn))
            entry = NameEntry{*name, *name};
    return entry;
}

std::optional<OwnerLookup::NameEntry> OwnerLookup::asNameOf(uint32_t asn, const CancelSignal* cancel,
                                                            bool& abandoned) const
{
    // Hops of one AS come in runs: while one lookup asks for the AS's name, the others wait for
    // its answer instead of asking again.
    for (;;) {
        std::shared_ptr<NameQuery> theirs;
        std::shared_ptr<NameQuery> mine;
        {
            // One lock covers both searches and the insertion: were it released in between, two
            // threads could both miss the AS and both ask for it.
            std::lock_guard lock(m_mutex);
            if (const auto it = m_names.find(asn); it != m_names.end())
                return it->second;
            if (const auto it = m_nameQueries.find(asn); it != m_nameQueries.end())
                theirs = it->second;
            else
                m_nameQueries.emplace(asn, mine = std::make_shared<NameQuery>());
        }
        if (theirs) {
            // Stands in for a missing signal and is not fired by anyone, so such a wait ends with
            // done alone.
            const CancelSignal never;
            if (!detail::waitDoneOrCancelled(theirs->done, cancel != nullptr ? *cancel : never)) {
                abandoned = true;
                return std::nullopt;
            }
            std::lock_guard lock(m_mutex);
            // A settled query may hold no entry; its waiters share that result too instead of
            // asking one after another.
            if (theirs->settled)
                return theirs->entry;
            continue;  // its asker walked away: ask again
        }
        auto entry = askName(asn, cancel, abandoned);
        {
            std::lock_guard lock(m_mutex);
            // Taken out before done fires: a waiter that goes round again because this asker
            // walked away must not find the finished query once more.
            m_nameQueries.erase(asn);
            mine->settled = !abandoned;
            mine->entry = entry;
            // A missing name is not remembered, so a later lookup of this AS asks again.
            if (entry)
                m_names.emplace(asn, *entry);
        }
        mine->done.fire();
        return entry;
    }
}

OwnerAnswer OwnerLookup::lookup(const IpAddress& input, const CancelSignal* cancel) const
{
    const IpAddress address = unmappedAddress(input);
    if (ownerLookupSkipped(address))
        return {OwnerStatus::Skipped, {}};
    if (cancel != nullptr && cancel->fired())
        return {OwnerStatus::Abandoned, {}};

    // Stays Failed when DNS is paused, times out, fails or gives nothing usable; NotFound needs
    // the server's own word. The two differ for OwnerResolver, which retries Failed after a while
    // but keeps NotFound.
    OwnerStatus dnsStatus = OwnerStatus::Failed;
    if (!dnsPaused()) {
        const auto result = queryTxtRecords(originQueryName(address), cancel);
        switch (result.outcome) {
        case TxtQueryResult::Outcome::Abandoned:
            return {OwnerStatus::Abandoned, {}};
        case TxtQueryResult::Outcome::Records:
            if (auto owner = ownerOfOriginRecords(result.records, address)) {
                bool abandoned = false;
                const auto name = asNameOf(owner->asn, cancel, abandoned);
                if (abandoned)
                    return {OwnerStatus::Abandoned, {}};
                // A missing name does not spoil the answer: the AS and prefix are still returned
                // as Found.
                if (name) {
                    owner->asName = name->shortName;
                    owner->asDescription = name->description;
                }
                return {OwnerStatus::Found, std::move(*owner)};
            }
            break;  // records, but none that holds a usable answer: rejected
        case TxtQueryResult::Outcome::NoRecords:
            dnsStatus = OwnerStatus::NotFound;
            break;
        case TxtQueryResult::Outcome::TimedOut:
            pauseDns();
            break;
        case TxtQueryResult::Outcome::Failed:
            break;
        }
    }
    if (m_database)
        if (auto owner = m_database->lookup(address))
            return {OwnerStatus::Found, std::move(*owner)};
    return {dnsStatus, {}};
}

std::function<OwnerAnswer(const IpAddress&, const CancelSignal&)> systemOwnerLookup()
{
    // Held by shared pointer, so copies of the returned function share one set of remembered names
    // and one DNS pause.
    auto lookup = std::make_shared<const OwnerLookup>(OwnerDatabase::openDefault());
    return [lookup](const IpAddress& address, const CancelSignal& cancel) { return lookup->lookup(address, &cancel); };
}

}  // namespace tarvelin
