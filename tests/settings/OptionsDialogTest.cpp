// The Options dialog driven offscreen: what it shows, what OK stores or refuses, and that Cancel,
// Escape and the close box store nothing.
#include "settings/ui/OptionsDialog.h"

#include "shared/Options.h"
#include "support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

namespace tarvelin {
namespace {

// The tests fill an options record, open a real dialog over it, work the dialog's widgets, and
// leave by OK, Enter or a way that cancels; then they read the record back. The dialog takes its
// values when it is built, so a test sets up the record first and builds the dialog after. A
// refused value raises a modal box that blocks inside the click on OK, so the answer to that box
// is queued before the click. The larger tests run tables of cases, and after a refusal they
// expect the whole record unchanged, good fields included.
constexpr OptionId kNumberFields[] = {OptionId::MaxTimeout, OptionId::PingPause, OptionId::PingBuff,
                                      OptionId::TTL,        OptionId::PingRetries, OptionId::MaxHops};
// The number fields plus the two settings that the dialog shows as check boxes. Tests go through
// this list after closing a dialog, so a change to a setting that the case did not mention is
// caught too. The order does not matter here, as each entry is looked up by its id.
constexpr OptionId kProbeFields[] = {OptionId::MaxTimeout, OptionId::TTL,         OptionId::PingBuff,
                                     OptionId::PingPause,  OptionId::PingRetries, OptionId::MaxHops,
                                     OptionId::SkipFirst,  OptionId::MiscFlags};

// GoogleTest builds a new fixture for each test and each parameterised case, so every one starts
// from a default record. The record is a member and the dialogs are locals of the test bodies, so
// it outlives them.
class OptionsDialogTest : public ::testing::Test {
protected:
    // The record the dialogs show and store into (the main window's, in the program).
    Options m_options;
};

TEST_F(OptionsDialogTest, ShowsTheRecordInTabOrder)
{
    OptionsDialog dialog(nullptr, m_options);
    EXPECT_EQ(dialog.windowTitle(), "Ping/Traceroute Options");

    QStringList shown;
    // The expected texts below follow the order of kNumberFields: time-out 1500, pause 0, buffer
    // 0, TTL 64, retries 3, hops 20. Reordering that array breaks this comparison.
    for (OptionId id : kNumberFields)
        shown << dialog.numberField(id)->text();
    EXPECT_EQ(shown, (QStringList{"1500", "0", "0", "64", "3", "20"}));
    EXPECT_TRUE(dialog.reverseDnsBox()->isChecked());
    EXPECT_FALSE(dialog.skipFirstHopBox()->isChecked());
    EXPECT_EQ(dialog.reverseDnsBox()->text(), "Reverse DNS Lookups");
    EXPECT_EQ(dialog.skipFirstHopBox()->text(), "Skip first hop of Traceroute");
    EXPECT_TRUE(dialog.okButton()->isDefault());
    // The pause's field says that polling never floods a host, whatever it holds.
    EXPECT_EQ(dialog.numberField(OptionId::PingPause)->toolTip(),
              "The pause after each polled host. Whatever it says, polling sends no host more than ten echoes "
              "a second.");

    // The Tab key walks the controls in the order of their ids' table.
    std::vector<int> order;
    // The focus chain is a ring, so the walk starts at the first field and ends when it comes
    // round to it again. The test comes at the end of the loop because the start is also the stop.
    QWidget* w = dialog.numberField(OptionId::MaxTimeout);
    do {
        // Labels and other widgets that Tab passes over are in the chain as well and are left out.
        // A control without the controlId property would be listed as 0 and so fail the
        // comparison. The limit of 30 ends the walk if more controls than the 20 expected turn up
        // before the start is reached.
        if (w->focusPolicy() & Qt::TabFocus)
            order.push_back(w->property("controlId").toInt());
        w = w->nextInFocusChain();
    } while (w != dialog.numberField(OptionId::MaxTimeout) && order.size() < 30);
    EXPECT_EQ(order, (std::vector<int>{1012, 1003, 1007, 1004, 1005, 1006, 1010, 1011, 1013, 1014, 1015, 1016, 1017,
                                       1018, 1019, 1020, 1021, 1022, 1, 2}));
}

TEST_F(OptionsDialogTest, AddressFamilyShownAndStored)
{
    // The item's index is not the stored number: item 0 stores 0, item 1 stores 4 and item 2
    // stores 6. The last case sets 7, which matches no item; the dialog shows it as Automatic, and
    // picking item 1 then stores 4.
    struct Case {
        uint16_t stored;
        const char* shown;
        int choose;          // the item picked before OK
        uint16_t afterOk;
    } cases[] = {{0, "Automatic", 2, 6}, {6, "IPv6 only", 1, 4}, {4, "IPv4 only", 0, 0}, {7, "Automatic", 1, 4}};
    for (const Case& c : cases) {
        m_options.setAddressFamily(c.stored);
        OptionsDialog dialog(nullptr, m_options);
        EXPECT_EQ(dialog.addressFamilyBox()->currentText(), c.shown) << c.stored;
        dialog.addressFamilyBox()->setCurrentIndex(c.choose);
        dialog.okButton()->click();
        EXPECT_EQ(m_options.addressFamily(), c.afterOk) << c.stored;
    }
    m_options.setAddressFamily(0);
}

TEST_F(OptionsDialogTest, LaidOutInDialogUnitsBesideTheMainWindow)
{
    // The main window is shown before the dialog is built, because the dialog takes its place from
    // the window's position and from the height of the menu bar, which are settled once the window
    // is laid out.
    QMainWindow main;
    main.menuBar()->addMenu("&File");
    main.resize(600, 400);
    main.move(100, 80);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    OptionsDialog dialog(&main, m_options);
    const QFontMetrics fm(dialog.font());
    const int bw = dialog.units().width;
    const int bh = dialog.units().height;
    // The units may be larger than the font's own measures but not smaller, which is why the
    // geometry below is worked out from the dialog's units and not from the font.
    EXPECT_GE(bw, fm.averageCharWidth());
    EXPECT_GE(bh, fm.height());
    // A horizontal unit is a quarter of the base width, a vertical one an eighth of the base
    // height. With a base of 8 by 16, px(5, 140, 222, 58) gives x 10, y 280, width 444, height
    // 116. The multiplication comes first, because whole-number division would lose the fraction:
    // with a width of 7, 5 * 7 / 4 is 8, while 5 * (7 / 4) is 5.
    auto px = [&](int x, int y, int w, int h) { return QRect(x * bw / 4, y * bh / 8, w * bw / 4, h * bh / 8); };

    EXPECT_EQ(dialog.size(), QSize(232 * bw / 4, 202 * bh / 8));
    EXPECT_EQ(dialog.alertsGroup()->geometry(), px(5, 140, 222, 58));
    // A widget's geometry is relative to its parent, so this rectangle counts from the corner of
    // the group and not of the dialog.
    EXPECT_EQ(dialog.alertField(AlertField::SlowMs)->geometry(), px(86, 12, 28, 12)) << "in the group";
    EXPECT_EQ(dialog.linkTestLengthBox()->geometry(), px(175, 125, 50, 12));
    EXPECT_EQ(dialog.numberField(OptionId::MaxTimeout)->geometry(), px(95, 10, 40, 12));
    EXPECT_EQ(dialog.numberField(OptionId::MaxHops)->geometry(), px(85, 90, 20, 12));
    EXPECT_EQ(dialog.skipFirstHopBox()->geometry(), px(5, 122, 101, 10));

    // No control lies over another, and each holds its whole text (at any font the dialog's
    // units follow from): the dialog's own, and those in the Alerts group, which lie inside it
    // below its title.
    for (const QWidget* parent : {static_cast<const QWidget*>(&dialog), static_cast<const QWidget*>(dialog.alertsGroup())}) {
        // Only direct children share one coordinate system and can be compared with each other.
        // Deeper ones, such as the inner parts of a combo box, lie over their own parent by
        // design.
        const QList<QWidget*> controls = parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < controls.size(); ++i) {
            const QWidget* a = controls[i];
            // Line edits and combo boxes are not held to their size hints here; two of the number
            // fields are checked further down against the digits they must hold.
            if (qobject_cast<const QAbstractButton*>(a) || qobject_cast<const QLabel*>(a)) {
                EXPECT_GE(a->width(), a->sizeHint().width()) << a->property("text").toString().toStdString();
            }
            EXPECT_TRUE(parent->rect().contains(a->geometry())) << a->property("text").toString().toStdString();
            // Starting at i + 1 compares each pair once and keeps a control from being compared
            // with itself.
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(a->geometry().intersects(controls[j]->geometry()))
                    << a->property("text").toString().toStdString() << " / "
                    << controls[j]->property("text").toString().toStdString();
        }
    }
    const QGroupBox* group = dialog.alertsGroup();
    // The title is drawn by the group box itself and is no child widget, so the overlap check
    // above cannot see a control that lies on it.
    const int titleBottom = QFontMetrics(group->font()).height();
    for (const QWidget* control : group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        EXPECT_GE(control->y(), titleBottom) << control->property("text").toString().toStdString();
    EXPECT_EQ(dialog.cancelButton()->geometry(), px(175, 22, 50, 14));

    auto* label = qobject_cast<QLabel*>(
        [&]() -> QWidget* {
            // The label is found through its buddy, the field that its shortcut would focus, so
            // the lookup also proves that the two are tied together. Without such a label the
            // result is null and the assertion below ends the test.
            for (QLabel* l : dialog.findChildren<QLabel*>())
                if (l->buddy() == dialog.numberField(OptionId::PingBuff))
                    return l;
            return nullptr;
        }());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Ping buffer (in bytes)");
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    EXPECT_EQ(label->geometry(), px(5, 45, 72, 12));

    // No text is clipped, whatever the font.
    for (QLabel* l : dialog.findChildren<QLabel*>())
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    for (QCheckBox* box : {dialog.reverseDnsBox(), dialog.skipFirstHopBox()})
        EXPECT_GE(box->width(), box->sizeHint().width()) << box->text().toStdString();
    // The widths are measured with the field's own font: four digits for the TTL, one more than
    // its largest value of 255 needs, and five for the pause, which goes up to 65535.
    EXPECT_GE(dialog.numberField(OptionId::TTL)->width(),
              dialog.numberField(OptionId::TTL)->fontMetrics().horizontalAdvance("9999"));
    EXPECT_GE(dialog.numberField(OptionId::PingPause)->width(),
              dialog.numberField(OptionId::PingPause)->fontMetrics().horizontalAdvance("65535"));

    // The client area starts below the menu bar, so its height is added before mapping to the
    // screen. With base units of 8 by 16 the dialog then stands 64 pixels to the right of that
    // point and 32 below it.
    const QPoint client = main.mapToGlobal(QPoint(0, main.menuBar()->height()));
    EXPECT_EQ(dialog.pos(), client + QPoint(32 * bw / 4, 16 * bh / 8));
}

// The Link Test's length: shown from the record, stored on OK.
TEST_F(OptionsDialogTest, LinkTestLengthShownAndStored)
{
    m_options.setLinkTestSeconds(120);
    OptionsDialog dialog(nullptr, m_options);
    QComboBox* length = dialog.linkTestLengthBox();
    QStringList items;
    for (int i = 0; i < length->count(); ++i)
        items << length->itemText(i);
    EXPECT_EQ(items, (QStringList{"Quick", "30 s", "2 min", "5 min"}));
    EXPECT_EQ(length->currentText(), "2 min");
    // Item 3 is "5 min", so 300 seconds are expected. The record started at 120, so an unchanged
    // record would fail.
    length->setCurrentIndex(3);
    // Calling accept() directly shows that the storing happens there and not only in a handler of
    // the OK button's click.
    dialog.accept();
    EXPECT_EQ(m_options.linkTestSeconds(), 300);
}

// Presses OK and answers the box it may raise; gives the box's text, or nothing when no box came.
std::optional<QString> pressOk(OptionsDialog& dialog)
{
    // The queued function below writes to this local by reference, so it has to run before pressOk
    // returns. The processEvents call after the click sees to that when no box came.
    std::optional<QString> boxText;
    // Runs inside the box's own modal loop, or right after the click when there is no box.
    QTimer::singleShot(0, [&] {
        // With a box open, this is the box. Without one the cast gives null and the function does
        // nothing, so the result stays empty and the caller can tell the two outcomes apart.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->windowTitle(), "Ping/Traceroute Options");
            // The text is copied before the button is clicked, since the box may be gone once its
            // loop has ended.
            boxText = box->text();
            // This click ends the box's modal loop. Without it the mouse click below would not
            // return and the test would hang.
            box->button(QMessageBox::Ok)->click();
        }
    });
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    QApplication::processEvents();
    return boxText;
}

// What the probes send: shown from the record, the port only for UDP and TCP, stored on OK; a
// missing or out-of-range port is refused in a box and nothing is stored.
TEST_F(OptionsDialogTest, ProbeKindShownAndStored)
{
    // A default ProbeKind is an ICMP echo without a port. Each case sets the record afresh, so
    // none depends on the one before it. In the refused cases afterOk is not read, since the
    // stored kind must come back unchanged.
    struct Case {
        ProbeKind stored;
        int choose;         // item picked before OK: ICMP echo, UDP port, TCP port
        const char* port;   // typed before OK
        bool refused;
        ProbeKind afterOk;
    } cases[] = {
        {{}, 1, "27015", false, {ProbeProtocol::Udp, 27015}},
        {{ProbeProtocol::Udp, 27015}, 2, "443", false, {ProbeProtocol::Tcp, 443}},
        {{ProbeProtocol::Tcp, 443}, 0, "", false, {}},
        {{}, 2, "", true, {}},
        {{}, 1, "65536", true, {}},
        {{}, 1, "0", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        m_options.setProbeKind(c.stored);
        OptionsDialog dialog(nullptr, m_options);
        // The item's data carries the protocol's number, so the check does not depend on the texts
        // or the order of the items.
        EXPECT_EQ(dialog.probeKindBox()->currentData().toInt(), int(c.stored.protocol));
        EXPECT_EQ(dialog.probePortField()->isEnabled(), c.stored.protocol != ProbeProtocol::Icmp);
        dialog.probeKindBox()->setCurrentIndex(c.choose);
        // The port field must follow the choice at once, before OK: picking item 0 disables it,
        // items 1 and 2 enable it, whatever the record held when the dialog opened.
        EXPECT_EQ(dialog.probePortField()->isEnabled(), c.choose != 0);
        dialog.probePortField()->setText(QString::fromLatin1(c.port));
        const std::optional<QString> box = pressOk(dialog);
        EXPECT_EQ(box.has_value(), c.refused);
        if (c.refused) {
            // focusWidget() gives the child that has the focus or would get it once the window is
            // active, so this works although the dialog is not shown.
            EXPECT_EQ(dialog.focusWidget(), dialog.probePortField());
        }
        EXPECT_EQ(m_options.probeKind(), c.refused ? c.stored : c.afterOk);
    }
    m_options.setProbeKind({});
}

struct OkCase {
    // The name becomes part of the test's name in GoogleTest, so it may hold only letters, digits
    // and underscores and must be unique within the suite.
    const char* name;
    std::vector<std::pair<OptionId, uint16_t>> before;  // record before opening, over the defaults
    std::vector<std::pair<OptionId, const char*>> typed;  // field texts set before OK
    // Three states: true and false set the box, while an empty optional leaves it as the dialog
    // showed it. An empty pair of braces in the table therefore means "not touched" and not
    // "unchecked".
    std::optional<bool> reverseDns;                       // box state set before OK
    std::optional<bool> skipFirstHop;
    std::vector<std::pair<OptionId, uint16_t>> after;     // probe fields that differ from the defaults
    // The member initialisers let the accepted cases end after the list of expected values. A case
    // that sets this field expects the record to equal its "before" list, and its "after" list is
    // not read.
    std::optional<OptionId> refused = std::nullopt;  // the field a box names; then nothing is stored
    const char* boxSays = "";         // besides the field's label
};

// Both bases are needed: the first brings the record, the second GetParam(). The fixture is new
// for each case, so "before" is laid over plain defaults.
class OptionsDialogOk : public OptionsDialogTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(OptionsDialogOk, StoresTheFieldsOrRefusesOne)
{
    const OkCase& c = GetParam();
    // This has to come before the dialog is built, or the dialog would show the defaults and the
    // cases with values from a hand-edited file would test nothing.
    for (const auto& [id, v] : c.before)
        m_options.set(id, v);
    OptionsDialog dialog(nullptr, m_options);
    // The dialog is shown because a refusal is also checked by whether it stays visible.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (const auto& [id, text] : c.typed)
        dialog.numberField(id)->setText(QString::fromLatin1(text));
    if (c.reverseDns)
        dialog.reverseDnsBox()->setChecked(*c.reverseDns);
    if (c.skipFirstHop)
        dialog.skipFirstHopBox()->setChecked(*c.skipFirstHop);

    const std::optional<QString> box = pressOk(dialog);
    std::vector<std::pair<OptionId, uint16_t>> want = c.after;
    if (c.refused) {
        // An assertion and not an expectation, because the text of the box is read through the
        // optional below.
        ASSERT_TRUE(box.has_value()) << "a refused value is told in a box";
        QLabel* label = nullptr;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->buddy() == dialog.numberField(*c.refused))
                label = l;
        ASSERT_NE(label, nullptr);
        // The message must open with the label's own text, so that the user can match it to the
        // field on the screen. Taking the text from the dialog keeps the table free of a copy of
        // it.
        EXPECT_TRUE(box->startsWith(label->text())) << box->toStdString();
        EXPECT_TRUE(box->contains(QString::fromLatin1(c.boxSays))) << box->toStdString();
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open for the value to be mended";
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.focusWidget(), dialog.numberField(*c.refused));
        // The whole value must be selected, so that the next key typed replaces it.
        EXPECT_EQ(dialog.numberField(*c.refused)->selectedText(), dialog.numberField(*c.refused)->text());
        want = c.before;  // nothing stored, not even the fields that were fine
    } else {
        EXPECT_FALSE(box.has_value()) << box.value_or(QString()).toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }

