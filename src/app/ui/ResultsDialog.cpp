// The results dialog of the extended diagnostics.
#include "app/ui/ResultsDialog.h"

#include "app/CommandIds.h"
#include "app/WindowPresenter.h"
#include "app/ui/Desktop.h"
#include "app/ui/WhoisCommand.h"
#include "diagnosis/DiagnosticReport.h"
#include "diagnosis/MailTo.h"
#include "diagnosis/RatingNames.h"
#include "results/CellText.h"
#include "results/ResultsTable.h"
#include "shared/DialogUnits.h"
#include "shared/HostList.h"
#include "shared/StringTable.h"
#include "shared/ui/HostInfoDialog.h"
#include "shared/ui/TranslatedTexts.h"
#include "app/ui/ResultList.h"
#include "app/ui/RowMenu.h"

#include <QDesktopServices>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

namespace tarvelin {

namespace {

QString fromText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Whose part of the route the trouble that reaches the server begins in; Unknown without one.
RoutePart troublePart(const std::optional<Diagnosis>& diagnosis)
{
    if (!diagnosis || diagnosis->conclusion != Conclusion::Begins || !diagnosis->begins ||
        *diagnosis->begins >= diagnosis->hops.size())
        return RoutePart::Unknown;
    return diagnosis->hops[*diagnosis->begins].part;
}

// The report goes to the provider even when the trouble is not the provider's: it shows the
// route, which the provider can pass on; the game's own trouble is for the game's support.
QString handOffText(RoutePart part)
{
    const QString site = fromText(loadString(sid::kWebSite));
    switch (part) {
    case RoutePart::Server:
        return ResultsDialog::tr("The report is still useful to your provider: it shows that the route up to the "
                                 "game server is clear.  The game's support is reached through its web site, %1 (the "
                                 "button beside the host box).")
            .arg(site);
    case RoutePart::Beyond:
        return ResultsDialog::tr("The report is still useful to your provider, which can pass it on to the network "
                                 "concerned.  If the game still lags, the game's support is reached through its web "
                                 "site, %1.")
            .arg(site);
    default:
        return {};
    }
}

}  // namespace

ResultsDialog::ResultsDialog(QWidget* parent, WindowPresenter& presenter, const Desktop& desktop,
                             LinkTestResults results, const DialogBase& base, bool withDiagnosis)
    : QDialog(parent), m_presenter(presenter), m_desktop(desktop), m_results(std::move(results)),
      m_diagnosis(withDiagnosis ? std::optional<Diagnosis>(m_results.diagnosis) : std::nullopt)
{
    setWindowTitle(uiText(text::kResultsCaption));
    const TextCatalog& texts = translatedTexts();

    // Sized in dialog units of the program's dialog font, as its every dialog is. The sizes are
    // minimums: a wider font than the one they were made for grows the dialog instead of
    // clipping its texts.
    const auto h = [&](int units) { return horizontalUnitsToPixels(base, units); };
    const auto v = [&](int units) { return verticalUnitsToPixels(base, units); };

    const ReportParts parts = parseReport(m_results.report);

    // The dialog's sentences: plain text (they carry host names from outside), wrapped, at the
    // top left of their room.
    const auto sentence = [&](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setContentsMargins(h(5), 0, h(3), 0);
        return label;
    };
    m_top = sentence("topSentence");
    m_top->setMinimumHeight(v(25));
    m_top->setText(fromText(formatText(tableText(texts, text::kResultsTop), {m_results.host})));

    // The hop sentence only for a long route: more hops than 14 may have cost rating.
    m_hops = sentence("hopSentence");
    m_hops->setMinimumHeight(v(20));
    m_hops->setText(fromText(formatText(tableText(texts, text::kResultsHops), {std::to_string(parts.hopFigure)})));
    m_hops->setVisible(parts.hasHeader && parts.hopFigure > 14);

    // What the route's figures say: where the trouble begins, whose part that is, what to do.
    m_finding = sentence("findingSentence");
    m_finding->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (m_diagnosis)
        m_finding->setText(fromText(tarvelin::findingSentence(*m_diagnosis, texts)));
    m_finding->setVisible(m_diagnosis.has_value());

    m_list = new QTreeWidget(this);
    m_list->setObjectName("hostList");
    m_list->setMinimumHeight(v(95));
    m_list->setRootIsDecorated(false);
    m_list->setSortingEnabled(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setColumnCount(4);
    //: Columns of the weak hosts' list
    m_list->setHeaderLabels({tr("Domain"), tr("IP Address"), tr("Rating"), tr("Finding")});
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setSectionsMovable(false);
    m_list->header()->setStretchLastSection(false);
    // No diagnosis, no findings: an empty column would only look broken.
    m_list->setColumnHidden(3, !m_diagnosis.has_value());
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, &ResultsDialog::showHostMenu);

    // Who is from the row menu tells here how it goes: this dialog hides the main window's
    // status line.
    m_whoisStatus = sentence("whoisStatus");
    m_whoisStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_whoisStatus->setVisible(false);

    m_handOff = sentence("handOffNote");
    m_handOff->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_handOff->setText(handOffText(troublePart(m_diagnosis)));
    m_handOff->setVisible(!m_handOff->text().isEmpty());

    m_view = new QPushButton(tr("&View Report"), this);
    m_view->setObjectName("viewReport");
    m_view->setMinimumSize(h(50), v(14));
    m_view->setAutoDefault(false);
    connect(m_view, &QPushButton::clicked, this, &ResultsDialog::viewReport);

    m_mail = new QPushButton(tr("&E-Mail Report"), this);
    m_mail->setObjectName("mailReport");
    m_mail->setMinimumSize(h(50), v(14));
    m_mail->setAutoDefault(false);
    connect(m_mail, &QPushButton::clicked, this, &ResultsDialog::mailReport);
    // Whom the mail goes to, before it is sent: the provider's support, not the game's.
    m_recipient = new QLabel(this);
    m_recipient->setObjectName("recipient");
    m_recipient->setTextFormat(Qt::PlainText);
    m_recipient->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_recipient->setText(parts.recipient.empty()
                             //: Beside E-Mail Report: whom the report goes to
                             ? tr("to your provider (no address found: the mail program asks for it)")
                             //: Beside E-Mail Report: %1 the provider's support address
                             : tr("to %1").arg(fromText(parts.recipient)));
    m_recipient->setBuddy(m_mail);
    //: %1: whom it goes to, "to support@provider.example"
    m_mail->setToolTip(tr("Opens the report in your mail program, %1").arg(m_recipient->text()));

    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName("ok");
    m_ok->setMinimumSize(h(40), v(14));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    // The sentences on top, the list across the whole width, the buttons below it.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(h(5), 0, h(3), 0);
    buttons->setSpacing(h(5));
    buttons->addWidget(m_view);
    buttons->addWidget(m_mail);
    buttons->addWidget(m_recipient);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, v(5), 0, v(5));
    layout->setSpacing(v(5));
    layout->addWidget(m_top);
    layout->addWidget(m_hops);
    layout->addWidget(m_finding);
    layout->addWidget(m_handOff);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_whoisStatus);
    layout->addLayout(buttons);

    fillList();

    // Each column as wide as its dialog units say, or as its widest text needs.
    const int columnUnits[] = {85, 47, 45, 90};
    int columnsWidth = 0;
    for (int c = 0; c < 4; ++c) {
        if (m_list->isColumnHidden(c))
            continue;
        m_list->resizeColumnToContents(c);
        m_list->setColumnWidth(c, std::max(m_list->columnWidth(c), h(columnUnits[c])));
        columnsWidth += m_list->columnWidth(c);
    }
    const int listWidth = columnsWidth + 2 * m_list->frameWidth() +
                          m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_list);
    const int width = std::max({h(248), listWidth, layout->minimumSize().width()});
    resize(width, std::max(v(175), layout->totalHeightForWidth(width)));
}

