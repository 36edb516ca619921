// The main window: start-up, the command table, the modes and layout, and the repaints that
// show the window's state.
#include "app/ui/MainWindow.h"

#include "shared/CommandIds.h"
#include "shared/DialogUnits.h"
#include "shared/HostList.h"
#include "shared/Options.h"
#include "shared/OutsideText.h"
#include "shared/StringTable.h"
#include "app/ui/AboutBox.h"
#include "shared/ui/BackgroundTask.h"
#include "app/ui/LinkOpener.h"
#include "app/ui/StatusAnnouncer.h"
#include "app/ui/TimelineWindow.h"
#include "app/ui/Artwork.h"
#include "shared/ui/DialogMetrics.h"
#include "app/ui/ResultList.h"
#include "app/ui/RowMenu.h"
#include "shared/ui/UiThread.h"
#include "linktest/LinkTest.h"
#include "poll/PollEngine.h"
#include "results/TableExport.h"
#include "app/ui/Clipboard.h"
#include "commands/DnsLookup.h"
#include "commands/HostCommand.h"
#include "results/CellText.h"
#include "app/ui/WhoisCommand.h"
#include "settings/SettingsStore.h"
#include "settings/ui/OptionsDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <array>
#include <atomic>
#include <mutex>

namespace tarvelin {

namespace {

QString fromText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::function<void(const QUrl&)>& urlOpener()
{
    static std::function<void(const QUrl&)> opener;
    return opener;
}

// Tooltip string ids of the command buttons.
constexpr int kTooltipLinkTest = sid::kTooltipFirst;       // 20000
constexpr int kTooltipDns = sid::kTooltipFirst + 1;        // 20001
constexpr int kTooltipWhois = sid::kTooltipFirst + 2;      // 20002
constexpr int kTooltipPing = sid::kTooltipFirst + 3;       // 20003
constexpr int kTooltipTrace = sid::kTooltipFirst + 4;      // 20004
constexpr int kTooltipPoll = sid::kTooltipFirst + 5;       // 20005

// The buttons that only Advanced mode shows; the Link Test button stays in both modes.
constexpr std::array<int, 5> kAdvancedButtons = {cmd::kDnsLookup, cmd::kTraceroute, cmd::kPing, cmd::kPoll,
                                                 cmd::kWhois};

// Size of the window when it is first built, in dialog units.
constexpr int kStartWidthUnits = 421;
constexpr int kStartHeightUnits = 193;
// The progress bar, in dialog units (widened to the web-site button by the mode).
constexpr int kProgressWidthUnits = 150;
constexpr int kProgressHeightUnits = 10;
// Slots 2..31 of the toolbar: thirty separators hold the HostBox, 4 pixels in from each end.
constexpr int kHostGapSeparators = 30;
constexpr int kHostMargin = 4;

// The shortest time between two repaints of the window's state. A change after a quiet spell
// shows at once; a stream of them (polling at full speed) is shown 10 times a second: figures
// that change faster cannot be read anyway, and painting the list is most of what a shown
// window costs while it polls, beside a game.
constexpr int kRepaintMs = 100;

}  // namespace

// The change notices of the state's writers reach the window through this, also while it goes:
// once window is null they are dropped.
struct ChangeNotice {
    std::mutex mutex;
    MainWindow* window = nullptr;     // guarded by mutex
    std::atomic<bool> pending{false}; // a repaint is posted and has not started yet
};

void MainWindow::setUrlOpenerForTests(std::function<void(const QUrl&)> opener) { urlOpener() = std::move(opener); }

// ---------------------------------------------------------------------------------------------
// Start-up and end

MainWindow::MainWindow(std::optional<std::string> settingsPath)
    : m_settingsPath(settingsPath ? std::move(*settingsPath) : settingsFilePath()),
      m_base(applicationDialogBase()),
      m_notice(std::make_shared<ChangeNotice>()),
      m_linkTestUi(this, *this)
{
    // Cross-thread calls (the Link Test's questions) are served from here on, also after an
    // earlier window's shut-down.
    ui::startUi();

    m_notice->window = this;
    m_state.setListener([notice = m_notice] {
        if (notice->pending.exchange(true))
            return;  // a repaint is on its way and will see this change too
        // Through the UI thread's own queue, whose hand-over the thread checker can follow; the
        // window is looked up when the call runs, so a window gone by then is left alone.
        ui::postToUi([notice] {
            const std::lock_guard lock(notice->mutex);
            if (MainWindow* window = notice->window)
                window->scheduleRefresh();
        });
    });
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &QTimer::timeout, this, &MainWindow::scheduleRefresh);
    m_sinceRefresh.start();

