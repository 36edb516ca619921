// Drawing the program's pictures with QPainter, so that nothing has to be shipped as files; the
// window icon alone is the installed icon's pictures, compiled in.
#include "app/ui/Artwork.h"

#include <QFont>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <array>

// Q_INIT_RESOURCE names a function of the global namespace; the library's resources are linked
// in only when something calls it.
static void loadIconResource() { Q_INIT_RESOURCE(icon); }

namespace tarvelin::art {

namespace {

// Lamp colours of icons 200 to 207: excellent to extremely poor, then no reply.
constexpr std::array<QRgb, 8> kLampColours = {0x00FF00, 0xCCFFCC, 0xFFFF00, 0xCCCC00,
                                              0xFF7C80, 0xFF0000, 0x808080, 0x393939};

struct ToolbarArt {
    const char* caption;
    const char* lines[2];  // the caption as drawn, one word per line where it needs two
    QRgb accent;           // colour of the caption
};

constexpr std::array<ToolbarArt, kToolbarImageCount> kToolbarArt = {{
    {"Link test", {"Link", "test"}, 0x006400},
    {"Trace route", {"Trace", "route"}, 0x00308C},
    {"Ping", {"Ping", nullptr}, 0x00308C},
    {"Whois", {"Whois", nullptr}, 0x00308C},
    {"Poll", {"Poll", nullptr}, 0x00308C},
    {"Stop Test", {"Stop", "Test"}, 0xB00000},
    {"Abort Trace", {"Abort", "Trace"}, 0xB00000},
    {"DNS", {"DNS", nullptr}, 0x00308C},
    {"Stop Poll", {"Stop", "Poll"}, 0xB00000},
    {"", {nullptr, nullptr}, 0x000000},
}};

QPixmap transparentPixmap(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A round lamp with a black outline: the colour itself with a soft highlight to the upper left.
void paintLamp(QPainter& p, const QRectF& r, QColor colour)
{
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient glow(r.left() + r.width() * 0.35, r.top() + r.height() * 0.35, r.width() * 0.6);
    glow.setColorAt(0.0, colour.lighter(135));
    glow.setColorAt(0.55, colour);
    glow.setColorAt(1.0, colour.darker(115));
    p.setBrush(glow);
    p.setPen(QPen(Qt::black, 1.0));
    p.drawEllipse(r);
}

}  // namespace

QIcon lamp(int index)
{
    if (index < 0 || index >= static_cast<int>(kLampColours.size()))
        return {};
    QPixmap pixmap = transparentPixmap(kLampSize, kLampSize);
    QPainter p(&pixmap);
    paintLamp(p, QRectF(1.5, 1.5, kLampSize - 3, kLampSize - 3), QColor::fromRgb(kLampColours[size_t(index)]));
    p.end();
    return QIcon(pixmap);
}

QString toolbarCaption(int index)
{
    if (index < 0 || index >= kToolbarImageCount)
        return {};
    return QString::fromLatin1(kToolbarArt[size_t(index)].caption);
}

QPixmap toolbarImage(int index)
{
    QPixmap pixmap = transparentPixmap(kToolbarImageSize, kToolbarImageSize);
    if (index < 0 || index >= kToolbarImageCount || kToolbarArt[size_t(index)].lines[0] == nullptr)
        return pixmap;
    const ToolbarArt& art = kToolbarArt[size_t(index)];
    const QColor accent = QColor::fromRgb(art.accent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // A small key cap in the caption's colour, the caption on it.
    QLinearGradient face(0, 0, 0, kToolbarImageSize);
    face.setColorAt(0.0, QColor(0xFF, 0xFF, 0xFF));
    face.setColorAt(1.0, QColor(0xE4, 0xE8, 0xF0));
    p.setBrush(face);
    QColor rim = accent;
    rim.setAlpha(150);
    p.setPen(QPen(rim, 1.0));
    p.drawRoundedRect(QRectF(0.5, 0.5, kToolbarImageSize - 1, kToolbarImageSize - 1), 4, 4);

    // One size for every caption; a word wider than the tile is narrowed to fit, not shrunk.
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(10);
    p.setFont(font);
    p.setPen(accent);
    const QFontMetrics fm(font);
    const int lines = art.lines[1] ? 2 : 1;
    const int lineHeight = fm.ascent() + 1;
    const qreal room = kToolbarImageSize - 4;
    qreal top = (kToolbarImageSize - lines * lineHeight) / 2.0;
    for (int i = 0; i < lines; ++i, top += lineHeight) {
        const QString word = QString::fromLatin1(art.lines[i]);
        const qreal width = fm.horizontalAdvance(word);
        const qreal squeeze = width > room ? room / width : 1.0;
        p.save();
        p.translate(kToolbarImageSize / 2.0, top);
        p.scale(squeeze, 1.0);
        p.drawText(QRectF(-width / 2.0, 0, width, lineHeight), Qt::AlignHCenter | Qt::AlignBottom, word);
        p.restore();
    }
    return pixmap;
}

QPixmap webSiteImage()
{
    QPixmap pixmap = transparentPixmap(kWebSiteWidth, kWebSiteHeight);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient ground(0, 0, 0, kWebSiteHeight);
    ground.setColorAt(0.0, QColor(0x2A, 0x1B, 0x4E));
    ground.setColorAt(1.0, QColor(0x10, 0x08, 0x24));
    p.setPen(Qt::NoPen);
    p.setBrush(ground);
    p.drawRoundedRect(QRectF(0.5, 0.5, kWebSiteWidth - 1, kWebSiteHeight - 1), 3, 3);

    QFont name = p.font();
    name.setFamily(QStringLiteral("serif"));
    name.setBold(true);
    name.setPixelSize(13);
    while (name.pixelSize() > 8 && QFontMetrics(name).horizontalAdvance(QStringLiteral("Myrefall")) > kWebSiteWidth - 6)
        name.setPixelSize(name.pixelSize() - 1);
    p.setFont(name);
    p.setPen(QColor(0xF2, 0xC1, 0x4E));
    p.drawText(QRect(0, 1, kWebSiteWidth, 15), Qt::AlignCenter, QStringLiteral("Myrefall"));

    QFont word = p.font();
    word.setFamily(QString());
    word.setBold(false);
    word.setPixelSize(9);
    p.setFont(word);
    p.setPen(QColor(0xE8, 0xE8, 0xF0));
    p.drawText(QRect(0, 15, kWebSiteWidth, 12), Qt::AlignCenter, QStringLiteral("HomePage"));
    return pixmap;
}

QIcon windowIcon()
{
    // The installed menu icon's own pictures, compiled in: the window shows what the menu shows.
    loadIconResource();
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tarvelin-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace tarvelin::art