    // Each setting is expected at its default unless "want" lists it. For skip_first_hop that is
    // SkipFirst at 2 and the other seven at their defaults, so a side effect on another setting
    // fails the case.
    for (OptionId id : kProbeFields) {
        uint16_t expected = Options::defaultValue(id);
        for (const auto& [changed, v] : want)
            if (changed == id)
                expected = v;
        EXPECT_EQ(m_options.get(id), expected) << optionKey(id);
    }
}

// The check boxes do not keep the exact number they were given. SkipFirst 0 shows as checked and
// is stored as 2, and 7 with the box cleared becomes 1. MiscFlags 6 with its box left clear
// becomes 1. The buffer ends at 65507 because an IPv4 packet of 65535 bytes also holds a 20-byte
// IP header and an 8-byte ICMP header. 99999 cut to 16 bits would be 34463, which is in range, so
// the check must come before the value is narrowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsDialogOk,
    ::testing::Values(
        OkCase{"unchanged_defaults", {}, {}, {}, {}, {}},
        OkCase{"new_values", {}, {{OptionId::MaxTimeout, "900"}, {OptionId::PingPause, "250"}, {OptionId::PingBuff, "56"}},
               {}, {}, {{OptionId::MaxTimeout, 900}, {OptionId::PingPause, 250}, {OptionId::PingBuff, 56}}},
        // The edges of what each setting can mean are taken as they are.
        OkCase{"lowest_values",
               {},
               {{OptionId::MaxTimeout, "1"},
                {OptionId::PingPause, "0"},
                {OptionId::PingBuff, "0"},
                {OptionId::TTL, "1"},
                {OptionId::PingRetries, "1"},
                {OptionId::MaxHops, "1"}},
               {},
               {},
               {{OptionId::MaxTimeout, 1}, {OptionId::TTL, 1}, {OptionId::PingRetries, 1}, {OptionId::MaxHops, 1}}},
        OkCase{"highest_values",
               {},
               {{OptionId::MaxTimeout, "65535"},
                {OptionId::PingPause, "65535"},
                {OptionId::PingBuff, "65507"},
                {OptionId::TTL, "255"},
                {OptionId::PingRetries, "65535"},
                {OptionId::MaxHops, "255"}},
               {},
               {},
               {{OptionId::MaxTimeout, 65535},
                {OptionId::PingPause, 65535},
                {OptionId::PingBuff, 65507},
                {OptionId::TTL, 255},
                {OptionId::PingRetries, 65535},
                {OptionId::MaxHops, 255}}},
        OkCase{"max_hops_2_with_the_first_hop_skipped", {}, {{OptionId::MaxHops, "2"}}, {}, true,
               {{OptionId::MaxHops, 2}, {OptionId::SkipFirst, 2}}},
        OkCase{"blanks_around_a_number", {}, {{OptionId::TTL, " 32 "}}, {}, {}, {{OptionId::TTL, 32}}},
        // Values no setting can mean: refused, and the dialog never stores another value instead.
        OkCase{"time_out_0", {}, {{OptionId::MaxTimeout, "0"}}, {}, {}, {}, OptionId::MaxTimeout, "from 1 to 65535"},
        OkCase{"time_out_beyond_32_bits", {}, {{OptionId::MaxTimeout, "9999999999"}}, {}, {}, {}, OptionId::MaxTimeout},
        OkCase{"time_out_beyond_16_bits", {}, {{OptionId::MaxTimeout, "65536"}}, {}, {}, {}, OptionId::MaxTimeout},
        OkCase{"empty_time_out", {}, {{OptionId::MaxTimeout, ""}}, {}, {}, {}, OptionId::MaxTimeout},
        OkCase{"empty_delay", {}, {{OptionId::PingPause, ""}}, {}, {}, {}, OptionId::PingPause, "from 0 to 65535"},
        OkCase{"delay_beyond_16_bits", {}, {{OptionId::PingPause, "70000"}}, {}, {}, {}, OptionId::PingPause},
        OkCase{"buffer_that_would_wrap_to_34463", {}, {{OptionId::PingBuff, "99999"}}, {}, {}, {}, OptionId::PingBuff,
               "No echo can carry more than 65507 bytes"},
        OkCase{"buffer_one_above_an_echo", {}, {{OptionId::PingBuff, "65508"}}, {}, {}, {}, OptionId::PingBuff},
        OkCase{"ttl_0", {}, {{OptionId::TTL, "0"}}, {}, {}, {}, OptionId::TTL, "from 1 to 255"},
        OkCase{"ttl_256", {}, {{OptionId::TTL, "256"}}, {}, {}, {}, OptionId::TTL},
        OkCase{"ttl_999", {}, {{OptionId::TTL, "999"}}, {}, {}, {}, OptionId::TTL},
        OkCase{"retries_0", {}, {{OptionId::PingRetries, "000"}}, {}, {}, {}, OptionId::PingRetries, "from 1 to 65535"},
        OkCase{"empty_max_hops", {}, {{OptionId::MaxHops, ""}}, {}, {}, {}, OptionId::MaxHops, "from 1 to 255"},
        OkCase{"max_hops_0", {}, {{OptionId::MaxHops, "0"}}, {}, {}, {}, OptionId::MaxHops},
        OkCase{"max_hops_256", {}, {{OptionId::MaxHops, "256"}}, {}, {}, {}, OptionId::MaxHops},
        OkCase{"max_hops_below_the_skipped_first_hop", {}, {{OptionId::MaxHops, "1"}}, {}, true, {}, OptionId::MaxHops,
               "from 2 to 255.  The first hop is skipped, so a trace starts at hop 2."},
        // Only the first bad field in tab order is named; a good field beside it is not stored.
        OkCase{"first_bad_field_in_tab_order",
               {{OptionId::PingPause, 7}},
               {{OptionId::MaxHops, "0"}, {OptionId::TTL, "300"}, {OptionId::PingPause, "5"}},
               {},
               {},
               {{OptionId::PingPause, 7}},
               OptionId::TTL},
        // A value from a hand-edited settings file that the dialog cannot take is shown and refused.
        OkCase{"ttl_from_the_file_beyond_a_byte", {{OptionId::TTL, 999}}, {}, {}, {}, {{OptionId::TTL, 999}},
               OptionId::TTL},
        OkCase{"reverse_lookups_off", {}, {}, false, {}, {{OptionId::MiscFlags, 1}}},
        OkCase{"reverse_lookups_on_again_clears_every_bit", {{OptionId::MiscFlags, 5}}, {}, true, {}, {}},
        OkCase{"other_misc_bits_dropped_while_off", {{OptionId::MiscFlags, 6}}, {}, {}, {}, {{OptionId::MiscFlags, 1}}},
        OkCase{"skip_first_hop", {}, {}, {}, true, {{OptionId::SkipFirst, 2}}},
        OkCase{"skip_first_of_0_from_the_file_stored_as_2", {{OptionId::SkipFirst, 0}}, {}, {}, {},
               {{OptionId::SkipFirst, 2}}},
        OkCase{"skip_unchecked_stores_1", {{OptionId::SkipFirst, 7}}, {}, {}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The user mends the refused field and presses OK again: now everything is stored.
TEST_F(OptionsDialogTest, MendedAfterARefusalStoresEveryField)
{
    OptionsDialog dialog(nullptr, m_options);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.numberField(OptionId::PingPause)->setText("40");
    dialog.numberField(OptionId::MaxHops)->setText("99999");
    ASSERT_TRUE(pressOk(dialog).has_value());
    // The pause of 40 was good, but it comes to nothing while the hops are refused: all fields are
    // checked before the first one is stored.
    EXPECT_EQ(m_options.pingPause(), 0);
    EXPECT_EQ(m_options.maxHops(), 20);

    // The keys go to whichever field the refusal left in focus, so this relies on both the focus
    // and the selection. If the text were not selected, the digits would join the old 99999 and
    // not replace it.
    QTest::keyClicks(dialog.focusWidget(), "30");  // typed over the selected text
    EXPECT_EQ(dialog.numberField(OptionId::MaxHops)->text(), "30");
    EXPECT_FALSE(pressOk(dialog).has_value());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_options.pingPause(), 40);
    EXPECT_EQ(m_options.maxHops(), 30);
}

TEST_F(OptionsDialogTest, SkipFirstOtherThanOneShowsChecked)
{
    // Only 1 means that no hop is skipped. 0 and 9 are values the dialog does not write itself,
    // yet they must show as checked like 2.
    for (uint16_t skip : {0, 2, 9}) {
        m_options.set(OptionId::SkipFirst, skip);
        // The value 2 leaves the lowest bit clear, so a dialog that looked at that bit alone would
        // wrongly show the box as checked.
        m_options.set(OptionId::MiscFlags, 2);
        OptionsDialog dialog(nullptr, m_options);
        EXPECT_TRUE(dialog.skipFirstHopBox()->isChecked()) << skip;
        EXPECT_FALSE(dialog.reverseDnsBox()->isChecked()) << "any MiscFlags bit unchecks it";
    }
}

TEST_F(OptionsDialogTest, FieldsTakeDigitsOnly)
{
    OptionsDialog dialog(nullptr, m_options);
    QLineEdit* ttl = dialog.numberField(OptionId::TTL);
    ttl->clear();
    // Real key presses pass through the field's input check one at a time: the letter, signs,
    // blank and full stop are dropped and 1, 2 and 3 stay. setText goes round that check, which is
    // how other tests put in " 32 ".
    QTest::keyClicks(ttl, "1a-2 +3.");
    EXPECT_EQ(ttl->text(), "123");
    EXPECT_EQ(parseNumberField(" 42 "), 42u);
    EXPECT_EQ(parseNumberField("4x"), std::nullopt);
    EXPECT_EQ(parseNumberField(""), std::nullopt);
    // The number does not fit into 64 bits, so it is held at the largest 32-bit value. That still
    // counts as a number, so the range check turns it down as too large and it is not mistaken for
    // a field without one.
    EXPECT_EQ(parseNumberField("99999999999999999999"), UINT32_MAX) << "too large for any setting";
}

TEST_F(OptionsDialogTest, EnterInAFieldIsOk)
{
    OptionsDialog dialog(nullptr, m_options);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* ttl = dialog.numberField(OptionId::TTL);
    ttl->setText("33");
    // A line edit passes Return on to its dialog, which presses the default button. No box is
    // expected for 33, so none is prepared for; if one came, this call would block.
    QTest::keyClick(ttl, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_options.ttl(), 33);
}

// Every way out but OK leaves the record as it was.
TEST_F(OptionsDialogTest, CancelEscapeAndCloseStoreNothing)
{
    // OK would change or refuse both of these zeros: it stores a SkipFirst of 0 as 2 and turns
    // down a TTL of 0. Leaving in another way must do neither, so they have to come back as 0.
    m_options.set(OptionId::SkipFirst, 0);
    m_options.set(OptionId::TTL, 0);
    const auto ways = {"cancel", "escape", "close"};
    for (const std::string way : ways) {
        OptionsDialog dialog(nullptr, m_options);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // 7 is within the range of every number field and differs from each value the record
        // holds, so if anything were stored by mistake it would not be refused and would show in
        // the comparison.
        for (OptionId id : kNumberFields)
            dialog.numberField(id)->setText("7");
        dialog.reverseDnsBox()->setChecked(false);
        dialog.skipFirstHopBox()->setChecked(false);
        if (way == "cancel")
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        else if (way == "escape")
            QTest::keyClick(dialog.numberField(OptionId::MaxHops), Qt::Key_Escape);
        else
            dialog.close();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << way;
        // A dialog's result is Rejected from the start, so the check above would pass even if
        // nothing had happened. That the dialog is gone shows that the way out worked.
        EXPECT_FALSE(dialog.isVisible()) << way;
        for (OptionId id : kProbeFields) {
            const uint16_t want = id == OptionId::SkipFirst || id == OptionId::TTL ? 0 : Options::defaultValue(id);
            EXPECT_EQ(m_options.get(id), want) << way << " " << optionKey(id);
        }
    }
}

// The screenshot of the documentation: the dialog with the box that refuses a TTL of 999. A tool
// rather than a test, run by hand:
//   TARVELIN_SCREENSHOT_DIR=docs/screenshots settings_options_dialog_test
//       --gtest_also_run_disabled_tests --gtest_filter='*Screenshot'
TEST_F(OptionsDialogTest, DISABLED_Screenshot)
{
    const char* folder = std::getenv("TARVELIN_SCREENSHOT_DIR");
    // getenv gives null when the variable is not set; the test then skips itself before a dialog
    // is built.
    if (folder == nullptr)
        GTEST_SKIP() << "set TARVELIN_SCREENSHOT_DIR to write the screenshot";
    OptionsDialog dialog(nullptr, m_options);
    dialog.move(40, 40);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.numberField(OptionId::TTL)->setText("999");

    bool saved = false;
    // Queued before the click on OK, so that it runs inside the box's modal loop, while both
    // windows exist and can be grabbed. A failed assertion in here leaves only this function;
    // "saved" then stays false and the last check fails as well.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Lets the box finish its layout and painting before its picture is taken.
        QApplication::processEvents();
        // The offscreen platform draws no window frames: each window gets a plain title bar, and
        // the box stands below the dialog so that the refused field stays in view.
        const int bar = QFontMetrics(dialog.font()).height() + 8;
        const QPixmap dialogPicture = dialog.grab();
        const QPixmap boxPicture = box->grab();
        const QPoint dialogAt(10, 10 + bar);
        // The box is set in by a quarter of the dialog's width and stands 10 pixels below it, with
        // room for its own title bar. With a dialog of 464 by 404 and a bar of 24, dialogAt is
        // (10, 34) and boxAt is (126, 472).
        const QPoint boxAt(10 + dialogPicture.width() / 4, dialogAt.y() + dialogPicture.height() + 10 + bar);
        // The width is that of the dialog or the box's right edge, whichever reaches further, plus
        // 10 pixels on each side. In the same example a box of 300 by 120 gives max(464, 416) + 20
        // = 484 wide and 472 + 120 + 10 = 602 high.
        QPixmap picture(std::max(dialogPicture.width(), boxAt.x() - 10 + boxPicture.width()) + 20,
                        boxAt.y() + boxPicture.height() + 10);
        picture.fill(QColor(0x3a, 0x5a, 0x7a));
        QPainter painter(&picture);
        // The point given is the corner of the window's content; the title bar is drawn above it,
        // which is why both positions leave room for the bar.
        auto window = [&](const QPoint& at, const QPixmap& content, const QString& title) {
            const QRect titleBar(at.x(), at.y() - bar, content.width(), bar);
            painter.fillRect(titleBar, QColor(0x2b, 0x2b, 0x2b));
            painter.setPen(Qt::white);
            painter.drawText(titleBar.adjusted(8, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title);
            painter.drawPixmap(at, content);
            painter.setPen(QColor(0x20, 0x20, 0x20));
            // A one-pixel outline covers one pixel more than the rectangle's size each way, so
            // moving the top left corner out by one puts the frame just outside the content on all
            // four sides.
            painter.drawRect(QRect(titleBar.topLeft(), QSize(content.width(), content.height() + bar)).adjusted(-1, -1, 0, 0));
        };
        window(dialogAt, dialogPicture, dialog.windowTitle());
        window(boxAt, boxPicture, box->windowTitle());
        // The painter must let go of the picture before it is saved.
        painter.end();
        saved = picture.save(QDir(QString::fromLocal8Bit(folder)).filePath("options-refused.png"));
        // Ends the box's loop, so that the click on OK below returns and the result can be
        // checked.
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_TRUE(saved);
}

}  // namespace
}  // namespace tarvelin

