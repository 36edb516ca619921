// ResultsTable: one lock around the rows; every change raises the changed row's version so that
// a view repaints only what changed.
#include "results/ResultsTable.h"

#include "shared/AddressScope.h"

#include <algorithm>

namespace tarvelin {

// Keeps the result rows behind one mutex and hands readers copies, so no reference into the vector
// leaves the lock. A writer changes rows under the lock, releases it, and then calls notify, which
// locks the mutex again to fetch the listener. Two counters track change: m_nextVersion stamps a
// changed row, while m_layout moves when an index may name another row. A caller takes the layout
// along with a row, works without the lock, and passes that layout to update, which refuses a
// stale one.
void ResultsTable::setListener(std::function<void(const TableChange&)> listener)
{
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void ResultsTable::notify(const TableChange& change) const
{
    // The listener is copied under the lock and called after it is released. The mutex is not
    // recursive, so a listener that reads the table would otherwise deadlock.
    std::function<void(const TableChange&)> listener;
    {
        std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        listener(change);
}

std::size_t ResultsTable::size() const
{
    std::lock_guard lock(m_mutex);
    return m_rows.size();
}

ResultsTable::Snapshot ResultsTable::snapshot() const
{
    std::lock_guard lock(m_mutex);
    return {m_rows, m_layout};
}

std::optional<ResultRow> ResultsTable::row(std::size_t index) const
{
    std::lock_guard lock(m_mutex);
    if (index >= m_rows.size())
        return std::nullopt;
    return m_rows[index];
}

ResultsTable::RowAt ResultsTable::rowAt(std::size_t index) const
{
    std::lock_guard lock(m_mutex);
    RowAt at;
    at.size = m_rows.size();
    at.layout = m_layout;
    if (index < m_rows.size())
        at.row = m_rows[index];
    return at;
}

uint64_t ResultsTable::layout() const
{
    std::lock_guard lock(m_mutex);
    return m_layout;
}

void ResultsTable::clear()
{
    {
        std::lock_guard lock(m_mutex);
        m_rows.clear();
        ++m_layout;
    }
    notify({TableChange::Kind::Reset, 0});
}

void ResultsTable::assign(std::vector<ResultRow> rows)
{
    {
        std::lock_guard lock(m_mutex);
        for (ResultRow& row : rows)
            row.version = m_nextVersion++;
        m_rows = std::move(rows);
        ++m_layout;
    }
    notify({TableChange::Kind::Reset, 0});
}

void ResultsTable::append(ResultRow row)
{
    std::size_t index = 0;
    {
        std::lock_guard lock(m_mutex);
        row.version = m_nextVersion++;
        index = m_rows.size();
        m_rows.push_back(std::move(row));
    }
    notify({TableChange::Kind::Appended, index});
}

void ResultsTable::removeIf(const std::function<bool(const ResultRow&)>& drop)
{
    {
        std::lock_guard lock(m_mutex);
        // drop runs while the lock is held, so it must not call back into the table.
        const auto end = std::remove_if(m_rows.begin(), m_rows.end(), drop);
        // With nothing to drop the layout stays, so a layout read earlier still works for update.
        if (end == m_rows.end())
            return;
        m_rows.erase(end, m_rows.end());
        ++m_layout;
    }
    notify({TableChange::Kind::Reset, 0});
}

bool ResultsTable::update(std::size_t index, uint64_t layout, const std::function<bool(ResultRow&)>& change)
{
    {
        std::lock_guard lock(m_mutex);
        if (layout != m_layout || index >= m_rows.size())
            return false;
        ResultRow& row = m_rows[index];
        // change edits the stored row itself, under the lock. Returning false undoes nothing, it
        // only skips the new version and the notice, so change must decide before it writes.
        if (!change(row))
            return false;
        row.version = m_nextVersion++;
    }
    notify({TableChange::Kind::Updated, index});
    return true;
}

std::size_t ResultsTable::setOwner(const IpAddress& address, const NetworkOwner& owner)
{
    const IpAddress wanted = unmappedAddress(address);
    std::vector<std::size_t> changed;
    {
        std::lock_guard lock(m_mutex);
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            ResultRow& row = m_rows[i];
            // The first owner found stays, and a silent row has no answering address to match.
            if (row.owner || row.silent || unmappedAddress(row.address) != wanted)
                continue;
            row.owner = owner;
            row.version = m_nextVersion++;
            changed.push_back(i);
        }
    }
    for (const std::size_t i : changed)
        notify({TableChange::Kind::Owner, i});
    return changed.size();
}

}  // namespace tarvelin
