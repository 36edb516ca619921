// Drawing the program's pictures with QPainter, so that nothing has to be shipped as files; the
// window icon alone is the installed icon's pictures, compiled in.
#include "app/ui/Artwork.h"

#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

#include <array>

// Q_INIT_RESOURCE names a function of the global namespace; the library's resources are linked
// in only when something calls it.
static void loadIconResource() { Q_INIT_RESOURCE(icon); }

namespace tarvelin::art {

namespace {

// Lamp colours of icons 200 to 207: excellent to extremely poor, then no reply.
constexpr std::array<QRgb, 8> kLampColours = {0x00FF00, 0xCCFFCC, 0xFFFF00, 0xCCCC00,
                                              0xFF7C80, 0xFF0000, 0x808080, 0x393939};

struct Face {
    const char* text;     // the caption as drawn, one short word a line, at most two lines
    const char* comment;  // its disambiguation: "tile"
};

struct ToolbarArt {
    const char* caption;  // the button's name (its text and accessible name)
    Face face;
    QRgb accent;          // colour of the caption
};

// The tiles are 28 pixels wide: a translation keeps each line of a face to a few letters.
constexpr std::array<ToolbarArt, kToolbarImageCount> kToolbarArt = {{
    {QT_TRANSLATE_NOOP("Toolbar", "Link test"), QT_TRANSLATE_NOOP3("Toolbar", "Link\ntest", "tile"), 0x006400},
    {QT_TRANSLATE_NOOP("Toolbar", "Trace route"), QT_TRANSLATE_NOOP3("Toolbar", "Trace\nroute", "tile"), 0x00308C},
    {QT_TRANSLATE_NOOP("Toolbar", "Ping"), QT_TRANSLATE_NOOP3("Toolbar", "Ping", "tile"), 0x00308C},
    {QT_TRANSLATE_NOOP("Toolbar", "Whois"), QT_TRANSLATE_NOOP3("Toolbar", "Whois", "tile"), 0x00308C},
    {QT_TRANSLATE_NOOP("Toolbar", "Poll"), QT_TRANSLATE_NOOP3("Toolbar", "Poll", "tile"), 0x00308C},
    {QT_TRANSLATE_NOOP("Toolbar", "Stop Test"), QT_TRANSLATE_NOOP3("Toolbar", "Stop\nTest", "tile"), 0xB00000},
    {QT_TRANSLATE_NOOP("Toolbar", "Abort Trace"), QT_TRANSLATE_NOOP3("Toolbar", "Abort\nTrace", "tile"), 0xB00000},
    {QT_TRANSLATE_NOOP("Toolbar", "DNS"), QT_TRANSLATE_NOOP3("Toolbar", "DNS", "tile"), 0x00308C},
    {QT_TRANSLATE_NOOP("Toolbar", "Stop Poll"), QT_TRANSLATE_NOOP3("Toolbar", "Stop\nPoll", "tile"), 0xB00000},
    {"", {"", nullptr}, 0x000000},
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
    if (index < 0 || index >= kToolbarImageCount || !*kToolbarArt[size_t(index)].caption)
        return {};
    return QCoreApplication::translate("Toolbar", kToolbarArt[size_t(index)].caption);
}

QPixmap toolbarImage(int index)
{
    QPixmap pixmap = transparentPixmap(kToolbarImageSize, kToolbarImageSize);
    if (index < 0 || index >= kToolbarImageCount || !*kToolbarArt[size_t(index)].face.text)
        return pixmap;
    const ToolbarArt& art = kToolbarArt[size_t(index)];
    const QStringList lines = QCoreApplication::translate("Toolbar", art.face.text, art.face.comment)
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                  .mid(0, 2);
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
    const int lineHeight = fm.ascent() + 1;
    const qreal room = kToolbarImageSize - 4;
    qreal top = (kToolbarImageSize - int(lines.size()) * lineHeight) / 2.0;
    for (const QString& word : lines) {
        const qreal width = fm.horizontalAdvance(word);
        const qreal squeeze = width > room ? room / width : 1.0;
        p.save();
        p.translate(kToolbarImageSize / 2.0, top);
        p.scale(squeeze, 1.0);
        p.drawText(QRectF(-width / 2.0, 0, width, lineHeight), Qt::AlignHCenter | Qt::AlignBottom, word);
        p.restore();
        top += lineHeight;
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
    //: The web-site button's picture, under the game's name: the game's web site
    p.drawText(QRect(0, 15, kWebSiteWidth, 12), Qt::AlignCenter, QCoreApplication::translate("Toolbar", "HomePage"));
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
