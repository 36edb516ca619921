// The results as an aligned text table (header line, one line per row, CR LF line ends), for the
// clipboard and the diagnostic report.
#pragma once

#include "shared/DialogUnits.h"
#include "results/ResultRow.h"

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

}  // namespace tarvelin
