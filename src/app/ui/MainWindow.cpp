// The main window: start-up, the command table, menus and status line, and the repaints that
// show the window's state.
#include "app/ui/MainWindow.h"

#include "app/CommandIds.h"
#include "app/ui/AboutBox.h"
#include "app/ui/Artwork.h"
#include "app/ui/Clipboard.h"
#include "app/ui/CommandBar.h"
#include "app/ui/LinkTestUi.h"
#include "app/ui/ModeLayout.h"
#include "app/ui/Repainter.h"
#include "app/ui/ResultList.h"
#include "app/ui/RowMenu.h"
#include "app/ui/StatusAnnouncer.h"
#include "app/ui/TimelineWindow.h"
#include "app/ui/WhoisCommand.h"
#include "monitor/ui/DesktopNotifier.h"
#include "recording/Recorder.h"
#include "results/CellText.h"
#include "results/TableExport.h"
#include "settings/ui/OptionsDialog.h"
#include "shared/HostList.h"
#include "shared/OutsideText.h"
#include "shared/StringTable.h"
#include "shared/ui/DialogMetrics.h"
#include "shared/ui/TranslatedTexts.h"
#include "shared/ui/UiThread.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <array>

namespace tarvelin {

namespace {

QString fromText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Size of the window when it is first built, in dialog units.
constexpr int kStartWidthUnits = 421;
constexpr int kStartHeightUnits = 193;

WhoisTarget standardWhoisTarget() { return {std::string(loadString(sid::kWhoisServer)), {}}; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and end

MainWindow::MainWindow(WindowSetup setup)
    : m_setup(std::move(setup)),
      m_settingsPath(m_setup.settingsPath ? *m_setup.settingsPath : settingsFilePath()),
      m_options(m_setup.options),
      m_base(applicationDialogBase()),
      m_engine(m_setup.engine),
      m_ownDialogs(m_setup.dialogs ? nullptr : std::make_unique<LinkTestUi>(this, m_presenter, m_setup.desktop)),
      m_alerts(m_setup.desktop.alerts ? m_setup.desktop.alerts : std::make_shared<DesktopNotifier>()),
      m_presenter(m_engine, m_state, m_options, m_setup.dialogs ? *m_setup.dialogs : *m_ownDialogs,
                  m_setup.whois ? *m_setup.whois : standardWhoisTarget(),
                  m_setup.texts ? *m_setup.texts : translatedTexts(), m_alerts.get())
{
    // Cross-thread calls (the Link Test's questions) are served from here on, also after an
    // earlier window's shut-down.
    ui::startUi();

    m_repainter = new Repainter(this, [this] { paint(); });
    m_state.setListener(m_repainter->notifier());
    m_presenter.setCommandEndedListener([self = QPointer<MainWindow>(this)] {
        ui::postToUi([self] {
            if (self)
                self->commandEnded();
        });
    });

    setWindowTitle(uiText(text::kMainCaption));
    setWindowIcon(art::windowIcon());

    m_commandBar = new CommandBar(this, m_state, [this](int command) { runCommand(command); });

    m_body = new QWidget(this);
    setCentralWidget(m_body);
    m_list = new QTreeView(m_body);
    m_list->setAccessibleName(tr("Results"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeView::customContextMenuRequested, this, &MainWindow::showContextMenu);
    m_model = new ResultsModel(m_list);  // goes with the list
    setupResultList(m_list, m_model, m_base);
    m_progress = makeProgressBar(m_body, m_base);
    m_layout = new ModeLayout(this, *m_commandBar, m_body, m_list, m_progress, m_base);

    // The window's own size and place until the settings file gives others: centred on the work
    // area. Placed as client geometry, like the settings file does, so that a saved place comes
    // back to the pixel (a move() before the window exists would count its frame in).
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, dialogSize(kStartWidthUnits, kStartHeightUnits),
                                    area));

    // The settings helper fills the HostBox (built-in game servers first), the Options record,
    // the window's place and the column widths.
    loadSettings(*this, m_options, m_settingsPath);
    refreshNow();

    m_layout->setAdvancedRect(geometry());
    applyMode(tableText(m_presenter.texts(), text::kStartMessage));
    pickDefaultServer();
}

MainWindow::~MainWindow()
{
    // Release every thread that waits for this window, then end the operations before the
    // widgets go.
    ui::shutDownUi();
    m_engine.shutdown();
    m_state.setListener({});
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
    // Nothing uses this window any more. Windows and dialogs built later (tests build several)
    // are served again; what was queued for this one stays dropped.
    ui::startUi();
}

void MainWindow::pickDefaultServer()
{
    // The last Link Test's server when one is saved; the time zone's choice only without one.
    if (const auto index = pickStartEntry(m_state.hostEntries(), m_options.lastServer(), localUtcOffsetHours()))
        hostBox()->setCurrentIndex(static_cast<int>(*index));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A command still waiting on the network is told to end; the close comes after it.
    if (m_presenter.busy()) {
        m_closePending = true;
        m_engine.shutdown();
        event->ignore();
        return;
    }
    if (!m_closeSequenceDone) {
        m_closeSequenceDone = true;
        closeSequence();
    }
    event->accept();
}

void MainWindow::closeSequence()
{
    saveSettings(*this, m_options, m_settingsPath);
    // A Link Test, polling or a trace still running would go on probing while the window goes:
    // every operation ends now, and is awaited.
    ui::shutDownUi();
    m_engine.shutdown();
    ui::startUi();
    if (m_timeline)
        m_timeline->close();  // a window of the program's: it goes with the main window
    refreshNow();
}

void MainWindow::commandEnded()
{
    if (m_waitCursor && !m_presenter.busy()) {
        m_waitCursor = false;
        QApplication::restoreOverrideCursor();
    }
    refreshNow();
    if (m_closePending) {
        m_closePending = false;
        close();
    }
}

bool MainWindow::event(QEvent* event)
{
    // The StatusLine shows the program's own texts only; menu and toolbar hover tips stay away.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

QMenu* MainWindow::createPopupMenu()
{
    return nullptr;  // the toolbar cannot be hidden
}

// ---------------------------------------------------------------------------------------------
// Menus, StatusLine and modes

void MainWindow::buildMenu(bool advanced)
{
    auto* bar = new QMenuBar(this);
    // Queued: a command may replace this very menu bar, which must not happen inside its signal.
    auto add = [this](auto* owner, const QString& label, int command) {
        QAction* action = owner->addAction(label);
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); }, Qt::QueuedConnection);
        return action;
    };
    // In every language a menu's Alt letter is none of the toolbar commands' (L, D, W, P, T, R, H).
    QMenu* file = bar->addMenu(tr("&File"));
    if (advanced) {
        add(file, tr("Open &Recording..."), cmd::kOpenRecording);
        file->addSeparator();
    }
    add(file, tr("E&xit"), cmd::kExit);
    if (advanced) {
        QMenu* edit = bar->addMenu(tr("&Edit"));
        add(edit, tr("&Copy"), cmd::kCopy);
        add(edit, uiText(text::kMenuCopyShared), cmd::kCopyShared);
        QMenu* view = bar->addMenu(tr("&View"));
        add(view, tr("&Timeline..."), cmd::kTimeline);
    }
    QMenu* optionsMenu = bar->addMenu(tr("&Options"));
    QAction* mode = add(optionsMenu, tr("&Advanced"), cmd::kAdvanced);
    mode->setCheckable(true);
    mode->setChecked(advanced);
    if (advanced)
        add(optionsMenu, tr("&Settings..."), cmd::kSettings);
    add(bar, tr("&About"), cmd::kAbout);