    m_task = new BackgroundTask(this);
    connect(m_task, &BackgroundTask::workDone, this, &MainWindow::refreshNow);
    connect(m_task, &BackgroundTask::ended, this, [this] {
        if (m_closePending) {
            m_closePending = false;
            close();
        }
    });

    setWindowTitle(fromText(text::kMainCaption));
    setWindowIcon(art::windowIcon());

    createToolbar();

    m_body = new QWidget(this);
    m_body->installEventFilter(this);
    setCentralWidget(m_body);
    m_list = new QTreeView(m_body);
    m_list->setAccessibleName(QStringLiteral("Results"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeView::customContextMenuRequested, this, &MainWindow::showContextMenu);
    m_model = new ResultsModel(m_list);  // goes with the list
    setupResultList(m_list, m_model, m_base);
    // The last column takes the room the others leave (stretchLastColumn); its own width is what
    // the settings file keeps.
    m_lastColumnWidth = m_list->columnWidth(column::kListCount - 1);
    m_list->viewport()->installEventFilter(this);
    connect(m_list->header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (m_stretching)
            return;
        if (column == column::kListCount - 1)
            m_lastColumnWidth = size;  // the user dragged it
        else
            stretchLastColumn();
    });
    m_progress = new QProgressBar(m_body);
    m_progress->setAccessibleName(QStringLiteral("Link Test progress"));
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->resize(horizontalUnitsToPixels(m_base, kProgressWidthUnits),
                       verticalUnitsToPixels(m_base, kProgressHeightUnits));
    m_progress->hide();

    // The window's own size and place until the settings file gives others: centred on the work
    // area. Placed as client geometry, like the settings file does, so that a saved place comes
    // back to the pixel (a move() before the window exists would count its frame in).
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                    dialogSize(kStartWidthUnits, kStartHeightUnits), area));

    // The settings helper fills the HostBox (built-in game servers first), the Options record,
    // the window's place and the column widths.
    loadSettings(*this, m_settingsPath);
    refreshNow();

    pollState().Mode.store(PollState::kIdle);
    startPollThread(m_state);

    m_advancedRect = geometry();
    applyMode(std::string(text::kStartMessage));
    pickDefaultServer();
}

MainWindow::~MainWindow()
{
    {
        const std::lock_guard lock(m_notice->mutex);
        m_notice->window = nullptr;
    }
    // Release every thread that waits for this window, then end them before the widgets go.
    ui::shutDownUi();
    endLinkTest();
    stopPollThread();
    delete std::exchange(m_task, nullptr);  // cancels the running command and waits for it
    m_state.dropTrace();
    m_state.setListener({});
    // Nothing uses this window any more. Windows and dialogs built later (tests build several)
    // are served again; what was queued for this one stays dropped.
    ui::startUi();
}

