// The Options dialog: six number fields, two switches and three choices (the address family, what
// the probes send, the Link Test's length) over the Options record's probe settings, and the
// Alerts group below them.
#include "settings/ui/OptionsDialog.h"

#include "shared/StringTable.h"
#include "settings/OptionLimits.h"
#include "shared/ui/TranslatedTexts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace tarvelin {

namespace {

// Places and sizes in dialog units of the dialog's own font.
struct UnitRect {
    // Horizontal and vertical numbers are different lengths: x and w scale with the font's width,
    // y and h with its height.
    int x, y, w, h;
};

// One row for each number field. Row i of the table describes m_fields[i], and both the layout and
// accept() rely on that pairing by index.
struct FieldLayout {
    int controlId;
    OptionId option;
    const char* label;          // translated (tr) where it is shown
    // The label takes its y and its height from this box as well, so the two stay on one line.
    UnitRect field;
    // Counted from kLabelLeft: a label 85 wide ends at 90, five units before its field at 95.
    int labelWidth;
    const char* tip = nullptr;  // the field's and its label's tooltip
};

// In tab order.
constexpr FieldLayout kFields[] = {
    {optionsdlg::kMaxTimeout, OptionId::MaxTimeout,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "Operation Timeout (ms)"), {95, 10, 40, 12}, 85},
    {optionsdlg::kPingPause, OptionId::PingPause,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "Continuous ping delay (ms)"), {95, 25, 40, 12}, 85,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "The pause after each polled host. Whatever it says, polling "
                                                  "sends no host more than ten echoes a second.")},
    {optionsdlg::kPingBuff, OptionId::PingBuff,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "Ping buffer (in bytes)"), {85, 45, 20, 12}, 72},
    {optionsdlg::kTtl, OptionId::TTL, QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "Ping TTL"), {85, 60, 20, 12}, 72},
    {optionsdlg::kPingRetries, OptionId::PingRetries,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "Traceroute ping retries"), {85, 76, 20, 12}, 72},
    {optionsdlg::kMaxHops, OptionId::MaxHops,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "Traceroute max hops"), {85, 90, 20, 12}, 72},
};
constexpr int kLabelLeft = 5;
constexpr UnitRect kReverseDnsRect{5, 110, 89, 10};
constexpr UnitRect kSkipFirstHopRect{5, 122, 101, 10};
constexpr UnitRect kOkRect{175, 5, 50, 14};
constexpr UnitRect kCancelRect{175, 22, 50, 14};
// Below the buttons: which address family names resolve to.
constexpr UnitRect kAddressFamilyLabelRect{175, 44, 50, 10};
constexpr UnitRect kAddressFamilyRect{175, 55, 50, 12};
// Below it: what the probes send, and the port of a UDP or TCP probe.
constexpr UnitRect kProbeKindLabelRect{175, 71, 50, 10};
constexpr UnitRect kProbeKindRect{175, 82, 50, 12};
constexpr UnitRect kProbePortLabelRect{175, 98, 20, 12};
// Its right edge is 197 + 28 = 225, the same as that of the boxes above it (175 + 50).
constexpr UnitRect kProbePortRect{197, 98, 28, 12};
// Below them: how long the Link Test's basic test runs.
constexpr UnitRect kLinkTestLengthLabelRect{175, 114, 50, 10};
constexpr UnitRect kLinkTestLengthRect{175, 125, 50, 12};
// Below them all, across the dialog: the Alerts group; its controls are placed in the group.
constexpr UnitRect kAlertsRect{5, 140, 222, 58};
// One row for each number in the Alerts group, paired by index with m_alertFields. The positions
// count from the group's own corner, because the controls are its children.
struct AlertLayout {
    int controlId;
    AlertField field;
    const char* label;
    UnitRect box;     // the edit field, in the group
    int labelX;
    int labelWidth;
    const char* tip;
};
// The row order is also the tab order and the order in which accept() checks the fields.
constexpr AlertLayout kAlertLayout[] = {
    {optionsdlg::kAlertSlowMs, AlertField::SlowMs, QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "&Slow answer (ms)"),
     {86, 12, 28, 12}, 5, 78,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog",
                       "An answer this late or later counts as a bad probe, as a lost one does; 0: only lost probes are bad")},
    {optionsdlg::kAlertBadInARow, AlertField::BadInARow,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "&Bad probes to alert"), {86, 27, 28, 12}, 5, 78,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "Bad probes of the host in a row that raise an alert")},
    {optionsdlg::kAlertGoodInARow, AlertField::GoodInARow,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "&Good probes to clear"), {86, 42, 28, 12}, 5, 78,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog",
                       "Good probes in a row that clear it, so that one good answer in a bad spell does not")},
    {optionsdlg::kAlertLossPercent, AlertField::LossPercent,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "Loss al&ert (%)"), {190, 12, 26, 12}, 120, 68,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog",
                       "The share of the last probes lost here and there that raises the loss alert; it clears at "
                       "half of it. 0: no loss alert")},
    {optionsdlg::kAlertLossWindow, AlertField::LossWindow,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "O&f the last probes"), {190, 27, 26, 12}, 120, 68,
     QT_TRANSLATE_NOOP("tarvelin::OptionsDialog", "How many of the last probes the loss alert looks at")},
};
// Placed in the group like the rows above; it ends at 120 + 96 = 216, level with the right
// column's fields (190 + 26).
constexpr UnitRect kAlertNotifyRect{120, 44, 96, 10};
// The Alerts group ends at 5 + 222 = 227 across and 140 + 58 = 198 down, so these sizes leave a
// margin of five units beside it and four below.
constexpr int kDialogWidth = 232;
constexpr int kDialogHeight = 202;
constexpr int kOffsetX = 32;  // from the main window's client area
constexpr int kOffsetY = 16;

