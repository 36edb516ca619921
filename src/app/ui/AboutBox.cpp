// The About box (dialog 107): laid out in dialog units of its own font, its two links made link
// controls, centred over the main window.
#include "app/ui/AboutBox.h"

#include "shared/StringTable.h"
#include "shared/ui/DialogMetrics.h"
#include "shared/ui/TranslatedTexts.h"
#include "app/ui/LinkControl.h"
#include "app/ui/LinkOpener.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QColor>
#include <QPalette>
#include <QUrl>

namespace tarvelin {

namespace {

// The links and texts of the box are ours to choose; the addresses are reserved example domains
// until the project has addresses of its own.
constexpr char kAuthorLine[] = QT_TRANSLATE_NOOP("tarvelin::AboutBox", "Written by the Tarvelin developers");
constexpr char kMailText[] = "support@tarvelin.example";
constexpr char kMailTarget[] = "mailto:support@tarvelin.example";
constexpr char kWebText[] = "www.tarvelin.example";
constexpr char kWebTarget[] = "https://www.tarvelin.example/";
constexpr char kNotice[] = QT_TRANSLATE_NOOP("tarvelin::AboutBox", "Tarvelin is free for every Myrefall player to use "
                                                                   "and to pass on whole. It may not be sold.");

constexpr uint32_t kLinkColour = 0xFF0000;  // 0x00BBGGRR: pure blue

// Dialog units of the box's font to pixels (truncating, as the dialog templates were laid out).
// Fonts here are wider for their average character than the ones the layout was made for, so
// the horizontal unit is stretched by a factor where a text would otherwise be cut.
class DialogUnits final {
public:
    explicit DialogUnits(const DialogBase& base) : m_baseWidth(base.width), m_baseHeight(base.height) {}
    void stretch(double factor) { m_stretch = std::max(1.0, factor); }
    int x(int units) const { return static_cast<int>(units * m_baseWidth * m_stretch) / 4; }
    int y(int units) const { return units * m_baseHeight / 8; }
    QRect rect(int left, int top, int width, int height) const
    {
        return {x(left), y(top), x(width), y(height)};
    }

private:
    int m_baseWidth = 0;
    int m_baseHeight = 0;
    double m_stretch = 1.0;
};

QLabel* addLabel(QLabel* label, const QRect& place, const QString& text,
                 Qt::Alignment alignment)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(alignment);
    label->setGeometry(place);
    return label;
}

}  // namespace

AboutBox::AboutBox(QWidget* parent, UrlOpener opener) : QDialog(parent)
{
    setWindowTitle(uiText(text::kAboutCaption));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    const QString versionText =
        QString::fromStdString(formatText(tableText(translatedTexts(), text::kAboutVersion), {TARVELIN_VERSION}));
    const QString authorText = tr(kAuthorLine);

    auto* icon = new QLabel(this);
    auto* version = new QLabel(this);
    auto* author = new QLabel(this);
    auto* mail = new NotifyLabel(this);
    auto* web = new NotifyLabel(this);
    auto* notice = new QLabel(this);
    auto* ok = new QPushButton(tr("OK"), this);
    version->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    notice->setWordWrap(true);

    // The one-line texts and the widths (dialog units) they are given; the layout is stretched
    // sideways until the widest of them fits.
    DialogUnits du(applicationDialogBase());
    const struct {
        QLabel* label;
        QString text;
        int widthUnits;
        int extra;  // pixels besides the text (frame)
    } lines[] = {{version, versionText, 95, 2 * version->frameWidth() + 4},
                 {author, authorText, 116, 0},
                 {mail, kMailText, 76, 0},
                 {web, kWebText, 115, 0}};
    double stretch = 1.0;
    for (const auto& line : lines) {
        QFont lineFont = font();
        lineFont.setUnderline(line.label == mail || line.label == web);
        const int needed = QFontMetrics(lineFont).horizontalAdvance(line.text) + line.extra + 1;
        stretch = std::max(stretch, static_cast<double>(needed) / std::max(1, du.x(line.widthUnits)));
    }
    du.stretch(stretch);

    // The program's icon, as the main window shows it.
    const QRect iconPlace = du.rect(5, 10, 18, 20);
    icon->setGeometry(iconPlace);
    const int side = std::min({32, iconPlace.width(), iconPlace.height()});
    const QIcon programIcon = parent ? parent->window()->windowIcon() : QApplication::windowIcon();
    icon->setPixmap(programIcon.pixmap(side, side));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    addLabel(version, du.rect(35, 10, 95, 10), versionText, Qt::AlignCenter);
    setControlId(version, about::kVersion);
    addLabel(author, du.rect(23, 30, 116, 8), authorText, Qt::AlignLeft | Qt::AlignVCenter);
    addLabel(mail, du.rect(23, 40, 76, 8), kMailText, Qt::AlignLeft | Qt::AlignVCenter);
    setControlId(mail, about::kMailLink);
    addLabel(web, du.rect(23, 50, 115, 8), kWebText, Qt::AlignLeft | Qt::AlignVCenter);
    setControlId(web, about::kWebLink);

    // The notice takes the lines it needs; what lies below moves down by as much.
    QRect noticePlace = du.rect(15, 65, 130, 25);
    addLabel(notice, noticePlace, tr(kNotice), Qt::AlignHCenter | Qt::AlignTop);
    const int grow = std::max(0, notice->heightForWidth(noticePlace.width()) - noticePlace.height());
    noticePlace.setHeight(noticePlace.height() + grow);
    notice->setGeometry(noticePlace);

    ok->setGeometry(du.rect(56, 100, 50, 14).translated(0, grow));
    ok->setDefault(true);
    setControlId(ok, about::kOk);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(du.x(162), du.y(121) + grow);

    // Pure blue on the box's own light face; on a dark palette it would be unreadable, so the
    // palette's link colour stands in.
    uint32_t linkColour = kLinkColour;
    if (palette().color(QPalette::Window).lightness() < 128) {
        const QColor link = palette().color(QPalette::Link).lightness() >= 128 ? palette().color(QPalette::Link)
                                                                                 : QColor(0x80, 0xB0, 0xFF);
        linkColour = uint32_t(link.red()) | uint32_t(link.green()) << 8 | uint32_t(link.blue()) << 16;
    }
    makeLinkControl(this, about::kWebLink, linkColour);
    makeLinkControl(this, about::kMailLink, linkColour);
    connect(mail, &NotifyLabel::clicked, this, [this, opener] { openLinkOrTell(this, QUrl(kMailTarget), opener); });
    connect(web, &NotifyLabel::clicked, this, [this, opener] { openLinkOrTell(this, QUrl(kWebTarget), opener); });
}

void AboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a shown window knows its frame, and the whole frame is what gets centred.
    if (!m_placed)
        centerOverParent(this, parentWidget());
    m_placed = true;
}

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void runAboutBox(QWidget* parent, const UrlOpener& opener)
{
    AboutBox box(parent, opener);
    box.exec();
}

}  // namespace tarvelin
