// The toolbar: its slots, the HostBox with its history, and the buttons as the state has them.
#include "app/ui/CommandBar.h"

#include "app/CommandIds.h"
#include "app/ui/Artwork.h"
#include "shared/OutsideText.h"
#include "shared/StringTable.h"
#include "shared/ui/TranslatedTexts.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <array>

namespace tarvelin {

namespace {

QString fromText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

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

// Alt and a letter for each command: L, D, W, P, T as their captions begin, R for Poll (its
// tooltip's "Repeatedly"; Alt+O opens the Options menu), H for the web site (HomePage). The
// menu bar keeps F, E, V, O and A.
struct CommandKey {
    int command;
    Qt::Key key;
};
constexpr std::array<CommandKey, 7> kCommandKeys = {{{cmd::kLinkTest, Qt::Key_L},
                                                     {cmd::kDnsLookup, Qt::Key_D},
                                                     {cmd::kWhois, Qt::Key_W},
                                                     {cmd::kPing, Qt::Key_P},
                                                     {cmd::kTraceroute, Qt::Key_T},
                                                     {cmd::kPoll, Qt::Key_R},
                                                     {cmd::kWebSite, Qt::Key_H}}};

// Slots 2..31 of the toolbar: thirty separators hold the HostBox, 4 pixels in from each end.
constexpr int kHostGapSeparators = 30;
constexpr int kHostMargin = 4;

}  // namespace

CommandBar::CommandBar(QMainWindow* window, WindowState& state, std::function<void(int)> runCommand)
    : QObject(window), m_window(window), m_state(state), m_runCommand(std::move(runCommand))
{
    m_toolBar = new QToolBar(window);
    m_toolBar->setObjectName(QStringLiteral("toolbar"));
    m_toolBar->setAccessibleName(tr("Toolbar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(art::kToolbarImageSize, art::kToolbarImageSize));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window->addToolBar(Qt::TopToolBarArea, m_toolBar);

    m_toolBar->addSeparator();                                            // slot 0
    addCommandButton(cmd::kLinkTest, image::kLinkTest, kTooltipLinkTest);  // slot 1
    createHostBox();                                                      // slots 2..31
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
    m_webButton->setAccessibleName(QCoreApplication::translate("Toolbar", "HomePage"));
    m_webButton->setToolTip(withKeys(fromText(loadString(sid::kWebSite)), cmd::kWebSite));
    m_webButton->setFocusPolicy(Qt::TabFocus);
    m_webButton->installEventFilter(this);
    connect(m_webButton, &QToolButton::clicked, this, [this] { m_runCommand(cmd::kWebSite); });
    webLayout->addWidget(m_webButton);
    m_toolBar->addWidget(webHolder);

    // In simple mode room beyond the last slot goes to this filler, so the slots keep their
    // places and sizes; Advanced mode hides it and the HostBox takes the room.
    auto* filler = new QWidget(m_toolBar);
    filler->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    filler->setMinimumWidth(0);
    m_fillerAction = m_toolBar->addWidget(filler);

    for (const CommandKey& k : kCommandKeys)
        addShortcut(k.command);
}

QKeySequence CommandBar::shortcut(int command)
{
    for (const CommandKey& k : kCommandKeys)
        if (k.command == command)
            return QKeySequence(Qt::AltModifier | k.key);
    return {};
}

QString CommandBar::withKeys(const QString& tooltip, int command)
{
    const QKeySequence keys = shortcut(command);
    return keys.isEmpty() ? tooltip : tooltip + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) + ')';
}

int CommandBar::enterCommand() const { return m_advanced ? cmd::kPing : cmd::kLinkTest; }

void CommandBar::addShortcut(int command)
{
    auto* keys = new QShortcut(shortcut(command), m_window);
    keys->setContext(Qt::WindowShortcut);
    connect(keys, &QShortcut::activated, this, [this, command] {
        const QToolButton* b = button(command);
        if (b && b->isVisibleTo(m_window) && b->isEnabled())
            m_runCommand(command);
    });
}

int CommandBar::separatorWidth() const
{
    return m_toolBar->style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, m_toolBar);
}

QAction* CommandBar::addCommandButton(int command, int image, int tooltipId)
{
    QAction* action = m_toolBar->addAction(QIcon(art::toolbarImage(image)), art::toolbarCaption(image));
    action->setData(command);
    action->setToolTip(withKeys(uiText(loadString(tooltipId)), command));
    connect(action, &QAction::triggered, this, [this, command] { m_runCommand(command); });
    if (QWidget* w = m_toolBar->widgetForAction(action)) {
        w->setAccessibleName(art::toolbarCaption(image));
        w->setFocusPolicy(Qt::TabFocus);  // reachable from the keyboard, as every command is
        w->installEventFilter(this);      // and shows when it has the focus
    }
    m_buttons[command] = Button{action, image, image};
    return action;
}

void CommandBar::createHostBox()
{
    // As wide as thirty separators side by side, the HostBox inside.
    const int spacing = m_toolBar->style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, m_toolBar);
    const int gapWidth = kHostGapSeparators * separatorWidth() + (kHostGapSeparators - 1) * spacing;
    m_hostGap = new QWidget(m_toolBar);
    m_hostGapWidth = gapWidth;
    // At least that wide; Advanced mode gives it the room a wider window has (setAdvanced).
    m_hostGap->setMinimumWidth(gapWidth);
    m_hostGap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* gapLayout = new QHBoxLayout(m_hostGap);
    gapLayout->setContentsMargins(kHostMargin, 0, kHostMargin, 0);
    m_hostBox = new QComboBox(m_hostGap);
    m_hostBox->setEditable(true);
    // Enter in the box starts the mode's main command (the event filter); the command, not the
    // box, decides whether the text joins the list.
    m_hostBox->setInsertPolicy(QComboBox::NoInsert);
    m_hostBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_hostBox->setMinimumContentsLength(8);
    m_hostBox->setMaxVisibleItems(12);
    m_hostBox->setAccessibleName(tr("Host"));
    m_hostBox->setToolTip(tr("Host name or address to test"));
    m_hostBox->lineEdit()->setMaxLength(static_cast<int>(kMaxCellText));
    gapLayout->addWidget(m_hostBox, 1, Qt::AlignVCenter);
    // Delete on the open list takes a typed host out of the history; so does the edit field's
    // menu for the host it shows.
    m_hostBox->view()->installEventFilter(this);
    m_hostBox->lineEdit()->installEventFilter(this);
    m_hostBox->lineEdit()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_hostBox->lineEdit(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = m_hostBox->lineEdit()->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        QAction* forget = menu->addAction(uiText(text::kForgetHost));
        forget->setEnabled(typedHostIndex(m_hostBox->currentText()) >= 0);
        connect(forget, &QAction::triggered, this, [this] { forgetHost(typedHostIndex(m_hostBox->currentText())); });
        menu->popup(m_hostBox->lineEdit()->mapToGlobal(pos));
    });
    // A chosen entry shows from its start (its label), not scrolled to its end.
    connect(m_hostBox, &QComboBox::currentIndexChanged, this, [this] { m_hostBox->lineEdit()->home(false); });
    // The commands read the host from the state.
    connect(m_hostBox, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { m_state.setHostBoxText(text.toStdString()); });
    m_toolBar->addWidget(m_hostGap);
}

