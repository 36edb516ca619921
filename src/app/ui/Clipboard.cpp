// Copy command: the ResultList's text table onto the clipboard as plain text.
#include "app/ui/Clipboard.h"

#include "results/TableExport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace tarvelin {

void copyTableToClipboard(const std::vector<ResultRow>& rows, const ColumnChars& widths)
{
    const std::string table = exportTable(rows, widths);
    // Without a clipboard (no display connection) the copy is lost quietly, as a failed copy
    // always has been.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(table));
}

}  // namespace tarvelin
