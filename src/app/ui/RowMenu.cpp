// The row menu: finds the row's host and offers polling of the row, Who is, its timeline and the
// list copied for sharing.
#include "app/ui/RowMenu.h"

#include "app/CommandIds.h"
#include "shared/OutsideText.h"
#include "shared/StringTable.h"
#include "shared/ui/TranslatedTexts.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTreeView>

namespace tarvelin {

namespace {

QString fromText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

int firstSelectedRow(const QTreeView* list)
{
    const QItemSelectionModel* selection = list->selectionModel();
    for (int i = 0; selection != nullptr && i < list->model()->rowCount(); ++i) {
        if (selection->isRowSelected(i))
            return i;
    }
    return -1;
}

std::string rowHost(const QAbstractItemModel& model, int row)
{
    const auto cell = [&](int column) { return model.index(row, column).data().toString().toStdString(); };
    std::string host = cutText(cell(0));
    // The list shows a hop without a name in the window's language.
    const std::string unknown = uiText(text::kUnknownHost).toStdString();
    if (host.compare(0, text::kUnknownHost.size(), text::kUnknownHost) == 0 ||
        host.compare(0, unknown.size(), unknown) == 0)
        host = cutText(cell(1));
    // The cells end in one blank; a cell of blanks only ends up empty.
    const size_t end = host.find_last_not_of(' ');
    host.erase(end == std::string::npos ? 0 : end + 1);
    return host;
}

}  // namespace


int showRowMenu(QWidget* window, QTreeView* list, std::string& hostBuffer, const QPoint& globalPos,
                const std::function<void(int command)>& dispatch, const RowMenuPick& pick, bool polling)
{
    if (!list || !list->model() || list->model()->rowCount() == 0)
        return 0;
    const int row = firstSelectedRow(list);
    if (row < 0)
        return 0;
    hostBuffer = rowHost(*list->model(), row);

    QMenu menu(window);
    if (window && !window->parentWidget()) {
        QAction* poll = menu.addAction(uiText(polling ? text::kMenuStopPoll : text::kMenuPoll));
        poll->setData(cmd::kRowPoll);
    }
    // An ampersand in a host name is a character, not an access key.
    const std::string shownHost = QString::fromStdString(hostBuffer).replace('&', QStringLiteral("&&")).toStdString();
    QAction* whois = menu.addAction(fromText(formatText(tableText(translatedTexts(), text::kMenuWhois), {shownHost})));
    whois->setData(cmd::kRowWhois);
    whois->setEnabled(!hostBuffer.empty());
    if (window && !window->parentWidget()) {
        QAction* timeline = menu.addAction(uiText(text::kMenuTimeline));
        timeline->setData(cmd::kRowTimeline);
        QAction* share = menu.addAction(uiText(text::kMenuCopyShared));
        share->setData(cmd::kRowCopyShared);
    }

    QAction* chosen = pick ? pick(menu) : menu.exec(globalPos);
    if (chosen && chosen->isEnabled() && dispatch) {
        const int command = chosen->data().toInt();
        QObject* context = window ? static_cast<QObject*>(window) : QCoreApplication::instance();
        QMetaObject::invokeMethod(context, [dispatch, command] { dispatch(command); }, Qt::QueuedConnection);
    }
    return row;
}

}  // namespace tarvelin