void MainWindow::pickDefaultServer()
{
    if (const auto index = tarvelin::pickDefaultServer(hostEntries(), localUtcOffsetHours()))
        m_hostBox->setCurrentIndex(static_cast<int>(*index));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A command still waiting on the network is told to end; the close comes after it.
    if (m_task && m_task->running()) {
        m_closePending = true;
        m_task->cancel();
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
    saveSettings(*this, m_settingsPath);
    // A Link Test still running would go on toggling polling and probing while the window goes:
    // it is told to end (it restores the user's settings and its controls) and awaited.
    endLinkTest();
    stopPolling(m_state);
    m_state.abortTrace();
    if (m_timeline)
        m_timeline->close();  // a window of the program's: it goes with the main window
    refreshNow();
}

bool MainWindow::event(QEvent* event)
{
    // The StatusLine shows the program's own texts only; menu and toolbar hover tips stay away.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
    if (moved && m_body && (watched == m_body || watched == m_webButton->parentWidget()))
        layoutBody();
    if (event->type() == QEvent::Resize && m_list && watched == m_list->viewport())
        stretchLastColumn();
    if (event->type() == QEvent::KeyPress && m_hostBox && watched == m_hostBox->view()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            const int row = m_hostBox->view()->currentIndex().row();
            if (row >= 0 && forgetHost(row)) {
                const QModelIndex next = m_hostBox->model()->index(std::min(row, m_hostBox->count() - 1), 0);
                if (next.isValid())
                    m_hostBox->view()->setCurrentIndex(next);
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

QMenu* MainWindow::createPopupMenu()
{
    return nullptr;  // the toolbar cannot be hidden
}

// ---------------------------------------------------------------------------------------------
// Toolbar, menus, StatusLine, modes and layout

int MainWindow::separatorWidth() const
{
    return m_toolBar->style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, m_toolBar);
}

QAction* MainWindow::addCommandButton(int command, int image, int tooltipId)
{
    QAction* action = m_toolBar->addAction(QIcon(art::toolbarImage(image)), art::toolbarCaption(image));
    action->setData(command);
    action->setToolTip(fromText(loadString(tooltipId)));
    connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
    if (QWidget* w = m_toolBar->widgetForAction(action)) {
        w->setAccessibleName(art::toolbarCaption(image));
        w->setFocusPolicy(Qt::TabFocus);  // reachable from the keyboard, as every command is
    }
    m_buttons[command] = ToolbarButton{action, image, image};
    return action;
}

void MainWindow::createToolbar()
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setAccessibleName(QStringLiteral("Toolbar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(art::kToolbarImageSize, art::kToolbarImageSize));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    m_toolBar->addSeparator();                                            // slot 0
    addCommandButton(cmd::kLinkTest, image::kLinkTest, kTooltipLinkTest);  // slot 1

    // Slots 2..31: as wide as thirty separators side by side, the HostBox inside.
    const int spacing = m_toolBar->style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, m_toolBar);
    const int gapWidth = kHostGapSeparators * separatorWidth() + (kHostGapSeparators - 1) * spacing;
    m_hostGap = new QWidget(m_toolBar);
    m_hostGapWidth = gapWidth;
    // At least that wide; Advanced mode gives it the room a wider window has (applyMode).
    m_hostGap->setMinimumWidth(gapWidth);
    m_hostGap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* gapLayout = new QHBoxLayout(m_hostGap);
    gapLayout->setContentsMargins(kHostMargin, 0, kHostMargin, 0);
    m_hostBox = new QComboBox(m_hostGap);
    m_hostBox->setEditable(true);
    // Enter in the box runs nothing and must not add the typed text to the list either.
    m_hostBox->setInsertPolicy(QComboBox::NoInsert);
    m_hostBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_hostBox->setMinimumContentsLength(8);
    m_hostBox->setMaxVisibleItems(12);
    m_hostBox->setAccessibleName(QStringLiteral("Host"));
    m_hostBox->setToolTip(QStringLiteral("Host name or address to test"));
    m_hostBox->lineEdit()->setMaxLength(static_cast<int>(kMaxCellText));
    gapLayout->addWidget(m_hostBox, 1, Qt::AlignVCenter);
    // Delete on the open list takes a typed host out of the history; so does the edit field's
    // menu for the host it shows.
    m_hostBox->view()->installEventFilter(this);
    m_hostBox->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_hostBox->lineEdit(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = m_hostBox->lineEdit()->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        QAction* forget = menu->addAction(fromText(text::kForgetHost));
        const int shown = typedHostIndex(m_hostBox->currentText());
        forget->setEnabled(shown >= 0);
        connect(forget, &QAction::triggered, this, [this] { forgetHost(typedHostIndex(m_hostBox->currentText())); });
        menu->popup(m_hostBox->lineEdit()->mapToGlobal(pos));
    });
    // A chosen entry shows from its start (its label), not scrolled to its end.
    connect(m_hostBox, &QComboBox::currentIndexChanged, this, [this] { m_hostBox->lineEdit()->home(false); });
    // The commands read the host from the state, on whatever thread they run.
    connect(m_hostBox, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { m_state.setHostBoxText(text.toStdString()); });
    m_toolBar->addWidget(m_hostGap);

    addCommandButton(cmd::kDnsLookup, image::kDns, kTooltipDns);          // slot 32
    addCommandButton(cmd::kWhois, image::kWhois, kTooltipWhois);          // slot 33
    addCommandButton(cmd::kPing, image::kPing, kTooltipPing);             // slot 34
    addCommandButton(cmd::kTraceroute, image::kTraceRoute, kTooltipTrace);  // slot 35
    m_separatorAfterTrace = m_toolBar->addSeparator();                    // slot 36
    addCommandButton(cmd::kPoll, image::kPoll, kTooltipPoll);             // slot 37
    m_separatorAfterPoll = m_toolBar->addSeparator();                     // slot 38

    // The web-site button follows the last visible slot: slot 38 in Advanced mode, slot 31 in
    // simple mode, where the slots after the HostBox are hidden. It sits in a holder of its own,
    // as the toolbar would otherwise size it like the 28 x 28 command buttons.
    auto* webHolder = new QWidget(m_toolBar);
    auto* webLayout = new QHBoxLayout(webHolder);
    webLayout->setContentsMargins(0, 0, 0, 0);
    m_webButton = new QToolButton(webHolder);
    m_webButton->setIcon(QIcon(art::webSiteImage()));
    m_webButton->setIconSize(QSize(art::kWebSiteWidth, art::kWebSiteHeight));
    m_webButton->setAccessibleName(QStringLiteral("HomePage"));
    m_webButton->setToolTip(fromText(loadString(sid::kWebSite)));
    m_webButton->setFocusPolicy(Qt::TabFocus);
    connect(m_webButton, &QToolButton::clicked, this, [this] { runCommand(cmd::kWebSite); });
    webLayout->addWidget(m_webButton);
    webHolder->installEventFilter(this);  // the progress bar follows the button's place
    m_webAction = m_toolBar->addWidget(webHolder);

    // In simple mode room beyond the last slot goes to this filler, so the slots keep their
    // places and sizes; Advanced mode hides it and the HostBox takes the room.
    auto* filler = new QWidget(m_toolBar);
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    filler->setMinimumWidth(0);
    m_fillerAction = m_toolBar->addWidget(filler);
}

void MainWindow::buildMenu(bool advanced)
{
    auto* bar = new QMenuBar(this);
    // Queued: a command may replace this very menu bar, which must not happen inside its signal.
    auto add = [this](auto* owner, std::string_view label, int command) {
        QAction* action = owner->addAction(fromText(label));
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); }, Qt::QueuedConnection);
        return action;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    add(file, "E&xit", cmd::kExit);
    if (advanced) {
        QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
        add(edit, "&Copy", cmd::kCopy);
        QMenu* view = bar->addMenu(QStringLiteral("&View"));
        add(view, "&Timeline...", cmd::kTimeline);
    }
    m_optionsMenu = bar->addMenu(QStringLiteral("&Options"));
    QAction* mode = add(m_optionsMenu, "&Advanced", cmd::kAdvanced);
    mode->setCheckable(true);
    mode->setChecked(advanced);
    if (advanced)
        add(m_optionsMenu, "&Settings...", cmd::kSettings);
    add(bar, "&About", cmd::kAbout);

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
    bar->setAccessibleName(QStringLiteral("Status line"));
    bar->setSizeGripEnabled(sizeGrip);
    m_statusLabel = new QLabel(bar);
    m_statusLabel->setTextFormat(Qt::PlainText);
    // A long text is cut at the window's edge instead of widening the window.
    m_statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_statusLabel->setMinimumWidth(1);
    m_statusLabel->setText(fromText(text));
    // What the line shows is what assistive tools read; a new text is announced.
    m_announcer = new StatusAnnouncer(m_statusLabel);
    bar->addWidget(m_statusLabel, 1);
    setStatusBar(bar);  // the old StatusLine goes
}

