// Copy command: the ResultList's text table onto the clipboard as plain text.
#include "poll/ui/Clipboard.h"

#include "poll/TableExport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace tarvelin {

void CopyTableToClipboard(WindowPort& window)
{
    const std::string table = ExportTable(window);
    // Without a clipboard (no display connection) the copy is lost quietly, as a failed copy
    // always has been.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(table));
}

}  // namespace tarvelin
