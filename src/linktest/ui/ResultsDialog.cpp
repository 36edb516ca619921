// The results dialog of the extended diagnostics.
#include "linktest/ui/ResultsDialog.h"

#include "app/CommandIds.h"
#include "app/DialogUnits.h"
#include "app/HostList.h"
#include "app/StringTable.h"
#include "app/WindowPort.h"
#include "app/ui/HostInfoDialog.h"
#include "app/ui/RowMenu.h"
#include "linktest/DiagnosticReport.h"
#include "linktest/MailTo.h"
#include "linktest/RatingNames.h"
#include "probes/ui/WhoisCommand.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>

namespace tarvelin {

namespace {

// Shows the results of the extended diagnostics: a list of hosts with their ratings, and buttons
// that open the report or hand it to a mail program. The constructor lays out the fixed-size
// window and fills the list once from the main window's rows; after that, signals and the Escape
// key drive everything. The report is kept as one text and parsed again wherever one of its parts
// is needed. The mail hook is shared by all dialogs, so it is reached only under its mutex.
QMutex g_hookMutex;
// Empty unless a test sets it; while set, it receives the mailto URL and no mail program is
// started.
std::function<void(const QUrl&)> g_mailHook;

constexpr std::string_view kNoMailProgram =
    "No mail program could be started for the report.  Use \"View Report\" and copy the report "
    "to the clipboard to send it yourself.";

// Passes the length along because a string_view need not end in a null character.
QString fromText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

// The hook stays in force for later dialogs too, until another call replaces it; an empty function
// brings the mail program back.
void ResultsDialog::setMailHookForTests(std::function<void(const QUrl&)> hook)
{
    const QMutexLocker lock(&g_hookMutex);
    g_mailHook = std::move(hook);
}

ResultsDialog::ResultsDialog(QWidget* parent, WindowPort& mainWindow, std::string report)
    : QDialog(parent), m_mainWindow(mainWindow), m_report(std::move(report))
{
    setWindowTitle(fromText(text::kResultsCaption));

    // Laid out in dialog units of the program's dialog font, like every dialog of the program.
    const DialogBase base = mainWindow.dialogBase();
    // Takes position and size in dialog units: x and w scale with the horizontal base, y and h
    // with the vertical one.
    const auto px = [&](int x, int y, int w, int h) {
        return QRect(HorizontalUnitsToPixels(base, x), VerticalUnitsToPixels(base, y),
                     HorizontalUnitsToPixels(base, w), VerticalUnitsToPixels(base, h));
    };
    // The bounds for every rectangle below: the list ends at 55 + 95 = 150 units, the buttons at
    // 155 + 14 = 169 of the 175, and OK at 205 + 40 = 245 of the 248.
    setFixedSize(px(0, 0, 248, 175).size());

    // Parses the member, since the report parameter has already been moved from in the initializer
    // list.
    const ReportParts parts = parseReport(m_report);

    m_top = new QLabel(this);
    m_top->setObjectName("topSentence");
    // A QLabel guesses the format by default; plain text keeps a host name that looks like markup
    // from being rendered as such.
    m_top->setTextFormat(Qt::PlainText);
    m_top->setWordWrap(true);
    m_top->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_top->setGeometry(px(5, 5, 240, 25));
    m_top->setText(fromText(formatText(text::kResultsTop, {ReadHostBox(mainWindow.hostBoxText())})));

    // The hop sentence only for a long route: more hops than 14 may have cost rating.
    m_hops = new QLabel(this);
    m_hops->setObjectName("hopSentence");
    m_hops->setTextFormat(Qt::PlainText);
    m_hops->setWordWrap(true);
    m_hops->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hops->setGeometry(px(5, 35, 240, 20));
    m_hops->setText(fromText(formatText(text::kResultsHops, {std::to_string(parts.hopFigure)})));
    // A figure of 14 still hides the sentence and 15 shows it; without a header it stays hidden
    // whatever the figure. The list below does not move up into the gap.
    m_hops->setVisible(parts.hasHeader && parts.hopFigure > 14);

    m_list = new QTreeWidget(this);
    m_list->setObjectName("hostList");
    m_list->setGeometry(px(0, 55, 248, 95));
    m_list->setRootIsDecorated(false);
    // Sorting would break the order in which fillList adds the rows, which is that of the main
    // list.
    m_list->setSortingEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setColumnCount(3);
    m_list->setHeaderLabels({QStringLiteral("Domain"), QStringLiteral("IP Address"), QStringLiteral("Rating")});
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionsMovable(false);
    m_list->header()->setStretchLastSection(false);
    const int columnWidths[] = {85, 47, 45};
    for (int c = 0; c < 3; ++c)
        m_list->setColumnWidth(c, HorizontalUnitsToPixels(base, columnWidths[c]));
    // Makes the list emit a signal for a context menu request, which showHostMenu answers.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, &ResultsDialog::showHostMenu);

    m_view = new QPushButton(QStringLiteral("&View Report"), this);
    m_view->setObjectName("viewReport");
    m_view->setGeometry(px(5, 155, 50, 14));
    // Push buttons in a QDialog are auto-default, so Enter would press whichever has the focus.
    // With that off here and on the mail button, Enter stays with OK.
    m_view->setAutoDefault(false);
    connect(m_view, &QPushButton::clicked, this, &ResultsDialog::viewReport);

    m_mail = new QPushButton(QStringLiteral("&E-Mail Report"), this);
    m_mail->setObjectName("mailReport");
    m_mail->setGeometry(px(60, 155, 50, 14));
    m_mail->setAutoDefault(false);
    connect(m_mail, &QPushButton::clicked, this, &ResultsDialog::mailReport);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName("ok");
    m_ok->setGeometry(px(205, 155, 40, 14));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    // Comes last because it needs the list and its columns in place.
    fillList();
}

// The main list's rows, in its order: by now only the weak hosts are left in it.
void ResultsDialog::fillList()
{
    // A one-time copy: later changes to the main list do not reach this one.
    const int rows = m_mainWindow.rowCount();
    for (int row = 0; row < rows; ++row) {
        // Constructing the item with the tree as its parent appends it and makes the tree its
        // owner.
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, fromText(m_mainWindow.cell(row, column::kHostName)));
        item->setText(1, fromText(m_mainWindow.cell(row, column::kAddress)));
        // The rating is not stored as text in the main list; it is derived from the row's icon.
        item->setText(2, fromText(ratingName(normalizedRating(m_mainWindow.iconIndex(row)))));
    }
}

// Escape opens the report, as the View Report button stands for the cancel action; the
// window's close button and OK end the dialog.
void ResultsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        viewReport();
        // Returning here keeps the key from QDialog, which would close the dialog on Escape.
        return;
    }
    QDialog::keyPressEvent(event);
}