// The weak hosts in route order, as the main list keeps them by now.
void ResultsDialog::fillList()
{
    for (const ResultRow& row : m_results.weakHosts) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, shownCellText(row, column::kHostName));
        item->setText(1, shownCellText(row, column::kAddress));
        item->setText(2, fromText(ratingName(normalizedRating(row.icon), translatedTexts())));
        if (m_diagnosis)
            item->setText(3, fromText(hopFindingText(*m_diagnosis, row.hop, row.address, translatedTexts())));
    }
}

// Escape opens the report, as the View Report button stands for the cancel action; the
// window's close button and OK end the dialog.
void ResultsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        viewReport();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ResultsDialog::viewReport()
{
    const ReportParts parts = parseReport(m_results.report);
    // Wide enough for the hop table's lines, and titled apart from a WHOIS reply.
    showHostInfo(this, fromText(parts.body), uiText(text::kReportCaption), HostInfoDialog::Width::FitLines,
                 m_desktop.hostInfoShown);
}

void ResultsDialog::mailReport()
{
    const ReportParts parts = parseReport(m_results.report);
    const std::string url = buildMailtoUrl(parts.recipient, text::kMailSubject, parts.body);
    const QUrl mailto = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode);

    if (m_desktop.sendMail) {
        m_desktop.sendMail(mailto);
        return;
    }
    // The mail program shows the message; the user sends it from there or drops it.
    if (!QDesktopServices::openUrl(mailto)) {
        QMessageBox box(QMessageBox::Warning, uiText(text::kResultsCaption),
                        tr("No mail program could be started for the report.  Use \"View Report\" and copy the "
                           "report to the clipboard to send it yourself."),
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void ResultsDialog::showHostMenu(const QPoint& position)
{
    const QPointer<ResultsDialog> self(this);
    showRowMenu(
        this, m_list, m_hostBuffer, m_list->viewport()->mapToGlobal(position),
        [self](int command) {
            if (!self || command != cmd::kRowWhois)
                return;
            // The row's address decides whether any server can be asked.
            std::optional<IpAddress> address;
            for (int i = 0; i < self->m_list->topLevelItemCount() && !address; ++i) {
                if (const QTreeWidgetItem* item = self->m_list->topLevelItem(i); item->isSelected())
                    address = IpAddress::parse(item->text(1).trimmed().toStdString());
                if (!address && self->m_list->topLevelItem(i)->isSelected())
                    break;  // the menu's row, without an address
            }
            whoIs(self, self->m_presenter, self->m_desktop, self->m_hostBuffer, {}, address,
                  [self](const QString& status) {
                      if (!self)
                          return;
                      self->m_whoisStatus->setText(status);
                      self->m_whoisStatus->setVisible(true);
                  });
        },
        m_desktop.rowMenu);
}

}  // namespace tarvelin
