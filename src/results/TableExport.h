// The results as an aligned text table (header line, one line per row, CR LF line ends), for the
// clipboard and the diagnostic report.
#pragma once

#include "shared/DialogUnits.h"
#include "results/ResultRow.h"
#include "results/RouteMask.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tarvelin {

// Each column's width in characters of a fixed-width font.
using ColumnChars = std::array<std::size_t, kColumnCount>;

// 0.4 characters per horizontal dialog unit.
ColumnChars charsFromDialogUnits(const std::array<int, kColumnCount>& units);
// The same for widths in pixels of a list whose dialog font has the given base units.
ColumnChars charsFromPixels(const std::array<int, kColumnCount>& pixels, const DialogBase& base);

// The whole table as text: every cell padded or cut to its column's width, trailing blanks and
// tabs dropped, CR LF after every line. An IPv6 address is never cut: a shown address column
// widens to the longest IPv6 address cell and a blank, for every line, so the table stays
// aligned (IPv4 rows alone keep the widths as given).
std::string exportTable(const std::vector<ResultRow>& rows, const ColumnChars& widths);

// A column put after a finished table's lines: its title over the header line, one cell per row.
struct TextColumn {
    std::string title;
    std::vector<std::string> cells;
};
// The table (CR LF lines: a header, then one per row) with each column added after it: every
// line padded to the widest one and two blanks, so that the column stands in one place. A
// column whose cells are all empty is left out; a line past the cells gets nothing.
std::string withColumns(const std::string& table, const std::vector<TextColumn>& columns);
// The rows' networks ("AS 64500 EXAMPLE-NET") under the Network column's title.
TextColumn networkColumn(const std::vector<ResultRow>& rows);
// The copied table: the eight columns, then the rows' networks once any is known.
std::string exportTableWithNetworks(const std::vector<ResultRow>& rows, const ColumnChars& widths);
// The copied table made fit to share: the rows masked (RouteMask::maskedRow), the networks after
// them, and any masked text left in the finished table replaced.
std::string exportMaskedTable(const std::vector<ResultRow>& rows, const ColumnChars& widths, const RouteMask& mask);
// Which sources answered the owner lookups of the rows: "DNS", "the offline database", or both
// with the hops the database answered ("DNS; the offline database for hops 4, 7"); empty when
// no row has a network.
std::string ownerSourcesText(const std::vector<ResultRow>& rows);

}  // namespace tarvelin
