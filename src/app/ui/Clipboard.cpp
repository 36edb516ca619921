// Copy commands: the ResultList's text table onto the clipboard as plain text.
#include "app/ui/Clipboard.h"

#include "diagnosis/DiagnosticReport.h"
#include "probes/NameService.h"
#include "results/RouteMask.h"
#include "results/TableExport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace tarvelin {

namespace {

void putOnClipboard(const std::string& text)
{
    // Without a clipboard (no display connection) the copy is lost quietly, as a failed copy
    // always has been.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(text));
}

}  // namespace

void copyTableToClipboard(const std::vector<ResultRow>& rows, const ColumnChars& widths)
{
    putOnClipboard(exportTableWithNetworks(rows, widths));
}

std::string sharedTableText(const std::vector<ResultRow>& rows, const ColumnChars& widths)
{
    // The source address of the route's family: towards its last hop that answered.
    IpAddress source;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (!it->silent && !it->address.isUnspecified()) {
            source = sourceAddressTowards(it->address).value_or(IpAddress{});
            break;
        }
    return exportMaskedTable(rows, widths, RouteMask(rows, source, localHostName()));
}

void copySharedTableToClipboard(const std::vector<ResultRow>& rows, const ColumnChars& widths)
{
    putOnClipboard(sharedTableText(rows, widths));
}

}  // namespace tarvelin