// Converts dialog units to pixels; each division truncates. The base units are the dialog
// font's, widened where a text of the dialog would not fit its box: the layout was drawn for a
// narrow 8-point font, and common desktop fonts run wider, which would clip the labels.
class Units final {
public:
    explicit Units(const QFont& font)
    {
        const QFontMetrics fm(font);
        // At least 1, as a base of 0 would turn every place and size into 0.
        m_baseWidth = std::max(fm.averageCharWidth(), 1);
        m_baseHeight = std::max(fm.height(), 1);
    }
    // Widens the units until a box of units w x h holds pixels.
    void fit(const QSize& pixels, int w, int h)
    {
        // Rounds up, so that the truncating x() and y() still give enough pixels. For 83 pixels in
        // 40 units: (83 * 4 + 39) / 40 = 9, and 40 * 9 / 4 = 90; a base of 8 would give only 80.
        // The bases only grow, so the order of the fit() calls does not matter. w and h must not
        // be 0.
        m_baseWidth = std::max(m_baseWidth, (pixels.width() * 4 + w - 1) / w);
        m_baseHeight = std::max(m_baseHeight, (pixels.height() * 8 + h - 1) / h);
    }
    int x(int units) const { return units * m_baseWidth / 4; }
    int y(int units) const { return units * m_baseHeight / 8; }
    // Place and size are truncated separately, so a right edge can fall a pixel short of the
    // converted sum: with a base width of 7, x(5) + x(5) is 16 while x(10) is 17.
    QRect rect(const UnitRect& r) const { return QRect(x(r.x), y(r.y), x(r.w), y(r.h)); }
    DialogBase base() const { return {m_baseWidth, m_baseHeight}; }

private:
    int m_baseWidth = 1;
    int m_baseHeight = 1;
};

QString number(uint16_t v) { return QString::number(v); }

}  // namespace

// Gives no value for an empty or blank text or one with anything but digits in it. Leading zeros
// are accepted, so "007" is 7. The range check is left to the caller.
std::optional<uint32_t> parseNumberField(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    uint64_t v = 0;
    for (const QChar c : t) {
        // Compares with the ASCII digits, so digits of other scripts are refused, and so are a
        // sign, a decimal point and a space between digits.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Capping after each digit keeps the next v * 10 + 9 well inside 64 bits. A number of any
        // length thus ends at 4294967295 and fails the caller's range check, where a wrapped value
        // might have passed it.
        v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(c.unicode() - u'0'), UINT32_MAX);
    }
    return static_cast<uint32_t>(v);
}

