// The ResultList as an aligned text table: every cell padded or cut to its column's width in
// characters, trailing blanks and tabs dropped, CR LF after every line.
#include "poll/TableExport.h"

#include "app/CommandIds.h"
#include "app/DialogUnits.h"
#include "app/WindowPort.h"

#include <algorithm>
#include <array>

namespace tarvelin {

namespace {

// A column's width in characters of a fixed-width font: 0.4 per horizontal dialog unit.
size_t characterWidth(int pixels, const DialogBase& base)
{
    auto units = static_cast<uint16_t>(std::clamp(pixels, 0, 65535));
    PixelsToDialogUnits(base, &units, nullptr);
    return static_cast<size_t>(2 * units / 5);
}

// Appends the cell as a piece of exactly `width` characters.
void appendPiece(std::string& out, const std::string& cell, size_t width)
{
    const size_t used = std::min(cell.size(), width);
    out.append(cell, 0, used);
    out.append(width - used, ' ');
}

// Ends the line that began at lineStart: blanks and tabs at its end go, CR LF follows.
void endLine(std::string& out, size_t lineStart)
{
    size_t end = out.size();
    while (end > lineStart && (out[end - 1] == ' ' || out[end - 1] == '\t'))
        --end;
    out.resize(end);
    out += "\r\n";
}

}  // namespace

std::string ExportTable(WindowPort& window)
{
    std::string out;
    out.reserve(1024);
    // One request for the whole table, so the poll thread cannot change a row half-way through.
    window.invoke([&] {
        const DialogBase base = window.dialogBase();
        std::array<size_t, column::kCount> widths{};
        size_t lineStart = out.size();
        for (int c = 0; c < column::kCount; ++c) {
            widths[size_t(c)] = characterWidth(window.columnWidth(c), base);
            appendPiece(out, window.columnTitle(c), widths[size_t(c)]);
        }
        endLine(out, lineStart);

        const int rows = window.rowCount();
        for (int r = 0; r < rows; ++r) {
            lineStart = out.size();
            for (int c = 0; c < column::kCount; ++c)
                appendPiece(out, window.cell(r, c), widths[size_t(c)]);
            endLine(out, lineStart);
        }
    });
    return out;
}

}  // namespace tarvelin