    setMenuBar(bar);  // the old menu bar goes
    // Items a Link Test has disabled stay so in the new menu.
    const WindowState::View view = m_state.view();
    for (int command : {cmd::kAdvanced, cmd::kSettings}) {
        const auto it = view.menuItemEnabled.find(command);
        if (QAction* item = menuAction(command); item && it != view.menuItemEnabled.end())
            item->setEnabled(it->second);
    }
}

void MainWindow::createStatusLine(bool sizeGrip, const std::string& text)
{
    auto* bar = new QStatusBar(this);
    bar->setAccessibleName(tr("Status line"));
    bar->setSizeGripEnabled(sizeGrip);
    m_statusLabel = new QLabel(bar);
    m_statusLabel->setTextFormat(Qt::PlainText);
    // A long text is cut at the window's edge instead of widening the window.
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_statusLabel->setMinimumWidth(1);
    m_statusLabel->setText(fromText(text));
    // What the line shows is what assistive tools read; a new text is announced.
    m_announcer = new StatusAnnouncer(m_statusLabel, m_setup.desktop.announce);
    bar->addWidget(m_statusLabel, 1);
    setStatusBar(bar);  // the old StatusLine goes
}

void MainWindow::applyMode(const std::optional<std::string>& text)
{
    const bool advanced = m_options.advanced();
    buildMenu(advanced);
    const std::string keep = text ? *text : cutText(m_state.statusText());
    createStatusLine(advanced, keep);
    if (text)
        m_state.setStatusText(keep);
    m_layout->apply(advanced);
}