void MainWindow::applyMode(const std::optional<std::string>& text)
{
    const bool advanced = options().advanced();

    buildMenu(advanced);

    // The rectangle Advanced mode returns to is the restored one, also for a maximised window.
    const QRect restored = (isMaximized() || isFullScreen()) ? normalGeometry() : geometry();
    if (!advanced && (isMaximized() || isFullScreen()))
        showNormal();

    // Frame: a fixed-size window (no sizing border, no maximise box) in simple mode.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
    if (advanced)
        flags |= Qt::WindowMaximizeButtonHint;
    if (windowFlags() != flags) {
        // New flags make a new native window; it keeps the client geometry it had (without this
        // a place given before the first show would be taken as the frame's).
        const bool wasVisible = isVisible();
        const QRect keep = geometry();
        setWindowFlags(flags);
        setGeometry(keep);
        if (wasVisible)
            show();
    }

    const std::string keep = text ? *text : cutText(statusText());
    createStatusLine(advanced, keep);
    if (text)
        setStatusText(keep);

    for (int command : kAdvancedButtons)
        m_buttons[command].action->setVisible(advanced);
    m_separatorAfterTrace->setVisible(advanced);
    m_separatorAfterPoll->setVisible(advanced);

    m_list->setVisible(advanced);
    m_progress->setVisible(!advanced);
    m_hostGap->setMaximumWidth(advanced ? QWIDGETSIZE_MAX : m_hostGapWidth);
    m_fillerAction->setVisible(!advanced);

    if (advanced) {
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Narrower, the toolbar would fold its buttons and the HostBox away; lower, the list
        // would show no row.
        setMinimumSize(advancedMinimumSize());
        resize(m_advancedRect.size().expandedTo(minimumSize()));
    } else {
        m_advancedRect = restored;
        setFixedSize(simpleModeSize());
    }
    layoutBody();
}