bool CommandBar::paintFocusMark(QObject* button, QEvent* paint)
{
    auto* widget = static_cast<QWidget*>(button);
    m_inButtonPaint = true;
    button->event(paint);
    m_inButtonPaint = false;
    if (widget->hasFocus()) {
        QPainter p(widget);
        p.setPen(QPen(widget->palette().color(QPalette::Highlight), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1));
    }
    return true;
}

bool CommandBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !m_inButtonPaint && qobject_cast<QToolButton*>(watched))
        return paintFocusMark(watched, event);
    if (event->type() == QEvent::KeyPress && watched == m_hostBox->lineEdit()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            const int command = enterCommand();
            if (const QToolButton* b = button(command); b && b->isEnabled())
                m_runCommand(command);
            return true;
        }
        // Alt and a letter is a command's key or a menu's, which took it if it was one; what is
        // left never types into the box (AltGr comes as its own modifier and still types).
        // Alt with a key that types nothing (Alt+Down opens the list) goes on as before.
        if (mods.testFlag(Qt::AltModifier) && !mods.testFlag(Qt::ControlModifier) && !key->text().isEmpty() &&
            key->text().front().isPrint())
            return true;
    }
    if (event->type() == QEvent::KeyPress && watched == m_hostBox->view()) {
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
    return QObject::eventFilter(watched, event);
}

void CommandBar::setAdvanced(bool advanced)
{
    for (int command : kAdvancedButtons)
        m_buttons[command].action->setVisible(advanced);
    m_separatorAfterTrace->setVisible(advanced);
    m_separatorAfterPoll->setVisible(advanced);
    m_hostGap->setMaximumWidth(advanced ? QWIDGETSIZE_MAX : m_hostGapWidth);
    m_fillerAction->setVisible(!advanced);
    m_advanced = advanced;
}

QToolButton* CommandBar::button(int command) const
{
    if (command == cmd::kWebSite)
        return m_webButton;
    const auto it = m_buttons.find(command);
    return it == m_buttons.end() ? nullptr : qobject_cast<QToolButton*>(m_toolBar->widgetForAction(it->second.action));
}

int CommandBar::buttonImage(int command) const
{
    const auto it = m_buttons.find(command);
    return it == m_buttons.end() ? -1 : it->second.image;
}

void CommandBar::show(const WindowState::View& view)
{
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
                button.action->setToolTip(withKeys(
                    uiText(wanted == image::kStopTest ? text::kStopTestTooltip : loadString(kTooltipLinkTest)),
                    command));
        }
    }
    m_webButton->setEnabled(enabled(view.buttonEnabled, cmd::kWebSite));
    m_hostBox->setEnabled(view.hostBoxEnabled);
}

void CommandBar::showHostEntries(const WindowState::View& view)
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

int CommandBar::typedHostIndex(const QString& text)
{
    const std::vector<HostEntry> entries = m_state.hostEntries();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].tag == 0 && fromText(entries[i].text) == text)
            return static_cast<int>(i);
    return -1;
}

bool CommandBar::forgetHost(int index)
{
    if (index < 0 || !m_state.forgetHost(static_cast<size_t>(index)))
        return false;
    show(m_state.view());
    return true;
}

void CommandBar::fitHostListWidth()
{
    // The drop-down list opens wide enough for whole entries, which the box itself is too narrow
    // for; never wider than half the screen.
    QAbstractItemView* view = m_hostBox->view();
    const int wanted = view->sizeHintForColumn(0) + 2 * view->frameWidth() +
                       view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const int limit = m_window->screen() ? m_window->screen()->availableGeometry().width() / 2 : wanted;
    view->setMinimumWidth(std::min(wanted, limit));
}

}  // namespace tarvelin