// Works in two passes: first it creates the controls, fills them from the record and lets each
// widen the units where its text needs it; then it places them all. A geometry set during the
// first pass could be outdated by a later, wider text.
OptionsDialog::OptionsDialog(QWidget* mainWindow, Options& options) : QDialog(mainWindow), m_options(options)
{
    setWindowTitle(uiText(text::kOptionsCaption));
    // A caption with a system menu and a close box, and a fixed frame.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    // Const, as building the dialog only reads the record; accept() is where it is written.
    const Options& rec = m_options;
    Units units(font());
    // Digits only, as the fields hold unsigned numbers.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    std::vector<QLabel*> labels;
    for (const FieldLayout& f : kFields) {
        auto* edit = new QLineEdit(this);
        edit->setProperty("controlId", f.controlId);
        // One validator serves all the number fields. Its pattern also matches an empty text and
        // numbers that are too large, so accept() still has to check both.
        edit->setValidator(digits);
        edit->setFrame(true);
        edit->setText(number(rec.get(f.option)));
        // Four digits show whole in the narrow fields, five in the wide ones.
        const QString widestText = f.field.w >= 40 ? QStringLiteral("65535") : QStringLiteral("9999");
        // Only the height comes from the size hint. A line edit's hinted width is meant for a good
        // many characters and would widen the whole dialog; the digits plus 8 pixels are enough
        // here.
        const QSize widest(edit->fontMetrics().horizontalAdvance(widestText) + 8, edit->sizeHint().height());
        units.fit(widest, f.field.w, f.field.h);

        auto* label = new QLabel(tr(f.label), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(edit);
        // The label is translated, so its width depends on the language. A long one widens the
        // units, and with them the whole dialog rather than this label alone.
        units.fit(QSize(label->sizeHint().width(), label->sizeHint().height()), f.labelWidth, f.field.h);
        if (f.tip != nullptr) {
            edit->setToolTip(tr(f.tip));
            label->setToolTip(tr(f.tip));
        }
        // Kept in step with m_fields for the layout below; the labels are not needed after the
        // constructor, so a local list is enough.
        labels.push_back(label);
        // Added in the order of kFields. Leaving out or reordering a row here would give fields
        // the wrong place, and the wrong name in accept()'s message.
        m_fields.push_back({f.option, edit});
    }

    m_reverseDns = new QCheckBox(tr("Reverse DNS Lookups"), this);
    m_reverseDns->setProperty("controlId", optionsdlg::kReverseDns);
    // The flag is stored inverted: 0 means lookups are on. Any other value shows as unchecked and
    // becomes 1 when the dialog is accepted.
    m_reverseDns->setChecked(rec.miscFlags() == 0);
    units.fit(m_reverseDns->sizeHint(), kReverseDnsRect.w, kReverseDnsRect.h);

    m_skipFirstHop = new QCheckBox(tr("Skip first hop of Traceroute"), this);
    m_skipFirstHop->setProperty("controlId", optionsdlg::kSkipFirstHop);
    // Anything but 1 means the first hop is skipped; a 0 from the settings file too.
    m_skipFirstHop->setChecked(rec.skipFirst() != 1);
    units.fit(m_skipFirstHop->sizeHint(), kSkipFirstHopRect.w, kSkipFirstHopRect.h);

    m_addressFamily = new QComboBox(this);
    m_addressFamily->setProperty("controlId", optionsdlg::kAddressFamily);
    m_addressFamily->addItem(tr("Automatic"), 0);
    m_addressFamily->addItem(tr("IPv4 only"), 4);
    m_addressFamily->addItem(tr("IPv6 only"), 6);
    // findData() gives -1 for a value that is not in the list, which max() turns into the first
    // item. A record holding 5 shows as Automatic, and OK then stores 0.
    m_addressFamily->setCurrentIndex(std::max(0, m_addressFamily->findData(int(rec.addressFamily()))));
    // Measured after the items are added, since the hint follows the widest of them.
    units.fit(m_addressFamily->sizeHint(), kAddressFamilyRect.w, kAddressFamilyRect.h);
    m_addressFamilyLabel = new QLabel(tr("&Addresses"), this);
    m_addressFamilyLabel->setBuddy(m_addressFamily);
    units.fit(m_addressFamilyLabel->sizeHint(), kAddressFamilyLabelRect.w, kAddressFamilyLabelRect.h);

    m_probeKind = new QComboBox(this);
    m_probeKind->setProperty("controlId", optionsdlg::kProbeKind);
    m_probeKind->addItem(tr("ICMP echo"), int(ProbeProtocol::Icmp));
    m_probeKind->addItem(tr("UDP port"), int(ProbeProtocol::Udp));
    m_probeKind->addItem(tr("TCP port"), int(ProbeProtocol::Tcp));
    // An unlisted protocol falls back to ICMP echo, the first item, so that item has to stay
    // first.
    m_probeKind->setCurrentIndex(std::max(0, m_probeKind->findData(int(rec.probeKind().protocol))));
    m_probeKind->setToolTip(tr("ICMP echo, as ping does; or a UDP datagram or a TCP connection to the port the game "
                               "uses, for networks that treat echoes apart"));
    units.fit(m_probeKind->sizeHint(), kProbeKindRect.w, kProbeKindRect.h);
    m_probeKindLabel = new QLabel(tr("Probe &with"), this);
    m_probeKindLabel->setBuddy(m_probeKind);
    units.fit(m_probeKindLabel->sizeHint(), kProbeKindLabelRect.w, kProbeKindLabelRect.h);
    m_probePort = new QLineEdit(this);
    m_probePort->setProperty("controlId", optionsdlg::kProbePort);
    m_probePort->setValidator(digits);
    // Port 0 means none and shows as an empty field, which accept() refuses for UDP and TCP until
    // a port is typed.
    m_probePort->setText(rec.probeKind().port != 0 ? number(rec.probeKind().port) : QString());
    units.fit(QSize(m_probePort->fontMetrics().horizontalAdvance(QStringLiteral("65535")) + 8,
                    m_probePort->sizeHint().height()),
              kProbePortRect.w, kProbePortRect.h);
    m_probePortLabel = new QLabel(tr("P&ort"), this);
    m_probePortLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_probePortLabel->setBuddy(m_probePort);
    units.fit(m_probePortLabel->sizeHint(), kProbePortLabelRect.w, kProbePortLabelRect.h);
    // Only UDP and TCP probes go to a port.
    const auto portTaken = [this] {
        const bool taken = m_probeKind->currentData().toInt() != int(ProbeProtocol::Icmp);
        // A disabled field keeps its text, so switching to ICMP and back does not lose the port;
        // accept() ignores it while ICMP is chosen.
        m_probePort->setEnabled(taken);
        m_probePortLabel->setEnabled(taken);
    };
    connect(m_probeKind, &QComboBox::currentIndexChanged, this, portTaken);
    // Called once by hand, because the index was set before the connection was made and no signal
    // will report the initial choice.
    portTaken();

    m_linkTestLength = new QComboBox(this);
    m_linkTestLength->setProperty("controlId", optionsdlg::kLinkTestLength);
    m_linkTestLength->addItem(tr("Quick"), 0);
    m_linkTestLength->addItem(tr("30 s"), 30);
    m_linkTestLength->addItem(tr("2 min"), 120);
    m_linkTestLength->addItem(tr("5 min"), 300);
    // The item data are seconds, with 0 for the quick test. A length that is not offered, such as
    // 45, shows as Quick.
    m_linkTestLength->setCurrentIndex(std::max(0, m_linkTestLength->findData(int(rec.linkTestSeconds()))));
    m_linkTestLength->setToolTip(tr("How long the Link Test's basic test runs: quick (thirty echoes), or ten echoes "
                                    "a second for 30 seconds, 2 or 5 minutes, which shows lag that comes and goes"));
    units.fit(m_linkTestLength->sizeHint(), kLinkTestLengthRect.w, kLinkTestLengthRect.h);
    m_linkTestLengthLabel = new QLabel(tr("&Link Test"), this);
    m_linkTestLengthLabel->setBuddy(m_linkTestLength);
    units.fit(m_linkTestLengthLabel->sizeHint(), kLinkTestLengthLabelRect.w, kLinkTestLengthLabelRect.h);

    // The Alerts group: while polling, the host itself (and the monitor's hosts) raise alerts.
    m_alerts = new QGroupBox(tr("Alerts"), this);
    m_alerts->setToolTip(tr("While polling, when the host itself starts and stops losing probes or answering "
                            "slowly; the monitor reads the same rules"));
    for (const AlertLayout& a : kAlertLayout) {
        // The group is the parent, so the field's geometry is relative to the group and moves
        // along with it.
        auto* edit = new QLineEdit(m_alerts);
        edit->setProperty("controlId", a.controlId);
        edit->setValidator(digits);
        edit->setFrame(true);
        edit->setText(QString::number(alertValue(rec.alertRules(), a.field)));
        edit->setToolTip(tr(a.tip));
        units.fit(QSize(edit->fontMetrics().horizontalAdvance(QStringLiteral("60000")) + 8, edit->sizeHint().height()),
                  a.box.w, a.box.h);
        auto* label = new QLabel(tr(a.label), m_alerts);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // With a buddy set, the letter after the & in the label becomes a shortcut that moves the
        // focus to this field.
        label->setBuddy(edit);
        label->setToolTip(edit->toolTip());
        units.fit(label->sizeHint(), a.labelWidth, a.box.h);
        // Unlike the labels of the fields above, this one is kept: accept() takes the field's name
        // from its text.
        m_alertFields.push_back({a.field, edit, label});
    }
    m_alertNotify = new QCheckBox(tr("Desktop &notifications"), m_alerts);
    m_alertNotify->setProperty("controlId", optionsdlg::kAlertNotify);
    m_alertNotify->setChecked(rec.alertNotify());
    m_alertNotify->setToolTip(tr("Show the alerts as the desktop's notifications"));
    units.fit(m_alertNotify->sizeHint(), kAlertNotifyRect.w, kAlertNotifyRect.h);

    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setProperty("controlId", optionsdlg::kOk);
    // Enter pressed in a field then acts as OK.
    m_ok->setDefault(true);
    // accept() is virtual, so this reaches the override below with its checks, not the base
    // class's version.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setProperty("controlId", optionsdlg::kCancel);
    // Nothing has been written to the record before accept(), so Cancel has nothing to restore.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Lay out in the units now known.
    m_base = units.base();
    // Fixed, since the controls are placed once by hand and would not follow a resize.
    setFixedSize(units.x(kDialogWidth), units.y(kDialogHeight));
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const FieldLayout& f = kFields[i];
        m_fields[i].edit->setGeometry(units.rect(f.field));
        labels[i]->setGeometry(units.rect({kLabelLeft, f.field.y, f.labelWidth, f.field.h}));
    }
    m_reverseDns->setGeometry(units.rect(kReverseDnsRect));
    m_skipFirstHop->setGeometry(units.rect(kSkipFirstHopRect));
    m_addressFamilyLabel->setGeometry(units.rect(kAddressFamilyLabelRect));
    m_addressFamily->setGeometry(units.rect(kAddressFamilyRect));
    m_probeKindLabel->setGeometry(units.rect(kProbeKindLabelRect));
    m_probeKind->setGeometry(units.rect(kProbeKindRect));
    m_probePortLabel->setGeometry(units.rect(kProbePortLabelRect));
    m_probePort->setGeometry(units.rect(kProbePortRect));
    m_linkTestLengthLabel->setGeometry(units.rect(kLinkTestLengthLabelRect));
    m_linkTestLength->setGeometry(units.rect(kLinkTestLengthRect));
    m_alerts->setGeometry(units.rect(kAlertsRect));
    for (size_t i = 0; i < m_alertFields.size(); ++i) {
        const AlertLayout& a = kAlertLayout[i];
        m_alertFields[i].edit->setGeometry(units.rect(a.box));
        m_alertFields[i].label->setGeometry(units.rect({a.labelX, a.box.y, a.labelWidth, a.box.h}));
    }
    m_alertNotify->setGeometry(units.rect(kAlertNotifyRect));
    m_ok->setGeometry(units.rect(kOkRect));
    m_cancel->setGeometry(units.rect(kCancelRect));

    // Each call puts the second control right after the first, so the chain has to be built from
    // front to back.
    for (size_t i = 1; i < m_fields.size(); ++i)
        setTabOrder(m_fields[i - 1].edit, m_fields[i].edit);
    setTabOrder(m_fields.back().edit, m_reverseDns);
    setTabOrder(m_reverseDns, m_skipFirstHop);
    setTabOrder(m_skipFirstHop, m_addressFamily);
    setTabOrder(m_addressFamily, m_probeKind);
    setTabOrder(m_probeKind, m_probePort);
    setTabOrder(m_probePort, m_linkTestLength);
    // Carries the end of the chain through the loop, so alert rows can be added to the table
    // without touching the calls around it.
    QWidget* last = m_linkTestLength;
    for (const AlertNumber& a : m_alertFields) {
        setTabOrder(last, a.edit);
        last = a.edit;
    }
    setTabOrder(last, m_alertNotify);
    setTabOrder(m_alertNotify, m_ok);
    setTabOrder(m_ok, m_cancel);
    m_fields.front().edit->setFocus();

    if (mainWindow) {
        // The client area starts below the menu bar.
        QPoint origin = mainWindow->mapToGlobal(QPoint(0, 0));
        // The main window's point (0, 0) lies at the top of its menu bar, so the bar's height is
        // added, but only while the bar is shown.
        if (auto* main = qobject_cast<QMainWindow*>(mainWindow); main && main->menuWidget() &&
                                                                 main->menuWidget()->isVisible())
            origin.ry() += main->menuWidget()->height();
        // The offsets are dialog units too: with a base of 6 by 13 they come to 48 and 26 pixels.
        move(origin + QPoint(units.x(kOffsetX), units.y(kOffsetY)));
    }
}