QRect MainWindow::advancedRect() const { return m_layout->advancedRect(); }

// ---------------------------------------------------------------------------------------------
// Commands

void MainWindow::runCommand(int id)
{
    // While a command waits on the network no other one is taken, as a window busy with it
    // would have refused it; Exit still asks to close (which ends the command).
    if (m_presenter.busy() && id != cmd::kExit)
        return;

    switch (id) {
    case cmd::kLinkTest:
        m_presenter.linkTest();
        break;
    case cmd::kPing:
        m_presenter.ping();
        break;
    case cmd::kTraceroute:
        m_presenter.traceroute();
        break;
    case cmd::kPoll:
        m_presenter.togglePolling();
        break;
    case cmd::kRowPoll:
        m_presenter.toggleRowPolling(m_contextRow);
        break;
    case cmd::kDnsLookup: {
        std::string host;
        m_presenter.dnsLookup(&host);
        if (!host.empty())
            m_hostBuffer = std::move(host);
        break;
    }
    case cmd::kWhois:
        m_hostBuffer = readHostBox(m_state.hostBoxText());
        whoIs(this, m_presenter, m_setup.desktop, m_hostBuffer);
        break;
    case cmd::kRowWhois: {
        // The row's network stands above the reply.
        const auto row = results().row(size_t(std::max(0, m_contextRow)));
        whoIs(this, m_presenter, m_setup.desktop, m_hostBuffer,
              row && row->owner ? networkOwnerDetails(*row->owner, m_presenter.texts()) : std::string(),
              row && !row->address.isUnspecified() ? std::optional<IpAddress>(row->address) : std::nullopt);
        break;
    }
    case cmd::kExit:
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        break;
    case cmd::kRowTimeline:
        openTimeline(m_contextRow);
        break;
    case cmd::kTimeline: {
        const QModelIndexList selected = m_list->selectionModel()->selectedRows();
        openTimeline(selected.isEmpty() ? -1 : selected.front().row());
        break;
    }
    case cmd::kOpenRecording:
        openRecording();
        break;
    case cmd::kCopy:
    case cmd::kCopyShared:
    case cmd::kRowCopyShared: {
        std::array<int, column::kCount> widths{};
        for (int c = 0; c < column::kCount; ++c)
            widths[size_t(c)] = m_list->columnWidth(c);
        if (id == cmd::kCopy)
            copyTableToClipboard(results().rows(), charsFromPixels(widths, m_base));
        else
            copySharedTableToClipboard(results().rows(), charsFromPixels(widths, m_base));
        break;
    }
    case cmd::kSettings:
        runOptionsDialog(this, m_options);
        break;
    case cmd::kAbout:
        runAboutBox(this, m_setup.desktop.openUrl);
        break;
    case cmd::kAdvanced:
        m_options.set(OptionId::Advanced, m_options.advanced() ? 0 : 1);
        applyMode(std::nullopt);
        break;
    case cmd::kWebSite:
        openWebSite();
        break;
    default:
        break;  // not a command of this window
    }
    // A command that waits on the network shows the wait cursor until it has ended.
    if (m_presenter.busy() && !m_waitCursor) {
        m_waitCursor = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // What the command changed shows now, not a frame later.
    refreshNow();
}

void MainWindow::openWebSite()
{
    m_hostBuffer = std::string(loadString(sid::kWebSite));
    openLinkOrTell(this, QUrl(QString::fromStdString(m_hostBuffer)), m_setup.desktop.openUrl);
}

void MainWindow::openTimeline(long row)
{
    if (!m_timeline)
        m_timeline = new TimelineWindow(results(), this);  // goes with this window
    m_timeline->showRow(row);
    m_timeline->show();
    m_timeline->raise();
    m_timeline->activateWindow();
}

void MainWindow::openRecording()
{
    QString path;
    if (m_setup.desktop.chooseRecording) {
        path = m_setup.desktop.chooseRecording(this);
    } else {
        const QString folder = QFileInfo(QString::fromStdString(defaultRecordingLocation())).path();
        path = QFileDialog::getOpenFileName(this, tr("Open Recording"), folder,
                                            tr("Recordings (*.sqlite *.db);;All files (*)"));
    }
    if (path.isEmpty())
        return;
    QString error;
    TimelineWindow* window = TimelineWindow::openRecording(path, this, error);  // goes with this window
    if (!window) {
        // The reason names the file, whose name may be anyone's: plain text, in the box's one
        // label (QMessageBox's informative label would take it as rich text).
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Open Recording"),
                                    tr("The recording could not be opened.") + QStringLiteral("\n\n") + error,
                                    QMessageBox::Ok, this);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::showContextMenu(const QPoint& pos)
{
    m_contextRow = showRowMenu(
        this, m_list, m_hostBuffer, m_list->viewport()->mapToGlobal(pos), [this](int command) { runCommand(command); },
        m_setup.desktop.rowMenu, m_engine.pollRunning());
}

// ---------------------------------------------------------------------------------------------
// Accessors

QComboBox* MainWindow::hostBox() const { return m_commandBar->hostBox(); }
QToolBar* MainWindow::toolBar() const { return m_commandBar->toolBar(); }
QToolButton* MainWindow::button(int command) const { return m_commandBar->button(command); }
int MainWindow::buttonImage(int command) const { return m_commandBar->buttonImage(command); }

QStatusBar* MainWindow::statusLine() const
{
    return m_statusLabel ? qobject_cast<QStatusBar*>(m_statusLabel->parentWidget()) : nullptr;
}

QAction* MainWindow::menuAction(int command) const
{
    const QMenuBar* bar = qobject_cast<const QMenuBar*>(menuWidget());
    if (!bar)
        return nullptr;
    for (QAction* top : bar->actions()) {
        if (top->data().toInt() == command && !top->menu())
            return top;
        if (QMenu* menu = top->menu())
            for (QAction* item : menu->actions())
                if (item->data().toInt() == command)
                    return item;
    }
    return nullptr;
}

int MainWindow::rowCount() { return static_cast<int>(results().size()); }

std::string MainWindow::cell(int row, int column)
{
    const auto r = row >= 0 ? results().row(size_t(row)) : std::nullopt;
    return r && column >= 0 && column < column::kListCount ? cellText(*r, column) : std::string{};
}

int MainWindow::iconIndex(int row)
{
    const auto r = row >= 0 ? results().row(size_t(row)) : std::nullopt;
    return r ? r->icon : -1;
}

uint32_t MainWindow::itemValue(int row)
{
    const auto r = row >= 0 ? results().row(size_t(row)) : std::nullopt;
    return r ? r->itemValue() : 0;
}

// ---------------------------------------------------------------------------------------------
// Repaints: the widgets follow the state (Repainter says when)

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Also sent on the way to minimised, which is not yet being seen.
    m_repainter->shown();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_repainter->shown();
}

void MainWindow::refreshNow() { m_repainter->repaintNow(); }

void MainWindow::paint()
{
    const WindowState::View view = m_state.view();
    ResultsTable::Snapshot table = results().snapshot();
    m_model->show(std::move(table.rows), table.layout);

    if (view.statusVersion != m_shownStatus && m_announcer) {
        m_shownStatus = view.statusVersion;
        // Polling's "Pinging <address>..." changes with every row visited: it is announced at
        // most every few seconds, the commands' texts at once.
        const std::string pollTemplate = tableText(m_presenter.texts(), text::kPollPinging);
        const std::string pollPrefix = pollTemplate.substr(0, pollTemplate.find("%s"));
        const bool polling = view.statusText.rfind(pollPrefix, 0) == 0 &&
                             view.statusText != tableText(m_presenter.texts(), text::kPinging);
        m_announcer->setText(fromText(view.statusText), !polling);
    }
    m_commandBar->show(view);
    const auto enabled = [](const std::map<int, bool>& states, int command) {
        const auto it = states.find(command);
        return it == states.end() || it->second;
    };
    for (int command : {cmd::kAdvanced, cmd::kSettings})
        if (QAction* item = menuAction(command))
            item->setEnabled(enabled(view.menuItemEnabled, command));

    m_list->setEnabled(view.resultListEnabled);
    if (m_progress->maximum() != view.progressMaximum)
        m_progress->setRange(0, view.progressMaximum);
    if (m_progress->value() != view.progressPosition)
        m_progress->setValue(view.progressPosition);
}

// ---------------------------------------------------------------------------------------------
// SettingsWindow (UI thread)

int MainWindow::columnWidth(int column) { return m_layout->columnWidth(column); }

void MainWindow::setColumnWidth(int column, int pixels) { m_layout->setColumnWidth(column, pixels); }

PixelRect MainWindow::restoredGeometry()
{
    const QRect r = (isMaximized() || isFullScreen()) ? normalGeometry() : geometry();
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    return PixelRect{r.x() - area.x(), r.y() - area.y(), r.width(), r.height()};
}

void MainWindow::setGeometryInWorkArea(const PixelRect& rect)
{
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    setGeometry(area.x() + rect.left, area.y() + rect.top, std::max(0, rect.width), std::max(0, rect.height));
}

}  // namespace tarvelin
