// The main window: start-up, the command table, the modes and layout, the WindowPort calls
// marshalled onto the UI thread, and the traceroute events.
#include "app/ui/MainWindow.h"

#include "app/CommandIds.h"
#include "app/DialogUnits.h"
#include "app/HostList.h"
#include "app/Options.h"
#include "app/RowText.h"
#include "app/StringTable.h"
#include "app/ui/AboutBox.h"
#include "app/ui/Artwork.h"
#include "app/ui/DialogMetrics.h"
#include "app/ui/ResultList.h"
#include "app/ui/RowMenu.h"
#include "app/ui/UiThread.h"
#include "app/ui/WaitCursor.h"
#include "linktest/LinkTest.h"
#include "poll/PollEngine.h"
#include "poll/ui/Clipboard.h"
#include "probes/DnsLookup.h"
#include "probes/HostCommand.h"
#include "probes/ui/WhoisCommand.h"
#include "settings/SettingsStore.h"
#include "settings/ui/OptionsDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <array>
#include <condition_variable>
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

// One hop on its way from a worker to the UI thread.
struct HopDelivery {
    enum State { Waiting, Handling, Handled, GivenUp };
    std::mutex mutex;
    std::condition_variable changed;
    State state = Waiting;
};

}  // namespace

void MainWindow::setUrlOpenerForTests(std::function<void(const QUrl&)> opener) { urlOpener() = std::move(opener); }

// ---------------------------------------------------------------------------------------------
// Start-up and end

MainWindow::MainWindow(std::optional<std::string> settingsPath)
    : m_settingsPath(settingsPath ? std::move(*settingsPath) : SettingsFilePath()),
      m_base(applicationDialogBase()),
      m_linkTestUi(this, *this)
{
    // Cross-thread calls are served from here on, also after an earlier window's shut-down.
    ui::startUi();

    setWindowTitle(fromText(text::kMainCaption));
    setWindowIcon(art::windowIcon());

    createToolbar();

    m_body = new QWidget(this);
    m_body->installEventFilter(this);
    setCentralWidget(m_body);
    m_list = new QTreeWidget(m_body);
    m_list->setAccessibleName(QStringLiteral("Results"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::customContextMenuRequested, this, &MainWindow::showContextMenu);
    SetupResultList(m_list, m_base);
    m_progress = new QProgressBar(m_body);
    m_progress->setAccessibleName(QStringLiteral("Link Test progress"));
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->resize(HorizontalUnitsToPixels(m_base, kProgressWidthUnits),
                       VerticalUnitsToPixels(m_base, kProgressHeightUnits));
    m_progress->hide();

    // The window's own size and place until the settings file gives others: centred on the work
    // area. Placed as client geometry, like the settings file does, so that a saved place comes
    // back to the pixel (a move() before the window exists would count its frame in).
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                    dialogSize(kStartWidthUnits, kStartHeightUnits), area));

    // The settings helper fills the HostBox (built-in game servers first), the Options record,
    // the window's place and the column widths.
    LoadSettings(*this, m_settingsPath);

    pollState().Mode.store(PollState::kIdle);
    StartPollThread(*this);

    m_advancedRect = geometry();
    applyMode(std::string(text::kStartMessage));
    pickDefaultServer();
}

MainWindow::~MainWindow()
{
    *m_alive = false;
    // Release every thread that waits for this window, then end them before the widgets go.
    ui::shutDownUi();
    EndLinkTest();
    StopPollThread();
    m_trace.reset();
    // Nothing uses this window any more. Windows and dialogs built later (tests build several)
    // are served again; what was queued for this one stays dropped.
    ui::startUi();
}