// The edit field for one alert number, or null when the table has no row for it. It still belongs
// to the dialog.
QLineEdit* OptionsDialog::alertField(AlertField field) const
{
    for (const AlertNumber& a : m_alertFields)
        if (a.field == field)
            return a.edit;
    return nullptr;
}

// Like alertField(), for the fields of kFields; the options shown as check boxes or lists give
// null.
QLineEdit* OptionsDialog::numberField(OptionId id) const
{
    for (const NumberField& f : m_fields)
        if (f.id == id)
            return f.edit;
    return nullptr;
}

// Reads and checks everything into locals first and writes the record only when all of it has
// passed. A refusal returns without calling QDialog::accept(), so the dialog stays open with the
// user's texts in place.
void OptionsDialog::accept()
{
    // Max hops is checked against the first hop that the dialog itself is about to store.
    const uint16_t firstHop = m_skipFirstHop->isChecked() ? 2 : 1;
    // Holds the checked numbers in the order of m_fields until they are stored.
    std::vector<uint16_t> values;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const ValueRange range = acceptedRange(m_fields[i].id, firstHop);
        const std::optional<uint32_t> v = parseNumberField(m_fields[i].edit->text());
        if (!v || *v < range.min || *v > range.max) {
            const FieldLayout& f = kFields[i];
            QString more;
            if (f.option == OptionId::MaxHops && range.min > 1)
                more = tr("  The first hop is skipped, so a trace starts at hop %1.").arg(range.min);
            else if (f.option == OptionId::PingBuff)
                more = tr("  No echo can carry more than %1 bytes.").arg(range.max);
            refuse(m_fields[i].edit, tr(f.label), range.min, range.max, more);
            return;  // nothing stored: the record never holds a mix of old and new settings
        }
        // The cast loses nothing as long as acceptedRange() gives no maximum above 65535; a wider
        // range would need a wider type here.
        values.push_back(static_cast<uint16_t>(*v));
    }
    AlertRules rules;
    for (const AlertNumber& a : m_alertFields) {
        const ValueRange range = acceptedRange(a.field);
        const std::optional<uint32_t> v = parseNumberField(a.edit->text());
        if (!v || *v < range.min || *v > range.max) {
            // The label's text carries its shortcut mark, so "&Slow answer (ms)" is named "Slow
            // answer (ms)" in the message. text() returns a copy, and the label itself keeps the
            // mark.
            refuse(a.edit, a.label->text().remove(QLatin1Char('&')), range.min, range.max);
            return;
        }
        setAlertValue(rules, a.field, *v);
    }
    ProbeKind probe;
    probe.protocol = static_cast<ProbeProtocol>(m_probeKind->currentData().toInt());
    // For ICMP a leftover port text is neither checked nor stored.
    if (probe.protocol != ProbeProtocol::Icmp) {
        const std::optional<uint32_t> port = parseNumberField(m_probePort->text());
        if (!port || *port < 1 || *port > 65535) {
            QMessageBox box(QMessageBox::Warning, windowTitle(),
                            tr("A UDP or TCP probe needs the port the game uses: a number from 1 to 65535."),
                            QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.exec();
            m_probePort->setFocus(Qt::OtherFocusReason);
            m_probePort->selectAll();
            return;
        }
        probe.port = static_cast<uint16_t>(*port);
    }
    Options& rec = m_options;
    // From here on nothing can be refused, so the record gets all the new settings together.
    for (size_t i = 0; i < m_fields.size(); ++i)
        rec.set(m_fields[i].id, values[i]);
    // The same first hop that the max hops value was checked against, so the stored pair fits
    // together.
    rec.set(OptionId::SkipFirst, firstHop);
    // Inverted, to match how the constructor reads the flag.
    rec.set(OptionId::MiscFlags, m_reverseDns->isChecked() ? 0 : 1);
    // Stores the item's data (0, 4 or 6), not its position in the list.
    rec.setAddressFamily(static_cast<uint16_t>(m_addressFamily->currentData().toInt()));
    rec.setProbeKind(probe);
    rec.setLinkTestSeconds(static_cast<uint16_t>(m_linkTestLength->currentData().toInt()));
    rec.setAlertRules(rules);
    rec.setAlertNotify(m_alertNotify->isChecked());
    // Comes last, so the record is complete by the time exec() returns to the caller.
    QDialog::accept();
}

// Tells the user the accepted range, then returns to the field with its text selected, so that
// typing replaces it. The caller still has to leave accept() itself.
void OptionsDialog::refuse(QLineEdit* edit, const QString& what, uint32_t min, uint32_t max, const QString& more)
{
    //: %1: the field's label, "Ping TTL"; %2 and %3: the smallest and the largest number
    QString message = tr("%1 takes a number from %2 to %3.").arg(what).arg(min).arg(max);
    // Added after the arg() calls, so nothing in it can be taken for a place marker. It brings its
    // own leading spaces and is already translated.
    message += more;
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    // Keeps the message box from reading any of the translated text as markup.
    box.setTextFormat(Qt::PlainText);
    // Blocks until the message is closed; only then does the focus go back to the field.
    box.exec();
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

// Returns once the dialog is closed. The result of exec() is not needed, as accept() has already
// stored the settings and Cancel leaves them as they were.
void runOptionsDialog(QWidget* mainWindow, Options& options)
{
    // On the stack although it has a parent: it is destroyed on return, which also removes it from
    // the main window's children.
    OptionsDialog dialog(mainWindow, options);
    dialog.exec();
}

}  // namespace tarvelin
