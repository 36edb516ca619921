// Rows for tests, made the way the list used to take them: a tab-separated row text, or the
// eight cells outright. The row's name, address, hop, time and counts are read back from its
// cells, so a row made here reads, is polled and exported like one the probes made.
#pragma once

#include "results/CellText.h"
#include "results/ResultRow.h"
#include "results/ResultsTable.h"
#include "shared/OutsideText.h"
#include "shared/StringTable.h"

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

// A row with these cells; icon -1 for none, total the item value. A Ping Time cell "Nms" is the
// time the row was made with; a Packets cell "r / s" gives the counts the Link Test follows
// (the row is not marked polled).
inline ResultRow rowFromCells(const std::array<std::string, 8>& cells, int icon = -1, uint32_t total = 0)
{
    ResultRow row;
    row.icon = icon;
    row.counts.total = total;
    const std::string name = trimmed(cells[0]);
    row.hostName = name == text::kUnknownHost ? std::string() : name;
    const std::string address = trimmed(cells[1]);
    if (const auto parsed = IpAddress::parse(address))
        row.address = *parsed;
    row.silent = address.empty() || address == "0.0.0.0" || address == "::";
    if (const size_t slash = cells[6].find('/'); slash != std::string::npos) {
        row.counts.received = static_cast<uint32_t>(std::strtoul(cells[6].c_str(), nullptr, 10));
        row.counts.sent = static_cast<uint32_t>(std::strtoul(cells[6].c_str() + slash + 1, nullptr, 10));
    }
    const std::string hop = trimmed(cells[2]);
    if (!hop.empty() && hop.find_first_not_of("0123456789") == std::string::npos && hop.size() < 6) {
        row.kind = RowKind::Hop;
        row.hop = static_cast<uint16_t>(std::stoul(hop));
    } else {
        row.kind = cells[3].empty() && cells[2].empty() ? RowKind::Dns : RowKind::Ping;
    }
    if (cells[3].size() > 2 && cells[3].substr(cells[3].size() - 2) == "ms")
        row.createdTimeMs = static_cast<uint32_t>(std::strtoul(cells[3].c_str(), nullptr, 10));
    else if (row.kind != RowKind::Dns)
        row.createdTimeMs = 0;
    return row;
}

// The fields of a row text: a run of tabs is one separator and leading tabs are skipped, so a
// column that stays empty between two filled ones is written as one blank.
inline std::array<std::string, 8> cellsOfRowText(std::string_view rowText)
{
    std::array<std::string, 8> cells;
    size_t i = 0;
    for (size_t c = 0; c < cells.size(); ++c) {
        while (i < rowText.size() && rowText[i] == '\t')
            ++i;
        if (i >= rowText.size())
            break;
        size_t end = rowText.find('\t', i);
        if (end == std::string_view::npos)
            end = rowText.size();
        cells[c] = cutText(rowText.substr(i, end - i));
        i = end;
    }
    return cells;
}

// A row from a row text as the probes wrote them ("name \taddress \thop\ttime").
inline ResultRow rowFromText(std::string_view rowText, int icon = -1)
{
    return rowFromCells(cellsOfRowText(rowText), icon);
}

inline void addRow(ResultsTable& table, std::string_view rowText, int icon = -1)
{
    table.append(rowFromText(rowText, icon));
}

// The same for a main window, which then shows the row at once (not with its next frame).
template <class Window>
void addShownRow(Window& window, std::string_view rowText, int icon = -1)
{
    addRow(window.results(), rowText, icon);
    window.refreshNow();
}

}  // namespace tarvelin::test