QSize MainWindow::simpleModeSize()
{
    // The toolbar's row as the layout will place it; the progress bar ends one separator width
    // right of the web-site button.
    m_toolBar->resize(std::max(m_toolBar->width(), m_toolBar->sizeHint().width()), m_toolBar->sizeHint().height());
    m_toolBar->layout()->invalidate();
    m_toolBar->layout()->activate();
    const int webRight = m_webButton->mapTo(m_toolBar, QPoint(m_webButton->width(), 0)).x();
    m_progress->resize(webRight + separatorWidth(), verticalUnitsToPixels(m_base, kProgressHeightUnits));

    const int width = std::max(m_progress->width() + 2, m_toolBar->sizeHint().width());
    QWidget* menu = menuWidget();
    const int menuHeight = !menu ? 0 : menu->hasHeightForWidth() ? menu->heightForWidth(width) : menu->sizeHint().height();
    const int bodyTop = menuHeight + m_toolBar->sizeHint().height();
    const int statusHeight = statusBar()->sizeHint().height();
    return {width, bodyTop + m_progress->height() + statusHeight + 2};
}

QSize MainWindow::advancedMinimumSize()
{
    m_toolBar->layout()->invalidate();
    const int width = m_toolBar->sizeHint().width();
    QWidget* menu = menuWidget();
    const int menuHeight = !menu ? 0 : menu->hasHeightForWidth() ? menu->heightForWidth(width) : menu->sizeHint().height();
    const int listHeight = m_list->header()->sizeHint().height() + 3 * (m_list->fontMetrics().height() + 4) +
                           2 * m_list->frameWidth();
    return {width, menuHeight + m_toolBar->sizeHint().height() + listHeight + statusBar()->sizeHint().height()};
}

void MainWindow::stretchLastColumn()
{
    // The last column reaches the list's right edge when the others leave room, and is never
    // narrower than its own width.
    const int last = column::kListCount - 1;
    int others = 0;
    for (int c = 0; c < last; ++c)
        others += m_list->columnWidth(c);
    const int wanted = std::max(m_lastColumnWidth, m_list->viewport()->width() - others);
    if (m_list->columnWidth(last) != wanted) {
        m_stretching = true;
        m_list->setColumnWidth(last, wanted);
        m_stretching = false;
    }
}

int MainWindow::typedHostIndex(const QString& text)
{
    const std::vector<HostEntry> entries = m_state.hostEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].tag == 0 && fromText(entries[i].text) == text)
            return static_cast<int>(i);
    return -1;
}

bool MainWindow::forgetHost(int index)
{
    if (index < 0 || !m_state.forgetHost(static_cast<size_t>(index)))
        return false;
    refreshNow();
    return true;
}

