// OwnerResolver: a queue, a cache and a few workers under one lock; lookups and reports run
// outside it.
#include "probes/OwnerResolver.h"

#include "probes/OwnerLookup.h"
#include "shared/AddressScope.h"

#include <algorithm>
#include <system_error>

namespace tarvelin {

OwnerResolver::OwnerResolver(std::shared_ptr<const OwnerLookup> lookup, Report report, Settings settings)
    : OwnerResolver(
          [lookup = std::move(lookup)](const IpAddress& address, const CancelSignal& cancel) {
              return lookup->lookup(address, &cancel);
          },
          std::move(report), settings)
{
}

OwnerResolver::OwnerResolver(Lookup lookup, Report report, Settings settings)
    : m_lookup(std::move(lookup)), m_report(std::move(report)), m_settings(settings)
{
    // A setting of 0 still gives one worker, and 20 gives eight.
    const int workers = std::clamp(m_settings.workers, 1, 8);
    for (int i = 0; i < workers; ++i) {
        try {
            m_workers.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break;  // fewer workers then; with none, requests stay queued
        }
    }
}

OwnerResolver::~OwnerResolver()
{
    {
        // Set under the lock, so a worker that has just tested its wait condition and is about to
        // sleep cannot miss the wake-up below.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Tells lookups under way to give up; otherwise join would wait for them to run their full
    // course.
    m_cancel.fire();
    m_wake.notify_all();
    for (auto& worker : m_workers)
        worker.join();
}

OwnerResolver::Key OwnerResolver::keyOf(const IpAddress& address)
{
    // Mapped and plain forms of one IPv4 address share a key, and so one lookup and one cache
    // entry.
    const IpAddress plain = unmappedAddress(address);
    return {static_cast<int>(plain.family()), plain.bytes()};
}

std::optional<OwnerAnswer> OwnerResolver::cachedLocked(const Key& key, std::chrono::steady_clock::time_point now) const
{
    const auto it = m_cache.find(key);
    if (it == m_cache.end())
        return std::nullopt;
    // Only failures go stale. Other cached answers stay for the life of this object.
    if (it->second.answer.status == OwnerStatus::Failed && now >= it->second.retryAt)
        return std::nullopt;
    return it->second.answer;
}

std::optional<OwnerAnswer> OwnerResolver::request(const IpAddress& address)
{
    const Key key = keyOf(address);
    std::lock_guard lock(m_mutex);
    if (auto answer = cachedLocked(key, std::chrono::steady_clock::now()))
        return answer;
    // A key stays in m_pending until its lookup returns, also after it has left m_queue, so a
    // repeated request meanwhile is not queued twice.
    if (m_stopping || !m_pending.insert(key).second)
        return std::nullopt;
    m_queue.push_back(address);
    m_wake.notify_one();
    return std::nullopt;
}

std::optional<OwnerAnswer> OwnerResolver::cached(const IpAddress& address) const
{
    std::lock_guard lock(m_mutex);
    return cachedLocked(keyOf(address), std::chrono::steady_clock::now());
}

size_t OwnerResolver::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

void OwnerResolver::work()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_stopping)
            return;
        const IpAddress address = m_queue.front();
        m_queue.pop_front();
        const Key key = keyOf(address);

        // Released for the lookup, which may take long; request() and the other workers go on
        // meanwhile.
        lock.unlock();
        const OwnerAnswer answer = m_lookup(address, m_cancel);
        lock.lock();

        m_pending.erase(key);
        // An abandoned lookup leaves no cache entry, and its key is no longer pending, so a later
        // request can queue it again.
        if (m_stopping || answer.status == OwnerStatus::Abandoned)
            continue;
        m_cache[key] = Entry{answer, std::chrono::steady_clock::now() + m_settings.failureRetry};
        lock.unlock();
        // Cached before it is reported, and reported without the lock, so the report may itself
        // call request() or cached().
        if (m_report)
            m_report(address, answer);
        lock.lock();
    }
}

}  // namespace tarvelin
