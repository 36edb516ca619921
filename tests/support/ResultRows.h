// Rows for tests, made the way the list used to take them: a tab-separated row text, or the
// eight cells outright. The row's address, hop and silence are read back from its cells, so a
// row made here is polled and exported like one the probes made.
#pragma once

#include "shared/OutsideText.h"
#include "shared/WindowPort.h"
#include "results/CellText.h"
#include "results/ResultRow.h"
#include "results/ResultsTable.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::test {

inline std::string trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

// A row with exactly these cells; icon -1 for none, total the item value.
inline ResultRow rowFromCells(const std::array<std::string, 8>& cells, int icon = -1, uint32_t total = 0)
{
    ResultRow row;
    row.created = cells;
    row.icon = icon;
    row.counts.total = total;
    row.hostName = trimmed(cells[0]);
    const std::string address = trimmed(cells[1]);
    if (const auto parsed = IpAddress::parse(address))
        row.address = *parsed;
    row.silent = address.empty() || address == "0.0.0.0" || address == "::";
    // A packets cell "r / s" gives the counts the Link Test follows (the row is not marked
    // polled, so its cells stay as given).
    if (const size_t slash = cells[6].find('/'); slash != std::string::npos) {
        row.counts.received = static_cast<uint32_t>(std::strtoul(cells[6].c_str(), nullptr, 10));
        row.counts.sent = static_cast<uint32_t>(std::strtoul(cells[6].c_str() + slash + 1, nullptr, 10));
    }
    const std::string hop = trimmed(cells[2]);
    if (!hop.empty() && hop.find_first_not_of("0123456789") == std::string::npos && hop.size() < 6) {
        row.kind = RowKind::Hop;
        row.hop = static_cast<uint16_t>(std::stoul(hop));
    } else {
        row.kind = cells[3].empty() ? RowKind::Dns : RowKind::Ping;
    }
    return row;
}

// A row from a row text as the probes wrote them ("name \taddress \thop\ttime").
inline ResultRow rowFromText(std::string_view rowText, int icon = -1)
{
    std::array<std::string, 8> cells;
    const std::vector<std::string> fields = splitRowText(rowText);
    for (size_t c = 0; c < fields.size() && c < cells.size(); ++c)
        cells[c] = cutText(fields[c]);
    return rowFromCells(cells, icon);
}

inline void addRow(WindowPort& window, std::string_view rowText, int icon = -1)
{
    window.results().append(rowFromText(rowText, icon));
}

// The same for a main window, which then shows the row at once (not with its next frame).
template <class Window>
void addShownRow(Window& window, std::string_view rowText, int icon = -1)
{
    addRow(window, rowText, icon);
    window.refreshNow();
}

}  // namespace tarvelin::test
