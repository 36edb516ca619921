// OwnerResolver: network owners looked up in the background for a window or a report. Addresses
// come in from any thread without ever waiting; a small worker pool looks them up (OwnerLookup or
// another lookup function), remembers every answer for the program's run (a failure only for a
// short while, then it is asked again) and reports each answer through a callback on the worker's
// thread. Destroying it cancels the lookups under way and joins the workers at once.
#pragma once

#include "shared/NetworkOwner.h"
#include "shared/CancelSignal.h"
#include "shared/IpAddress.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace tarvelin {

class OwnerLookup;

class OwnerResolver final {
public:
    // One lookup; must end soon after the signal fires (Abandoned).
    using Lookup = std::function<OwnerAnswer(const IpAddress&, const CancelSignal&)>;
    // An answer for an address that was requested; runs on a worker's thread, never while the
    // resolver holds its lock (it may call request() and cached()). Not called for abandoned
    // lookups; the destructor waits for a report under way, and none begins after it returns.
    using Report = std::function<void(const IpAddress&, const OwnerAnswer&)>;

    struct Settings {
        int workers = 2;                                  // 1 ... 8
        std::chrono::milliseconds failureRetry{60000};    // a Failed answer is asked again after it
    };

    OwnerResolver(std::shared_ptr<const OwnerLookup> lookup, Report report, Settings settings);
    OwnerResolver(std::shared_ptr<const OwnerLookup> lookup, Report report)
        : OwnerResolver(std::move(lookup), std::move(report), Settings{}) {}
    // Any lookup function: the seam for a lookup other than DNS and the database.
    OwnerResolver(Lookup lookup, Report report, Settings settings);
    ~OwnerResolver();
    OwnerResolver(const OwnerResolver&) = delete;
    OwnerResolver& operator=(const OwnerResolver&) = delete;

    // The remembered answer when there is one (also a failure not yet due for another try);
    // otherwise the address is queued (once, however often it is requested) and none is
    // returned: its answer comes through the callback. Never waits for a lookup; any thread.
    std::optional<OwnerAnswer> request(const IpAddress& address);
    // The remembered answer, without queueing anything.
    std::optional<OwnerAnswer> cached(const IpAddress& address) const;
    // Addresses queued or being looked up.
    size_t pending() const;

private:
    // An address as the cache keys it: IPv4-mapped addresses as IPv4.
    using Key = std::pair<int, std::array<uint8_t, 16>>;
    struct Entry {
        OwnerAnswer answer;
        std::chrono::steady_clock::time_point retryAt;  // for Failed answers only
    };
    static Key keyOf(const IpAddress& address);
    std::optional<OwnerAnswer> cachedLocked(const Key& key, std::chrono::steady_clock::time_point now) const;
    void work();

    Lookup m_lookup;
    Report m_report;
    Settings m_settings;
    CancelSignal m_cancel;  // fired by the destructor: every lookup under way ends its wait

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::deque<IpAddress> m_queue;
    std::set<Key> m_pending;  // queued or being looked up
    std::map<Key, Entry> m_cache;
    std::vector<std::thread> m_workers;
};

}  // namespace tarvelin