void ResultsDialog::viewReport()
{
    const ReportParts parts = parseReport(m_report);
    ShowHostInfo(this, fromText(parts.body));
}

void ResultsDialog::mailReport()
{
    const ReportParts parts = parseReport(m_report);
    const std::string url = buildMailtoUrl(parts.recipient, text::kMailSubject, parts.body);
    // Takes the URL as already percent-encoded. In strict mode a malformed one gives an invalid
    // QUrl instead of being corrected by Qt.
    const QUrl mailto = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);

    std::function<void(const QUrl&)> hook;
    {
        // Copies the hook and lets go of the lock before the call: the mutex is not recursive, so
        // a hook that called setMailHookForTests under it would deadlock.
        const QMutexLocker lock(&g_hookMutex);
        hook = g_mailHook;
    }
    if (hook) {
        hook(mailto);
        return;
    }
    // The mail program shows the message; the user sends it from there or drops it.
    if (!QDesktopServices::openUrl(mailto)) {
        QMessageBox box(QMessageBox::Warning, fromText(text::kResultsCaption), fromText(kNoMailProgram),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void ResultsDialog::showHostMenu(const QPoint& position)
{
    // Becomes null when the dialog is destroyed, so the menu's callback can tell whether there is
    // still a dialog to work on.
    const QPointer<ResultsDialog> self(this);
    // The position arrives in the viewport's coordinates, not the list's, so the viewport has to
    // map it; otherwise the menu would be off by the header's height.
    ShowRowMenu(this, m_list, m_hostBuffer, m_list->viewport()->mapToGlobal(position), [self](int command) {
        if (!self || command != cmd::kRowWhois)
            return;
        const std::string host = self->m_hostBuffer;  // the query outlives no one's buffer
        WhoIs(self, self->m_mainWindow, host);
    });
}

}  // namespace tarvelin
