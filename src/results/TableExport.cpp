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
    // A cell wider than the column loses its end, and a width of 0 appends nothing at all, which
    // is how a hidden column leaves no trace in the line.
    const std::size_t used = std::min(cell.size(), width);
    out.append(cell.substr(0, used));
    out.append(width - used, ' ');
}

// Ends the line that began at lineStart: blanks and tabs at its end go, CR LF follows.
void endLine(std::string& out, std::size_t lineStart)
{
    // The scan stops at lineStart, so a line of nothing but blanks shrinks to a bare CR LF and
    // earlier lines stay untouched.
    std::size_t end = out.size();
    while (end > lineStart && (out[end - 1] == ' ' || out[end - 1] == '\t'))
        --end;
    out.resize(end);
    out += "\r\n";
}

}  // namespace

ColumnChars charsFromDialogUnits(const std::array<int, kColumnCount>& units)
{
    // Integer division rounds down: 52 units give 104 / 5 = 20 characters. The clamp turns
    // negative widths into 0 before the cast to an unsigned type, where they would become huge,
    // and keeps the doubling within int.
    ColumnChars chars{};
    for (std::size_t c = 0; c < chars.size(); ++c)
        chars[c] = static_cast<std::size_t>(2 * std::clamp(units[c], 0, 65535) / 5);
    return chars;
}

ColumnChars charsFromPixels(const std::array<int, kColumnCount>& pixels, const DialogBase& base)
{
    std::array<int, kColumnCount> units{};
    for (std::size_t c = 0; c < units.size(); ++c) {
        // Clamped before the cast because the conversion rewrites a 16-bit value in place; without
        // the clamp 65536 pixels would wrap to 0.
        auto u = static_cast<uint16_t>(std::clamp(pixels[c], 0, 65535));
        pixelsToDialogUnits(base, &u, nullptr);
        units[c] = u;
    }
    return charsFromDialogUnits(units);
}

std::string exportTable(const std::vector<ResultRow>& rows, const ColumnChars& widths)
{
    ColumnChars shown = widths;
    // A reference into the copy, so widening it changes the layout of the header and all rows
    // below but not the caller's widths. It has to be settled before the first line is written.
    std::size_t& addressWidth = shown[std::size_t(column::kAddress)];
    // A hidden address column stays hidden even with IPv6 rows. Otherwise a 20-character column
    // with a 25-character IPv6 cell grows to 26, the extra one keeping the next column apart.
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

std::string withColumns(const std::string& table, const std::vector<TextColumn>& columns)
{
    std::vector<std::string> lines;
    // Splits the table back into lines without their CR LF. Text after the last CR LF still
    // becomes a line, and a table that ends in CR LF yields no empty line at the end.
    for (std::string_view rest = table; !rest.empty();) {
        const size_t end = rest.find("\r\n");
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    }
    for (const TextColumn& column : columns) {
        // A column with no cells at all also counts as empty here, so its title is not added
        // either.
        if (std::all_of(column.cells.begin(), column.cells.end(), [](const std::string& c) { return c.empty(); }))
            continue;
        // Measured anew for each column, since the one before has lengthened the lines. With lines
        // of 10 and 14 characters the width is 14; they get 6 and 2 blanks, and both cells start
        // at offset 16.
        size_t width = 0;
        for (const std::string& line : lines)
            width = std::max(width, line.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& cell = i == 0 ? column.title : i - 1 < column.cells.size() ? column.cells[i - 1] : "";
            if (!cell.empty())
                lines[i].append(width - lines[i].size() + 2, ' ').append(cell);
        }
    }
    std::string out;
    for (const std::string& line : lines)
        out.append(line).append("\r\n");
    return out;
}

TextColumn networkColumn(const std::vector<ResultRow>& rows)
{
    TextColumn column{std::string(loadString(sid::kColumnTitleFirst + column::kNetwork)), {}};
    for (const ResultRow& row : rows)
        column.cells.push_back(cellText(row, column::kNetwork));
    return column;
}

std::string exportTableWithNetworks(const std::vector<ResultRow>& rows, const ColumnChars& widths)
{
    return withColumns(exportTable(rows, widths), {networkColumn(rows)});
}

std::string exportMaskedTable(const std::vector<ResultRow>& rows, const ColumnChars& widths, const RouteMask& mask)
{
    // Rows are masked before the layout so that column widths follow the masked cells. The mask
    // then runs once more over the finished text, which also covers the network column.
    std::vector<ResultRow> masked;
    masked.reserve(rows.size());
    for (const ResultRow& row : rows)
        masked.push_back(mask.maskedRow(row));
    return mask.maskText(exportTableWithNetworks(masked, widths));
}

std::string ownerSourcesText(const std::vector<ResultRow>& rows)
{
    // Rows without an owner count for neither source. Database hops are collected as a list such
    // as "4, 7", while for DNS it is enough to know that it answered once.
    bool dns = false;
    std::string fromDatabase;
    for (const ResultRow& row : rows) {
        if (!row.owner)
            continue;
        if (row.owner->source == OwnerSource::Dns)
            dns = true;
        else
            fromDatabase += (fromDatabase.empty() ? "" : ", ") + std::to_string(row.hop);
    }
    if (fromDatabase.empty())
        return dns ? "DNS" : "";
    // With a single source the hop list would add nothing, so it is dropped; only a mixed result
    // names the hops.
    if (!dns)
        return "the offline database";
    return "DNS; the offline database for hops " + fromDatabase;
}

}  // namespace tarvelin
