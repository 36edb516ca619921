// ResultsTable: the one store of what the probes found, row by row, shared by the UI thread and
// the workers. Readers take consistent snapshots; writers change rows under the table's lock and
// then tell the listener, which must only take note (the window posts itself a repaint).
#pragma once

#include "results/ResultRow.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvelin {

// What one change of the table did.
struct TableChange {
    enum class Kind : uint8_t {
        Reset,     // rows were replaced or removed: row indexes may name other rows now
        Appended,  // a row was added at the end (row: its index)
        Updated,   // one row changed in place (row: its index)
        Owner,     // one row got its network's owner (row: its index); no figure changed
    };
    Kind kind = Kind::Reset;
    std::size_t row = 0;

    friend bool operator==(const TableChange&, const TableChange&) = default;
};

class ResultsTable final {
public:
    struct Snapshot {
        std::vector<ResultRow> rows;
        uint64_t layout = 0;  // changes whenever rows are removed (cleared, weeded)
    };

    // Called after every change, on the thread that made it, outside the lock.
    void setListener(std::function<void(const TableChange&)> listener);

    std::size_t size() const;
    Snapshot snapshot() const;
    std::vector<ResultRow> rows() const { return snapshot().rows; }
    std::optional<ResultRow> row(std::size_t index) const;
    // One row with the table's size and layout at that moment (for a change of it later).
    struct RowAt {
        std::optional<ResultRow> row;
        std::size_t size = 0;
        uint64_t layout = 0;
    };
    RowAt rowAt(std::size_t index) const;
    uint64_t layout() const;

    void clear();
    // Replaces every row at once (a view never sees the list empty in between).
    void assign(std::vector<ResultRow> rows);
    void append(ResultRow row);
    // Removes the rows for which drop() holds, keeping the others in order.
    void removeIf(const std::function<bool(const ResultRow&)>& drop);
    // Changes one row under the lock, unless rows were removed since layout was read (the row
    // may be another one by now). change returns false to leave the row as it was. True when it
    // was changed.
    bool update(std::size_t index, uint64_t layout, const std::function<bool(ResultRow&)>& change);
    // Gives the owner to every row of this address (an IPv4-mapped address is its IPv4 address)
    // that has none yet, one Owner change per row. The number of rows that got it.
    std::size_t setOwner(const IpAddress& address, const NetworkOwner& owner);

private:
    void notify(const TableChange& change) const;

    mutable std::mutex m_mutex;
    std::vector<ResultRow> m_rows;
    uint64_t m_layout = 0;
    uint64_t m_nextVersion = 1;
    std::function<void(const TableChange&)> m_listener;  // set before workers start
};

}  // namespace tarvelin