void MainWindow::fitHostListWidth()
{
    // The drop-down list opens wide enough for whole entries, which the box itself is too narrow
    // for; never wider than half the screen.
    QAbstractItemView* view = m_hostBox->view();
    const int wanted = view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                       view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int limit = screen() ? screen()->availableGeometry().width() / 2 : wanted;
    view->setMinimumWidth(std::min(wanted, limit));
}

void MainWindow::layoutBody()
{
    // The ResultList fills the body and stops 1 pixel above the StatusLine.
    m_list->setGeometry(0, 0, m_body->width(), std::max(0, m_body->height() - 1));
    m_progress->move(0, 0);
    if (m_progress->isVisibleTo(this)) {
        // The progress bar ends one separator width right of the web-site button.
        const int webRight = m_webButton->mapTo(this, QPoint(m_webButton->width(), 0)).x() - m_body->x();
        m_progress->resize(std::max(1, webRight + separatorWidth()), m_progress->height());
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void MainWindow::runCommand(int id)
{
    // While a command waits on the network no other one is taken, as a window busy with it
    // would have refused it; Exit still asks to close (which ends the command).
    if (m_task->running() && id != cmd::kExit)
        return;

    PollState& poll = pollState();
    switch (id) {
    case cmd::kLinkTest:
        // While a test runs its button reads "Stop Test".
        if (!stopLinkTest())
            startLinkTest(m_state, m_linkTestUi);
        break;
    case cmd::kPing:
        ping();
        break;
    case cmd::kTraceroute:
        traceroute();
        break;
    case cmd::kPoll:
        poll.FirstRow.store(0);
        poll.LastRow.store(-1);
        togglePolling(m_state);
        break;
    case cmd::kRowPoll:
        if (poll.running()) {
            poll.FirstRow.store(0);
            poll.LastRow.store(-1);
        } else {
            poll.FirstRow.store(m_contextRow);
            poll.LastRow.store(m_contextRow);
        }
        togglePolling(m_state);
        break;
    case cmd::kDnsLookup:
        dnsLookup();
        break;
    case cmd::kWhois:
        m_hostBuffer = readHostBox(hostBoxText());
        whois(m_hostBuffer);
        break;
    case cmd::kRowWhois:
        whois(m_hostBuffer);
        break;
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
    case cmd::kCopy: {
        std::array<int, column::kCount> widths{};
        for (int c = 0; c < column::kCount; ++c)
            widths[size_t(c)] = m_list->columnWidth(c);
        copyTableToClipboard(results().rows(), charsFromPixels(widths, m_base));
        break;
    }
    case cmd::kSettings:
        runOptionsDialog(this);
        break;
    case cmd::kAbout:
        runAboutBox(this);
        break;
    case cmd::kAdvanced:
        options().set(OptionId::Advanced, options().advanced() ? 0 : 1);
        applyMode(std::nullopt);
        break;
    case cmd::kWebSite:
        openWebSite();
        break;
    default:
        break;  // not a command of this window
    }
    // What the command changed shows now, not a frame later.
    refreshNow();
}

bool MainWindow::commandRunning() const { return m_task && m_task->running(); }

bool MainWindow::runInBackground(std::function<void(const CancelSignal&)> work, std::function<void()> finished)
{
    return m_task->start(std::move(work), std::move(finished));
}

void MainWindow::ping()
{
    runInBackground([this](const CancelSignal& cancel) { RunHostCommand(m_state, cmd::kPing, &cancel); });
}

void MainWindow::traceroute()
{
    if (m_state.traceRunning()) {
        setStatusText(std::string(text::kTraceAborting));
        enableButton(cmd::kTraceroute, false);
        // The worker ends within its current wait; the window goes on meanwhile.
        runInBackground([this](const CancelSignal&) { m_state.abortTrace(); },
                        [this] { enableButton(cmd::kTraceroute, true); });
        return;
    }
    runInBackground([this](const CancelSignal&) { RunHostCommand(m_state, cmd::kTraceroute); });
}

void MainWindow::dnsLookup()
{
    m_hostBuffer = readHostBox(hostBoxText());
    if (m_hostBuffer.empty())
        return;
    setStatusText(std::string(text::kDnsRunning));
    runInBackground([this, host = m_hostBuffer](const CancelSignal& cancel) {
        const unsigned code = lookupHost(m_state, host, &cancel);
        if (cancel.fired())
            return;  // the window is going
        setStatusText(std::string(code != 0 ? text::kDnsFailed : text::kDnsSuccessful));
    });
}

void MainWindow::whois(std::string host)
{
    whoIs(this, m_state, *m_task, std::move(host));
}

void MainWindow::openWebSite()
{
    m_hostBuffer = std::string(loadString(sid::kWebSite));
    const QUrl url(QString::fromStdString(m_hostBuffer));
    if (const auto& opener = urlOpener())
        opener(url);
    else
        openLinkOrTell(this, url);  // without a browser the user is told so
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

void MainWindow::showContextMenu(const QPoint& pos)
{
    m_contextRow = showRowMenu(this, m_list, m_hostBuffer, m_list->viewport()->mapToGlobal(pos),
                               [this](int command) { runCommand(command); });
}

// ---------------------------------------------------------------------------------------------
// Accessors

QStatusBar* MainWindow::statusLine() const { return m_statusLabel ? qobject_cast<QStatusBar*>(m_statusLabel->parentWidget()) : nullptr; }

MainWindow::ToolbarButton* MainWindow::findButton(int command)
{
    const auto it = m_buttons.find(command);
    return it == m_buttons.end() ? nullptr : &it->second;
}

const MainWindow::ToolbarButton* MainWindow::findButton(int command) const
{
    const auto it = m_buttons.find(command);
    return it == m_buttons.end() ? nullptr : &it->second;
}

QToolButton* MainWindow::button(int command) const
{
    if (command == cmd::kWebSite)
        return m_webButton;
    const ToolbarButton* b = findButton(command);
    return b ? qobject_cast<QToolButton*>(m_toolBar->widgetForAction(b->action)) : nullptr;
}

int MainWindow::buttonImage(int command) const
{
    const ToolbarButton* b = findButton(command);
    return b ? b->image : -1;
}

QAction* MainWindow::menuAction(int command) const
{
    const QMenuBar* bar = qobject_cast<const QMenuBar*>(menuWidget());
    if (!bar)
        return nullptr;
    for (QAction* top : bar->actions()) {
        if (top->data().toInt() == command && !top->menu())
            return top;
        if (QMenu* menu = top->menu()) {
            for (QAction* item : menu->actions()) {
                if (item->data().toInt() == command)
                    return item;
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Repaints: the widgets follow the state, at most every kRepaintMs, and not at all while the
// window cannot be seen (hidden or minimised behind the game): it catches up when shown.

void MainWindow::scheduleRefresh()
{
    if (m_refreshTimer->isActive())
        return;
    if (!seen()) {
        // The notice stays pending, so writers post nothing more until the window is back.
        m_refreshWhenShown = true;
        return;
    }
    const qint64 since = m_sinceRefresh.elapsed();
    if (since >= kRepaintMs)
        refresh();
    else
        m_refreshTimer->start(static_cast<int>(kRepaintMs - since));
}

bool MainWindow::seen() const { return isVisible() && !isMinimized(); }

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Also sent on the way to minimised, which is not yet being seen.
    if (seen() && std::exchange(m_refreshWhenShown, false))
        refreshNow();
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && seen() && std::exchange(m_refreshWhenShown, false))
        refreshNow();
}

void MainWindow::refreshNow()
{
    m_refreshTimer->stop();
    refresh();
}

void MainWindow::refresh()
{
    // Cleared before reading: a change from now on posts the next repaint.
    m_notice->pending.store(false);
    m_refreshWhenShown = false;
    m_sinceRefresh.restart();

    const WindowState::View view = m_state.view();
    ResultsTable::Snapshot table = m_state.results().snapshot();
    m_model->show(std::move(table.rows), table.layout);

    if (view.statusVersion != m_shownStatus && m_announcer) {
        m_shownStatus = view.statusVersion;
        // The poll engine's "Pinging <address>..." changes with every row visited: it is
        // announced at most every few seconds, the commands' texts at once.
        static const std::string_view pollPrefix = text::kPollPinging.substr(0, text::kPollPinging.find("%s"));
        const bool polling = view.statusText.rfind(pollPrefix, 0) == 0 && view.statusText != text::kPinging;
        m_announcer->setText(fromText(view.statusText), !polling);
    }
    if (view.hostListVersion != m_shownHostList)
        showHostEntries(view);

    const auto enabled = [](const std::map<int, bool>& states, int command) {
        const auto it = states.find(command);
        return it == states.end() || it->second;
    };
    for (auto& [command, button] : m_buttons) {
        button.action->setEnabled(enabled(view.buttonEnabled, command));
        const auto image = view.buttonImage.find(command);
        const int wanted = image != view.buttonImage.end() ? image->second : button.ownImage;
        if (wanted != button.image && wanted >= 0 && wanted < art::kToolbarImageCount) {
            button.image = wanted;
            button.action->setIcon(QIcon(art::toolbarImage(wanted)));
            button.action->setText(art::toolbarCaption(wanted));
            if (QWidget* w = m_toolBar->widgetForAction(button.action))
                w->setAccessibleName(art::toolbarCaption(wanted));
            if (command == cmd::kLinkTest)
                button.action->setToolTip(fromText(wanted == image::kStopTest ? text::kStopTestTooltip
                                                                              : loadString(kTooltipLinkTest)));
        }
    }
    m_webButton->setEnabled(enabled(view.buttonEnabled, cmd::kWebSite));
    for (int command : {cmd::kAdvanced, cmd::kSettings})
        if (QAction* item = menuAction(command))
            item->setEnabled(enabled(view.menuItemEnabled, command));

    m_hostBox->setEnabled(view.hostBoxEnabled);
    m_list->setEnabled(view.resultListEnabled);
    if (m_progress->maximum() != view.progressMaximum)
        m_progress->setRange(0, view.progressMaximum);
    if (m_progress->value() != view.progressPosition)
        m_progress->setValue(view.progressPosition);
}

void MainWindow::showHostEntries(const WindowState::View& view)
{
    m_shownHostList = view.hostListVersion;
    const QString typed = m_hostBox->currentText();
    {
        const QSignalBlocker quiet(m_hostBox);
        m_hostBox->clear();
        for (const HostEntry& e : view.hostEntries)
            m_hostBox->addItem(fromText(e.text), QVariant::fromValue<uint>(e.tag));
        // A remembered host is the list's first entry and the box shows it; else the box keeps
        // what it showed.
        if (view.hostSelected >= 0 && view.hostSelected < m_hostBox->count())
            m_hostBox->setCurrentIndex(view.hostSelected);
        else if (!typed.isEmpty() || m_hostBox->count() == 0)
            m_hostBox->setEditText(typed);
    }
    m_state.setHostBoxText(m_hostBox->currentText().toStdString());
    m_hostBox->lineEdit()->home(false);
    fitHostListWidth();
}

// ---------------------------------------------------------------------------------------------
// Tests: the rows as data

int MainWindow::rowCount() { return static_cast<int>(results().size()); }

std::string MainWindow::cell(int row, int column)
{
    const std::optional<ResultRow> r = row >= 0 ? results().row(size_t(row)) : std::nullopt;
    return r && column >= 0 && column < column::kListCount ? cellText(*r, column) : std::string{};
}

int MainWindow::iconIndex(int row)
{
    const std::optional<ResultRow> r = row >= 0 ? results().row(size_t(row)) : std::nullopt;
    return r ? r->icon : -1;
}

uint32_t MainWindow::itemValue(int row)
{
    const std::optional<ResultRow> r = row >= 0 ? results().row(size_t(row)) : std::nullopt;
    return r ? r->itemValue() : 0;
}

// ---------------------------------------------------------------------------------------------
// SettingsWindow (UI thread)

int MainWindow::columnWidth(int column)
{
    if (column == column::kListCount - 1)
        return m_lastColumnWidth;  // its own width, not the room it fills now
    return column >= 0 && column < column::kListCount ? m_list->columnWidth(column) : 0;
}

void MainWindow::setColumnWidth(int column, int pixels)
{
    if (column < 0 || column >= column::kListCount)
        return;
    if (column == column::kListCount - 1) {
        m_lastColumnWidth = std::max(0, pixels);
        m_stretching = true;
        m_list->setColumnWidth(column, m_lastColumnWidth);
        m_stretching = false;
    } else {
        m_list->setColumnWidth(column, std::max(0, pixels));
    }
    stretchLastColumn();
}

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

DialogBase MainWindow::dialogBase() { return m_base; }

}  // namespace tarvelin