namespace tarvelin {
namespace {

// The Alerts group: the record's rules shown, stored on OK; a value out of its range refused in a
// box that names the field, and then nothing stored.
TEST_F(OptionsDialogTest, AlertsShownStoredAndRefused)
{
    {
        // The braces end this dialog's life before the cases change the record that it was built
        // on.
        OptionsDialog dialog(nullptr, m_options);
        QStringList shown;
        for (AlertField field : kAlertFields)
            shown << dialog.alertField(field)->text();
        EXPECT_EQ(shown, (QStringList{"200", "3", "5", "5", "100"}));
        EXPECT_TRUE(dialog.alertNotifyBox()->isChecked());
        EXPECT_EQ(dialog.alertsGroup()->title(), "Alerts");
        // The ampersand is part of the text: Qt underlines the letter after it and makes it the
        // shortcut.
        EXPECT_EQ(dialog.alertNotifyBox()->text(), "Desktop &notifications");
    }
    struct Case {
        const char* what;
        // In the cases that are refused, the first entry is the bad field, since the focus is
        // later compared with it. A new refusal with several fields has to keep that order.
        std::vector<std::pair<AlertField, const char*>> typed;
        bool notify;
        std::optional<AlertRules> stored;  // none: refused, the record as it was
        const char* boxSays = "";
    };
    // The numbers in AlertRules stand in the order slow answer, bad probes, good probes, loss,
    // window. The first two cases take both ends of each range, and the refused numbers lie just
    // past an end, such as 60001 after 60000 and 9 before 10.
    const Case cases[] = {
        {"the lowest values", {{AlertField::SlowMs, "0"}, {AlertField::BadInARow, "1"}, {AlertField::GoodInARow, "1"},
                               {AlertField::LossPercent, "0"}, {AlertField::LossWindow, "10"}},
         false, AlertRules{0, 1, 1, 0, 10}},
        {"the highest values", {{AlertField::SlowMs, "60000"}, {AlertField::BadInARow, "100"},
                                {AlertField::GoodInARow, "100"}, {AlertField::LossPercent, "100"},
                                {AlertField::LossWindow, "3600"}},
         true, AlertRules{60000, 100, 100, 100, 3600}},
        {"a slow answer beyond a minute", {{AlertField::SlowMs, "60001"}}, true, std::nullopt,
         "Slow answer (ms) takes a number from 0 to 60000."},
        {"no bad probe", {{AlertField::BadInARow, "0"}}, true, std::nullopt, "Bad probes to alert takes a number from 1 to 100."},
        {"an empty field", {{AlertField::GoodInARow, ""}}, true, std::nullopt, "Good probes to clear"},
        {"more than all", {{AlertField::LossPercent, "101"}}, true, std::nullopt, "Loss alert (%) takes a number from 0 to 100."},
        {"too few probes to judge", {{AlertField::LossWindow, "9"}}, true, std::nullopt,
         "Of the last probes takes a number from 10 to 3600."},
    };
    for (const Case& c : cases) {
        // These rules differ from the defaults and from the rules of both accepted cases, so a
        // refusal that fell back to defaults or an OK that stored nothing would be noticed.
        const AlertRules before{150, 2, 4, 10, 50};
        m_options.setAlertRules(before);
        m_options.setAlertNotify(true);
        OptionsDialog dialog(nullptr, m_options);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (const auto& [field, text] : c.typed)
            dialog.alertField(field)->setText(QString::fromLatin1(text));
        dialog.alertNotifyBox()->setChecked(c.notify);
        const std::optional<QString> box = pressOk(dialog);
        // A box must come exactly when the case has no rules to store; one on a good case fails
        // just as a missing one on a bad case does.
        EXPECT_EQ(box.has_value(), !c.stored) << c.what;
        if (box) {
            EXPECT_TRUE(box->startsWith(QString::fromLatin1(c.boxSays))) << c.what << ": " << box->toStdString();
            EXPECT_EQ(dialog.focusWidget(), dialog.alertField(c.typed.front().first)) << c.what;
        }
        EXPECT_EQ(m_options.alertRules(), c.stored.value_or(before)) << c.what;
        // The notification box is stored together with the rules: the case of the lowest values
        // must turn it from true to false.
        EXPECT_EQ(m_options.alertNotify(), c.stored ? c.notify : true) << c.what;
    }
    m_options.setAlertRules({});
    m_options.setAlertNotify(true);
}

}  // namespace
}  // namespace tarvelin
