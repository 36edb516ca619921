// The results as an aligned text table: every cell padded or cut to its column's width in
// characters, trailing blanks and tabs dropped, CR LF after every line.
#include "results/TableExport.h"

#include "results/Columns.h"
#include "shared/StringTable.h"
#include "results/CellText.h"

#include <algorithm>

namespace tarvelin {

namespace {

// Appends the cell as a piece of exactly `width` characters.
void appendPiece(std::string& out, std::string_view cell, std::size_t width)
{
    const std::size_t used = std::min(cell.size(), width);
    out.append(cell.substr(0, used));
    out.append(width - used, ' ');
}

// Ends the line that began at lineStart: blanks and tabs at its end go, CR LF follows.
void endLine(std::string& out, std::size_t lineStart)
{
    std::size_t end = out.size();
    while (end > lineStart && (out[end - 1] == ' ' || out[end - 1] == '\t'))
        --end;
    out.resize(end);
    out += "\r\n";
}

}  // namespace

ColumnChars charsFromDialogUnits(const std::array<int, kColumnCount>& units)
{
    ColumnChars chars{};
    for (std::size_t c = 0; c < chars.size(); ++c)
        chars[c] = static_cast<std::size_t>(2 * std::clamp(units[c], 0, 65535) / 5);
    return chars;
}

ColumnChars charsFromPixels(const std::array<int, kColumnCount>& pixels, const DialogBase& base)
{
    std::array<int, kColumnCount> units{};
    for (std::size_t c = 0; c < units.size(); ++c) {
        auto u = static_cast<uint16_t>(std::clamp(pixels[c], 0, 65535));
        pixelsToDialogUnits(base, &u, nullptr);
        units[c] = u;
    }
    return charsFromDialogUnits(units);
}

std::string exportTable(const std::vector<ResultRow>& rows, const ColumnChars& widths)
{
    ColumnChars shown = widths;
    std::size_t& addressWidth = shown[std::size_t(column::kAddress)];
    if (addressWidth > 0)
        for (const ResultRow& row : rows)
            if (row.address.isV6())
                addressWidth = std::max(addressWidth, cellText(row, column::kAddress).size() + 1);

    std::string out;
    out.reserve(128 * (rows.size() + 1));
    std::size_t lineStart = out.size();
    for (int c = 0; c < kColumnCount; ++c)
        appendPiece(out, loadString(sid::kColumnTitleFirst + c), shown[std::size_t(c)]);
    endLine(out, lineStart);

    for (const ResultRow& row : rows) {
        lineStart = out.size();
        for (int c = 0; c < kColumnCount; ++c)
            appendPiece(out, cellText(row, c), shown[std::size_t(c)]);
        endLine(out, lineStart);
    }
    return out;
}

}  // namespace tarvelin
