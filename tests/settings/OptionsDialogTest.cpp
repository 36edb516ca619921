// The Options dialog driven offscreen: what it shows, what OK stores, and that Cancel, Escape and
// the close box store nothing.
#include "settings/ui/OptionsDialog.h"

#include "app/Options.h"
#include "support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <optional>

namespace tarvelin {
namespace {

constexpr OptionId kNumberFields[] = {OptionId::MaxTimeout, OptionId::PingPause, OptionId::PingBuff,
                                      OptionId::TTL,        OptionId::PingRetries, OptionId::MaxHops};
constexpr OptionId kProbeFields[] = {OptionId::MaxTimeout, OptionId::TTL,         OptionId::PingBuff,
                                     OptionId::PingPause,  OptionId::PingRetries, OptionId::MaxHops,
                                     OptionId::SkipFirst,  OptionId::MiscFlags};

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override { options().resetToDefaults(); }
    void TearDown() override { options().resetToDefaults(); }
};

TEST_F(OptionsDialogTest, ShowsTheRecordInTabOrder)
{
    OptionsDialog dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Ping/Traceroute Options");

    QStringList shown;
    for (OptionId id : kNumberFields)
        shown << dialog.numberField(id)->text();
    EXPECT_EQ(shown, (QStringList{"1500", "0", "0", "64", "3", "20"}));
    EXPECT_TRUE(dialog.reverseDnsBox()->isChecked());
    EXPECT_FALSE(dialog.skipFirstHopBox()->isChecked());
    EXPECT_EQ(dialog.reverseDnsBox()->text(), "Reverse DNS Lookups");
    EXPECT_EQ(dialog.skipFirstHopBox()->text(), "Skip first hop of Traceroute");
    EXPECT_TRUE(dialog.okButton()->isDefault());

    // The Tab key walks the controls in the order of their ids' table.
    std::vector<int> order;
    QWidget* w = dialog.numberField(OptionId::MaxTimeout);
    do {
        if (w->focusPolicy() & Qt::TabFocus)
            order.push_back(w->property("controlId").toInt());
        w = w->nextInFocusChain();
    } while (w != dialog.numberField(OptionId::MaxTimeout) && order.size() < 20);
    EXPECT_EQ(order, (std::vector<int>{1012, 1003, 1007, 1004, 1005, 1006, 1010, 1011, 1, 2}));
}

TEST_F(OptionsDialogTest, LaidOutInDialogUnitsBesideTheMainWindow)
{
    QMainWindow main;
    main.menuBar()->addMenu("&File");
    main.resize(600, 400);
    main.move(100, 80);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    OptionsDialog dialog(&main);
    const QFontMetrics fm(dialog.font());
    const int bw = dialog.units().width;
    const int bh = dialog.units().height;
    EXPECT_GE(bw, fm.averageCharWidth());
    EXPECT_GE(bh, fm.height());
    auto px = [&](int x, int y, int w, int h) { return QRect(x * bw / 4, y * bh / 8, w * bw / 4, h * bh / 8); };

    EXPECT_EQ(dialog.size(), QSize(232 * bw / 4, 106 * bh / 8));
    EXPECT_EQ(dialog.numberField(OptionId::MaxTimeout)->geometry(), px(95, 10, 40, 12));
    EXPECT_EQ(dialog.numberField(OptionId::MaxHops)->geometry(), px(85, 90, 20, 12));
    EXPECT_EQ(dialog.skipFirstHopBox()->geometry(), px(115, 94, 101, 10));
    EXPECT_EQ(dialog.cancelButton()->geometry(), px(175, 22, 50, 14));

    auto* label = qobject_cast<QLabel*>(
        [&]() -> QWidget* {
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
    EXPECT_GE(dialog.numberField(OptionId::TTL)->width(),
              dialog.numberField(OptionId::TTL)->fontMetrics().horizontalAdvance("9999"));
    EXPECT_GE(dialog.numberField(OptionId::PingPause)->width(),
              dialog.numberField(OptionId::PingPause)->fontMetrics().horizontalAdvance("65535"));

    const QPoint client = main.mapToGlobal(QPoint(0, main.menuBar()->height()));
    EXPECT_EQ(dialog.pos(), client + QPoint(32 * bw / 4, 16 * bh / 8));
}

struct OkCase {
    const char* name;
    std::vector<std::pair<OptionId, uint16_t>> before;  // record before opening, over the defaults
    std::vector<std::pair<OptionId, const char*>> typed;  // field texts set before OK
    std::optional<bool> reverseDns;                       // box state set before OK
    std::optional<bool> skipFirstHop;
    std::vector<std::pair<OptionId, uint16_t>> after;     // probe fields that differ from the defaults
};

class OptionsDialogOk : public OptionsDialogTest, public ::testing::WithParamInterface<OkCase> {};

TEST_P(OptionsDialogOk, StoresTheFields)
{
    const OkCase& c = GetParam();
    for (const auto& [id, v] : c.before)
        options().set(id, v);
    OptionsDialog dialog(nullptr);
    for (const auto& [id, text] : c.typed)
        dialog.numberField(id)->setText(QString::fromLatin1(text));
    if (c.reverseDns)
        dialog.reverseDnsBox()->setChecked(*c.reverseDns);
    if (c.skipFirstHop)
        dialog.skipFirstHopBox()->setChecked(*c.skipFirstHop);

    QTest::mouseClick(dialog.okButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    for (OptionId id : kProbeFields) {
        uint16_t want = Options::defaultValue(id);
        for (const auto& [changed, v] : c.after)
            if (changed == id)
                want = v;
        EXPECT_EQ(options().get(id), want) << optionKey(id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionsDialogOk,
    ::testing::Values(
        OkCase{"unchanged_defaults", {}, {}, {}, {}, {}},
        OkCase{"emptied_fields",
               {},
               {{OptionId::MaxTimeout, ""},
                {OptionId::PingPause, ""},
                {OptionId::PingBuff, ""},
                {OptionId::TTL, ""},
                {OptionId::PingRetries, ""},
                {OptionId::MaxHops, ""}},
               {},
               {},
               {{OptionId::MaxTimeout, 0},
                {OptionId::PingPause, 0},
                {OptionId::PingBuff, 0},
                {OptionId::TTL, 1},
                {OptionId::PingRetries, 1},
                {OptionId::MaxHops, 1}}},
        OkCase{"zeros_raised_where_a_probe_needs_one",
               {},
               {{OptionId::TTL, "0"}, {OptionId::PingRetries, "000"}, {OptionId::MaxHops, "65536"}},
               {},
               {},
               {{OptionId::TTL, 1}, {OptionId::PingRetries, 1}, {OptionId::MaxHops, 1}}},
        OkCase{"large_numbers_keep_their_low_16_bits",
               {},
               {{OptionId::MaxTimeout, "70000"}, {OptionId::PingBuff, "4294967295"}, {OptionId::PingPause, "4294967296"},
                {OptionId::TTL, "99999999999999999999"}},
               {},
               {},
               {{OptionId::MaxTimeout, 4464}, {OptionId::PingBuff, 65535}, {OptionId::PingPause, 0}, {OptionId::TTL, 1}}},
        OkCase{"new_values", {}, {{OptionId::MaxTimeout, "900"}, {OptionId::PingPause, "250"}, {OptionId::PingBuff, "56"}},
               {}, {}, {{OptionId::MaxTimeout, 900}, {OptionId::PingPause, 250}, {OptionId::PingBuff, 56}}},
        OkCase{"reverse_lookups_off", {}, {}, false, {}, {{OptionId::MiscFlags, 1}}},
        OkCase{"reverse_lookups_on_again_clears_every_bit", {{OptionId::MiscFlags, 5}}, {}, true, {}, {}},
        OkCase{"other_misc_bits_dropped_while_off", {{OptionId::MiscFlags, 6}}, {}, {}, {}, {{OptionId::MiscFlags, 1}}},
        OkCase{"skip_first_hop", {}, {}, {}, true, {{OptionId::SkipFirst, 2}}},
        OkCase{"skip_first_of_0_from_the_file_stored_as_2", {{OptionId::SkipFirst, 0}}, {}, {}, {},
               {{OptionId::SkipFirst, 2}}},
        OkCase{"skip_unchecked_stores_1", {{OptionId::SkipFirst, 7}}, {}, {}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsDialogTest, SkipFirstOtherThanOneShowsChecked)
{
    for (uint16_t skip : {0, 2, 9}) {
        options().set(OptionId::SkipFirst, skip);
        options().set(OptionId::MiscFlags, 2);
        OptionsDialog dialog(nullptr);
        EXPECT_TRUE(dialog.skipFirstHopBox()->isChecked()) << skip;
        EXPECT_FALSE(dialog.reverseDnsBox()->isChecked()) << "any MiscFlags bit unchecks it";
    }
}

TEST_F(OptionsDialogTest, FieldsTakeDigitsOnly)
{
    OptionsDialog dialog(nullptr);
    QLineEdit* ttl = dialog.numberField(OptionId::TTL);
    ttl->clear();
    QTest::keyClicks(ttl, "1a-2 +3.");
    EXPECT_EQ(ttl->text(), "123");
    EXPECT_EQ(ReadUnsignedField(" 42 "), 42u);
    EXPECT_EQ(ReadUnsignedField("4x"), 0u);
}

TEST_F(OptionsDialogTest, EnterInAFieldIsOk)
{
    OptionsDialog dialog(nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* ttl = dialog.numberField(OptionId::TTL);
    ttl->setText("33");
    QTest::keyClick(ttl, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(options().ttl(), 33);
}

// Every way out but OK leaves the record as it was.
TEST_F(OptionsDialogTest, CancelEscapeAndCloseStoreNothing)
{
    options().set(OptionId::SkipFirst, 0);
    options().set(OptionId::TTL, 0);
    const auto ways = {"cancel", "escape", "close"};
    for (const std::string way : ways) {
        OptionsDialog dialog(nullptr);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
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
        EXPECT_FALSE(dialog.isVisible()) << way;
        for (OptionId id : kProbeFields) {
            const uint16_t want = id == OptionId::SkipFirst || id == OptionId::TTL ? 0 : Options::defaultValue(id);
            EXPECT_EQ(options().get(id), want) << way << " " << optionKey(id);
        }
    }
}

}  // namespace
}  // namespace tarvelin