void MainWindow::pickDefaultServer()
{
    if (const auto index = PickDefaultServer(hostEntries(), LocalUtcOffsetHours()))
        m_hostBox->setCurrentIndex(static_cast<int>(*index));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A command that waits (a stopping poll, a Ping) finishes first; the close comes after it.
    if (m_commandDepth > 0) {
        m_closePending = true;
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
    SaveSettings(*this, m_settingsPath);
    // A Link Test still running would go on toggling polling and probing while the window goes:
    // it is told to end (it restores the user's settings and its controls) and awaited.
    EndLinkTest();
    if (pollState().running())
        runCommand(cmd::kPoll);
    if (m_trace)
        AbortTrace(*m_trace);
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
    if (QWidget* w = m_toolBar->widgetForAction(action))
        w->setAccessibleName(art::toolbarCaption(image));
    m_buttons[command] = ToolbarButton{action, image};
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
    m_hostGap->setFixedWidth(gapWidth);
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
    // A chosen entry shows from its start (its label), not scrolled to its end.
    connect(m_hostBox, &QComboBox::currentIndexChanged, this, [this] { m_hostBox->lineEdit()->home(false); });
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
    m_webButton->setFocusPolicy(Qt::NoFocus);
    connect(m_webButton, &QToolButton::clicked, this, [this] { runCommand(cmd::kWebSite); });
    webLayout->addWidget(m_webButton);
    webHolder->installEventFilter(this);  // the progress bar follows the button's place
    m_webAction = m_toolBar->addWidget(webHolder);

    // Room beyond the last slot goes to this filler, so the slots keep their places and sizes
    // whatever the window's width.
    auto* filler = new QWidget(m_toolBar);
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    filler->setMinimumWidth(0);
    m_toolBar->addWidget(filler);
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
    }
    m_optionsMenu = bar->addMenu(QStringLiteral("&Options"));
    QAction* mode = add(m_optionsMenu, "&Advanced", cmd::kAdvanced);
    mode->setCheckable(true);
    mode->setChecked(advanced);
    if (advanced)
        add(m_optionsMenu, "&Settings...", cmd::kSettings);
    add(bar, "&About", cmd::kAbout);

    const QList<QAction*> items = m_optionsMenu->actions();
    for (int i = 0; i < items.size() && i < 2; ++i)
        items[i]->setEnabled(m_optionsItemEnabled[i]);
    setMenuBar(bar);  // the old menu bar goes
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
    m_statusLabel->setAccessibleName(QStringLiteral("Status"));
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

    const std::string keep = text ? *text : CutText(statusText());
    createStatusLine(advanced, keep);

    for (int command : kAdvancedButtons)
        m_buttons[command].action->setVisible(advanced);
    m_separatorAfterTrace->setVisible(advanced);
    m_separatorAfterPoll->setVisible(advanced);

    m_list->setVisible(advanced);
    m_progress->setVisible(!advanced);

    if (advanced) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Narrower, the toolbar would fold its buttons away.
        setMinimumWidth(m_toolBar->sizeHint().width());
        resize(m_advancedRect.size());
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
    m_progress->resize(webRight + separatorWidth(), VerticalUnitsToPixels(m_base, kProgressHeightUnits));

    const int width = std::max(m_progress->width() + 2, m_toolBar->sizeHint().width());
    QWidget* menu = menuWidget();
    const int menuHeight = !menu ? 0 : menu->hasHeightForWidth() ? menu->heightForWidth(width) : menu->sizeHint().height();
    const int bodyTop = menuHeight + m_toolBar->sizeHint().height();
    const int statusHeight = statusBar()->sizeHint().height();
    return {width, bodyTop + m_progress->height() + statusHeight + 2};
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
    ++m_commandDepth;
    struct Leave {
        MainWindow* w;
        ~Leave()
        {
            if (--w->m_commandDepth == 0 && w->m_closePending) {
                w->m_closePending = false;
                QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
            }
        }
    } leave{this};

    PollState& poll = pollState();
    switch (id) {
    case cmd::kLinkTest:
        StartLinkTest(*this, m_linkTestUi);  // nothing happens while one runs
        break;
    case cmd::kPing: {
        WaitCursor wait;
        RunHostCommand(*this, cmd::kPing);
        break;
    }
    case cmd::kTraceroute:
        traceroute();
        break;
    case cmd::kPoll:
        poll.FirstRow.store(0);
        poll.LastRow.store(-1);
        TogglePolling(*this);
        break;
    case cmd::kRowPoll:
        if (poll.running()) {
            poll.FirstRow.store(0);
            poll.LastRow.store(-1);
        } else {
            poll.FirstRow.store(m_contextRow);
            poll.LastRow.store(m_contextRow);
        }
        TogglePolling(*this);
        break;
    case cmd::kDnsLookup:
        dnsLookup();
        break;
    case cmd::kWhois:
        m_hostBuffer = ReadHostBox(hostBoxText());
        WhoIs(this, *this, m_hostBuffer);
        break;
    case cmd::kRowWhois:
        WhoIs(this, *this, m_hostBuffer);
        break;
    case cmd::kExit:
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        break;
    case cmd::kCopy:
        CopyTableToClipboard(*this);
        break;
    case cmd::kSettings:
        RunOptionsDialog(this);
        break;
    case cmd::kAbout:
        RunAboutBox(this);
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
}

void MainWindow::traceroute()
{
    if (m_trace) {
        setStatusText(std::string(text::kTraceAborting));
        enableButton(cmd::kTraceroute, false);
        if (QToolButton* b = button(cmd::kTraceroute))
            b->repaint();  // the wait below blocks painting
        AbortTrace(*m_trace);
        enableButton(cmd::kTraceroute, true);
        return;
    }
    WaitCursor wait;
    RunHostCommand(*this, cmd::kTraceroute);
}

void MainWindow::dnsLookup()
{
    WaitCursor wait;
    m_hostBuffer = ReadHostBox(hostBoxText());
    if (m_hostBuffer.empty())
        return;
    setStatusText(std::string(text::kDnsRunning));
    const unsigned code = LookupHost(*this, m_hostBuffer);
    setStatusText(std::string(code != 0 ? text::kDnsFailed : text::kDnsSuccessful));
}

void MainWindow::openWebSite()
{
    m_hostBuffer = std::string(loadString(sid::kWebSite));
    const QUrl url(QString::fromStdString(m_hostBuffer));
    if (const auto& opener = urlOpener())
        opener(url);
    else
        QDesktopServices::openUrl(url);  // a failure is not reported
}

void MainWindow::showContextMenu(const QPoint& pos)
{
    m_contextRow = ShowRowMenu(this, m_list, m_hostBuffer, m_list->viewport()->mapToGlobal(pos),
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
// WindowPort: each call is carried out on the UI thread.

void MainWindow::invoke(const std::function<void()>& fn)
{
    if (ui::isUiThread()) {
        fn();
        return;
    }
    // A worker's group of calls: the UI thread is not blocked behind them (see setStatusText).
    ui::callOnUi([&] {
        ++m_servingWorker;
        try {
            fn();
        } catch (...) {
            --m_servingWorker;
            throw;
        }
        --m_servingWorker;
    });
}

void MainWindow::waitUntil(const std::function<bool()>& condition) { ui::waitServing(condition); }

int MainWindow::rowCount()
{
    return ui::callOnUiFor([this] { return m_list->topLevelItemCount(); });
}

std::string MainWindow::cell(int row, int column)
{
    return ui::callOnUiFor([&]() -> std::string {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        return item && column >= 0 && column < column::kCount ? CutText(item->text(column).toStdString())
                                                               : std::string{};
    });
}

int MainWindow::iconIndex(int row)
{
    return ui::callOnUiFor([&] {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        return item ? RowIcon(item) : -1;
    });
}

uint32_t MainWindow::itemValue(int row)
{
    return ui::callOnUiFor([&] {
        const QTreeWidgetItem* item = m_list->topLevelItem(row);
        return item ? RowValue(item) : 0u;
    });
}

void MainWindow::setCell(int row, int column, const std::string& text)
{
    ui::callOnUiFor([&] {
        if (QTreeWidgetItem* item = m_list->topLevelItem(row); item && column >= 0 && column < column::kCount)
            SetCellText(item, column, text);
    });
}

void MainWindow::setIconAndValue(int row, int icon, uint32_t value)
{
    ui::callOnUiFor([&] {
        if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
            SetRowIcon(item, icon);
            item->setData(0, kItemValueRole, value);
        }
    });
}

void MainWindow::addResultRow(const std::string& rowText, int icon)
{
    ui::callOnUiFor([&] { AddResultRow(m_list, rowText, icon); });
}

void MainWindow::deleteRow(int row)
{
    ui::callOnUiFor([&] {
        if (row >= 0 && row < m_list->topLevelItemCount())
            const std::unique_ptr<QTreeWidgetItem> gone(m_list->takeTopLevelItem(row));
    });
}

void MainWindow::clearRows()
{
    ui::callOnUiFor([this] { m_list->clear(); });
}

std::string MainWindow::columnTitle(int column)
{
    return std::string(column >= 0 && column < column::kCount ? loadString(sid::kColumnTitleFirst + column)
                                                              : std::string_view{});
}

int MainWindow::columnWidth(int column)
{
    return ui::callOnUiFor([&] { return column >= 0 && column < column::kCount ? m_list->columnWidth(column) : 0; });
}

void MainWindow::setColumnWidth(int column, int pixels)
{
    ui::callOnUiFor([&] {
        if (column >= 0 && column < column::kCount)
            m_list->setColumnWidth(column, std::max(0, pixels));
    });
}

void MainWindow::setResultListEnabled(bool on)
{
    ui::callOnUiFor([&] { m_list->setEnabled(on); });
}

std::string MainWindow::hostBoxText()
{
    return ui::callOnUiFor([this] { return CutText(m_hostBox->currentText().toStdString()); });
}

void MainWindow::rememberHost(const std::string& text)
{
    ui::callOnUiFor([&] {
        std::vector<HostEntry> entries = hostEntries();
        RememberHost(entries, CutText(text));
        const QSignalBlocker quiet(m_hostBox);
        m_hostBox->clear();
        for (const HostEntry& e : entries)
            m_hostBox->addItem(fromText(e.text), QVariant::fromValue<uint>(e.tag));
        m_hostBox->setCurrentIndex(0);
        m_hostBox->lineEdit()->home(false);
        fitHostListWidth();
    });
}

std::vector<HostEntry> MainWindow::hostEntries()
{
    return ui::callOnUiFor([this] {
        std::vector<HostEntry> entries;
        entries.reserve(static_cast<size_t>(m_hostBox->count()));
        for (int i = 0; i < m_hostBox->count(); ++i)
            entries.push_back({m_hostBox->itemText(i).toStdString(), m_hostBox->itemData(i).toUInt()});
        return entries;
    });
}

void MainWindow::appendHostEntry(const HostEntry& entry)
{
    ui::callOnUiFor([&] {
        m_hostBox->addItem(fromText(CutText(entry.text)), QVariant::fromValue<uint>(entry.tag));
        fitHostListWidth();
    });
}

void MainWindow::setHostBoxEnabled(bool on)
{
    ui::callOnUiFor([&] { m_hostBox->setEnabled(on); });
}

void MainWindow::setStatusText(const std::string& text)
{
    // On the UI thread a long operation (Ping, a lookup) may follow at once and block painting,
    // so the text is painted there and then. A worker's text is painted with the next update:
    // the UI thread is free, and the poll thread sets one text per visit.
    const bool paintNow = ui::isUiThread() && m_servingWorker == 0;
    ui::callOnUiFor([&] {
        if (!m_statusLabel)
            return;
        m_statusLabel->setText(fromText(text));
        if (paintNow && m_statusLabel->isVisible())
            m_statusLabel->repaint();
    });
}

std::string MainWindow::statusText()
{
    return ui::callOnUiFor([this] { return m_statusLabel ? m_statusLabel->text().toStdString() : std::string{}; });
}

void MainWindow::enableButton(int command, bool on)
{
    ui::callOnUiFor([&] {
        if (command == cmd::kWebSite)
            m_webButton->setEnabled(on);
        else if (ToolbarButton* b = findButton(command))
            b->action->setEnabled(on);
    });
}

bool MainWindow::isButtonEnabled(int command)
{
    return ui::callOnUiFor([&] {
        if (command == cmd::kWebSite)
            return m_webButton->isEnabled();
        const ToolbarButton* b = findButton(command);
        return b && b->action->isEnabled();
    });
}

void MainWindow::setButtonImage(int command, int image)
{
    ui::callOnUiFor([&] {
        ToolbarButton* b = findButton(command);
        if (!b || image < 0 || image >= art::kToolbarImageCount)
            return;
        b->image = image;
        b->action->setIcon(QIcon(art::toolbarImage(image)));
        b->action->setText(art::toolbarCaption(image));
        if (QWidget* w = m_toolBar->widgetForAction(b->action))
            w->setAccessibleName(art::toolbarCaption(image));
    });
}

void MainWindow::enableCommandButtons(bool on)
{
    ui::callOnUiFor([&] {
        for (int command : cmd::kCommandButtons)
            enableButton(command, on);
    });
}

void MainWindow::setProgressRange(uint16_t maximum)
{
    ui::callOnUiFor([&] { m_progress->setRange(0, maximum); });
}

void MainWindow::setProgressPosition(int position)
{
    // A position beyond the range stops at its end instead of being ignored.
    ui::callOnUiFor([&] { m_progress->setValue(std::clamp(position, m_progress->minimum(), m_progress->maximum())); });
}

void MainWindow::enableOptionsMenuItem(int position, bool on)
{
    ui::callOnUiFor([&] {
        if (position < 0 || position > 1)
            return;
        m_optionsItemEnabled[position] = on;
        const QList<QAction*> items = m_optionsMenu ? m_optionsMenu->actions() : QList<QAction*>{};
        if (position < items.size())
            items[position]->setEnabled(on);
    });
}

void MainWindow::setCurrentTrace(std::unique_ptr<TraceRequest> trace)
{
    if (!trace)
        return;
    // The request moves to the UI thread inside the call; if the UI no longer serves, it is
    // dropped here (aborted and joined) instead.
    auto owned = std::make_shared<std::unique_ptr<TraceRequest>>(std::move(trace));
    ui::callOnUiFor([&] {
        if (m_unclaimedCompletions > 0) {
            // Its completion has been handled already: the trace is over.
            --m_unclaimedCompletions;
            owned->reset();
            return;
        }
        m_trace = std::move(*owned);
    });
}

bool MainWindow::traceRunning()
{
    return ui::callOnUiFor([this] { return m_trace != nullptr; });
}

PixelRect MainWindow::restoredGeometry()
{
    return ui::callOnUiFor([this] {
        const QRect r = (isMaximized() || isFullScreen()) ? normalGeometry() : geometry();
        const QRect area = screen() ? screen()->availableGeometry() : QRect();
        return PixelRect{r.x() - area.x(), r.y() - area.y(), r.width(), r.height()};
    });
}

void MainWindow::setGeometryInWorkArea(const PixelRect& rect)
{
    ui::callOnUiFor([&] {
        const QRect area = screen() ? screen()->availableGeometry() : QRect();
        setGeometry(area.x() + rect.left, area.y() + rect.top, std::max(0, rect.width), std::max(0, rect.height));
    });
}

DialogBase MainWindow::dialogBase() { return m_base; }

// ---------------------------------------------------------------------------------------------
// TraceSink

bool MainWindow::deliverHop(const HopReport& hop, const std::function<bool()>& abortRequested)
{
    if (ui::isUiThread()) {
        OnTraceHop(*this, hop);
        return true;
    }
    auto delivery = std::make_shared<HopDelivery>();
    ui::postToUi([this, alive = m_alive, delivery, hop] {
        {
            std::lock_guard lock(delivery->mutex);
            if (!*alive || delivery->state != HopDelivery::Waiting)
                return;  // the worker has given the hop up
            delivery->state = HopDelivery::Handling;
        }
        OnTraceHop(*this, hop);
        {
            std::lock_guard lock(delivery->mutex);
            delivery->state = HopDelivery::Handled;
        }
        delivery->changed.notify_all();
    });

    std::unique_lock lock(delivery->mutex);
    for (;;) {
        if (delivery->state == HopDelivery::Handled)
            return true;
        // A hop already in the window's hands is awaited; one still queued is given up at once
        // when the trace is aborted, since the window may be blocked waiting for this worker.
        if (delivery->state == HopDelivery::Waiting && (abortRequested() || ui::uiShuttingDown())) {
            delivery->state = HopDelivery::GivenUp;
            return false;
        }
        delivery->changed.wait_for(lock, std::chrono::milliseconds(10));
    }
}

void MainWindow::postCompletion(uint16_t code)
{
    ui::postToUi([this, alive = m_alive, code] {
        if (*alive)
            handleTraceCompletion(code);
    });
}

void MainWindow::handleTraceCompletion(uint16_t code)
{
    OnTraceCompletion(*this, code);
    if (m_trace)
        m_trace.reset();  // its worker has posted this and is ending: the join is short
    else
        ++m_unclaimedCompletions;
}

}  // namespace tarvelin
