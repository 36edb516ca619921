// The Options dialog: six number fields and two switches over the Options record's probe settings.
#include "settings/ui/OptionsDialog.h"

#include "app/StringTable.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace tarvelin {

namespace {

// Places and sizes in dialog units of the dialog's own font.
struct UnitRect {
    int x, y, w, h;
};

struct FieldLayout {
    int controlId;
    OptionId option;
    const char* label;
    UnitRect field;
    int labelWidth;
};

// In tab order.
constexpr FieldLayout kFields[] = {
    {optionsdlg::kMaxTimeout, OptionId::MaxTimeout, "Operation Timeout (ms)", {95, 10, 40, 12}, 85},
    {optionsdlg::kPingPause, OptionId::PingPause, "Continuous ping delay (ms)", {95, 25, 40, 12}, 85},
    {optionsdlg::kPingBuff, OptionId::PingBuff, "Ping buffer (in bytes)", {85, 45, 20, 12}, 72},
    {optionsdlg::kTtl, OptionId::TTL, "Ping TTL", {85, 60, 20, 12}, 72},
    {optionsdlg::kPingRetries, OptionId::PingRetries, "Traceroute ping retries", {85, 76, 20, 12}, 72},
    {optionsdlg::kMaxHops, OptionId::MaxHops, "Traceroute max hops", {85, 90, 20, 12}, 72},
};
constexpr int kLabelLeft = 5;
constexpr UnitRect kReverseDnsRect{115, 84, 89, 10};
constexpr UnitRect kSkipFirstHopRect{115, 94, 101, 10};
constexpr UnitRect kOkRect{175, 5, 50, 14};
constexpr UnitRect kCancelRect{175, 22, 50, 14};
constexpr int kDialogWidth = 232;
constexpr int kDialogHeight = 106;
constexpr int kOffsetX = 32;  // from the main window's client area
constexpr int kOffsetY = 16;

// Converts dialog units of a font to pixels; each division truncates.
class Units final {
public:
    explicit Units(const QFont& font)
    {
        const QFontMetrics fm(font);
        m_baseWidth = std::max(fm.averageCharWidth(), 1);
        m_baseHeight = std::max(fm.height(), 1);
    }
    int x(int units) const { return units * m_baseWidth / 4; }
    int y(int units) const { return units * m_baseHeight / 8; }
    QRect rect(const UnitRect& r) const { return QRect(x(r.x), y(r.y), x(r.w), y(r.h)); }

private:
    int m_baseWidth = 1;
    int m_baseHeight = 1;
};

QString number(uint16_t v) { return QString::number(v); }

}  // namespace

uint32_t ReadUnsignedField(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    uint64_t v = 0;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return 0;
        v = v * 10 + static_cast<uint64_t>(c.unicode() - u'0');
        if (v > 0xFFFFFFFFull)
            return 0;  // too large for the field's 32 bits
    }
    return static_cast<uint32_t>(v);
}

OptionsDialog::OptionsDialog(QWidget* mainWindow) : QDialog(mainWindow)
{
    setWindowTitle(QString::fromUtf8(text::kOptionsCaption.data(), static_cast<int>(text::kOptionsCaption.size())));
    // A caption with a system menu and a close box, and a fixed frame.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    const Units units(font());
    setFixedSize(units.x(kDialogWidth), units.y(kDialogHeight));

    const Options& rec = options();
    // Digits only, as the fields hold unsigned numbers.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    QWidget* previous = nullptr;
    for (const FieldLayout& f : kFields) {
        auto* edit = new QLineEdit(this);
        edit->setProperty("controlId", f.controlId);
        edit->setValidator(digits);
        edit->setFrame(true);
        edit->setGeometry(units.rect(f.field));
        edit->setText(number(rec.get(f.option)));

        auto* label = new QLabel(QString::fromLatin1(f.label), this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(units.rect({kLabelLeft, f.field.y, f.labelWidth, f.field.h}));
        label->setBuddy(edit);

        if (previous)
            setTabOrder(previous, edit);
        previous = edit;
        m_fields.push_back({f.option, edit});
    }

    m_reverseDns = new QCheckBox(QStringLiteral("Reverse DNS Lookups"), this);
    m_reverseDns->setProperty("controlId", optionsdlg::kReverseDns);
    m_reverseDns->setGeometry(units.rect(kReverseDnsRect));
    m_reverseDns->setChecked(rec.miscFlags() == 0);

    m_skipFirstHop = new QCheckBox(QStringLiteral("Skip first hop of Traceroute"), this);
    m_skipFirstHop->setProperty("controlId", optionsdlg::kSkipFirstHop);
    m_skipFirstHop->setGeometry(units.rect(kSkipFirstHopRect));
    // Anything but 1 means the first hop is skipped; a 0 from the settings file too.
    m_skipFirstHop->setChecked(rec.skipFirst() != 1);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setProperty("controlId", optionsdlg::kOk);
    m_ok->setGeometry(units.rect(kOkRect));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setProperty("controlId", optionsdlg::kCancel);
    m_cancel->setGeometry(units.rect(kCancelRect));
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(previous, m_reverseDns);
    setTabOrder(m_reverseDns, m_skipFirstHop);
    setTabOrder(m_skipFirstHop, m_ok);
    setTabOrder(m_ok, m_cancel);
    m_fields.front().edit->setFocus();

    if (mainWindow) {
        // The client area starts below the menu bar.
        QPoint origin = mainWindow->mapToGlobal(QPoint(0, 0));
        if (auto* main = qobject_cast<QMainWindow*>(mainWindow); main && main->menuWidget() &&
                                                                 main->menuWidget()->isVisible())
            origin.ry() += main->menuWidget()->height();
        move(origin + QPoint(units.x(kOffsetX), units.y(kOffsetY)));
    }
}

QLineEdit* OptionsDialog::numberField(OptionId id) const
{
    for (const NumberField& f : m_fields)
        if (f.id == id)
            return f.edit;
    return nullptr;
}

void OptionsDialog::accept()
{
    Options& rec = options();
    auto store = [&](OptionId id) {
        rec.set(id, static_cast<uint16_t>(ReadUnsignedField(numberField(id)->text())));
    };
    for (OptionId id : {OptionId::MaxTimeout, OptionId::PingPause, OptionId::TTL, OptionId::PingRetries,
                        OptionId::PingBuff, OptionId::MaxHops})
        store(id);
    // A TTL, a retry count or a hop limit of 0 would make every probe fail at once.
    for (OptionId id : {OptionId::TTL, OptionId::PingRetries, OptionId::MaxHops})
        if (rec.get(id) == 0)
            rec.set(id, 1);
    rec.set(OptionId::SkipFirst, m_skipFirstHop->isChecked() ? 2 : 1);
    rec.set(OptionId::MiscFlags, m_reverseDns->isChecked() ? 0 : 1);
    QDialog::accept();
}

void RunOptionsDialog(QWidget* mainWindow)
{
    OptionsDialog dialog(mainWindow);
    dialog.exec();
}

}  // namespace tarvelin
