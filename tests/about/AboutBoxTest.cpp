// The link control and the About box, driven offscreen: refusals, pressed and released colours,
// the hand cursor, the target handed to the desktop, the keys that close the box, its place.
#include "shared/StringTable.h"
#include "app/ui/AboutBox.h"
#include "app/ui/Artwork.h"
#include "app/ui/LinkControl.h"
#include "app/ui/LinkOpener.h"
#include "support/GuiTestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstring>
#include <optional>

namespace tarvelin {
namespace {

constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kYellow = qRgb(255, 255, 0);

// How many pixels of the label's picture are exactly that colour.
int pixelsOf(QWidget* widget, QRgb colour)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                ++count;
    return count;
}

void sendEnter(QWidget* widget)
{
    const QPointF inside(2, 2);
    QEnterEvent enter(inside, widget->mapTo(widget->window(), inside), widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
}

void sendLeave(QWidget* widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// A dialog with one label of each kind, ids 10 to 13.
struct LabelDialog {
    QWidget dialog;
    QLabel* plain = new QLabel("plain", &dialog);
    NotifyLabel* picture = new NotifyLabel(&dialog);
    NotifyLabel* link = new NotifyLabel(&dialog);
    QPushButton* button = new QPushButton("button", &dialog);

    LabelDialog()
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        picture->setPixmap(pixmap);
        link->setText("link text");
        setControlId(plain, 10);
        setControlId(picture, 11);
        setControlId(link, 12);
        setControlId(button, 13);
        QFont font = dialog.font();
        font.setPointSize(11);
        dialog.setFont(font);
        dialog.resize(300, 200);
        link->setGeometry(10, 10, 200, 30);
        plain->setGeometry(10, 50, 200, 30);
    }
};

TEST(LinkControl, RefusesWhatIsNotATextLabelThatReportsClicksAndLeavesItAlone)
{
    LabelDialog d;
    const QFont plainFont = d.plain->font();
    const QPalette plainPalette = d.plain->palette();

    EXPECT_FALSE(makeLinkControl(&d.dialog, 10, 0xFF0000)) << "a label that does not report clicks";
    EXPECT_FALSE(makeLinkControl(&d.dialog, 11, 0xFF0000)) << "a label showing a picture";
    EXPECT_FALSE(makeLinkControl(&d.dialog, 13, 0xFF0000)) << "a push button";
    EXPECT_FALSE(makeLinkControl(&d.dialog, 99, 0xFF0000)) << "no such control";
    EXPECT_FALSE(makeLinkControl(nullptr, 12, 0xFF0000)) << "no dialog";

    EXPECT_EQ(d.plain->font(), plainFont);
    EXPECT_EQ(d.plain->palette(), plainPalette);
    EXPECT_FALSE(d.plain->testAttribute(Qt::WA_SetCursor));
    sendEnter(d.plain);
    EXPECT_FALSE(d.plain->testAttribute(Qt::WA_SetCursor)) << "a refused label got a hand cursor";
    EXPECT_EQ(pixelsOf(d.plain, kBlue), 0);

    EXPECT_TRUE(makeLinkControl(&d.dialog, 12, 0xFF0000));
    EXPECT_FALSE(makeLinkControl(&d.dialog, 12, 0xFF0000)) << "already a link control";
}

TEST(LinkControl, IsUnderlinedPlainTextInTheDialogsFont)
{
    LabelDialog d;
    d.link->setText("<b>not bold</b>");
    ASSERT_TRUE(makeLinkControl(&d.dialog, 12, 0xFF0000));
    EXPECT_TRUE(d.link->font().underline());
    EXPECT_EQ(d.link->font().pointSize(), d.dialog.font().pointSize());
    EXPECT_EQ(d.link->font().family(), d.dialog.font().family());
    EXPECT_EQ(d.link->textFormat(), Qt::PlainText);
}

TEST(LinkControl, IsBlueAndTurnsYellowOnlyWhileTheButtonIsHeld)
{
    LabelDialog d;
    ASSERT_TRUE(makeLinkControl(&d.dialog, 12, 0xFF0000));
    d.dialog.show();

    EXPECT_GT(pixelsOf(d.link, kBlue), 0);
    EXPECT_EQ(pixelsOf(d.link, kYellow), 0);

    QTest::mousePress(d.link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_GT(pixelsOf(d.link, kYellow), 0) << "pressed: the inverse colour";
    EXPECT_EQ(pixelsOf(d.link, kBlue), 0);

    QTest::mouseRelease(d.link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_GT(pixelsOf(d.link, kBlue), 0) << "released: blue again";
    EXPECT_EQ(pixelsOf(d.link, kYellow), 0);

    // Dragging out of the link while the button is held turns it blue again, and releasing out
    // there is no click.
    int clicks = 0;
    QObject::connect(d.link, &NotifyLabel::clicked, [&] { ++clicks; });
    QTest::mousePress(d.link, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(d.link, QPoint(250, 100));
    EXPECT_GT(pixelsOf(d.link, kBlue), 0);
    EXPECT_EQ(pixelsOf(d.link, kYellow), 0);
    QTest::mouseRelease(d.link, Qt::LeftButton, {}, QPoint(250, 100));
    EXPECT_EQ(clicks, 0);
}

struct CursorCase {
    const char* what;
    bool ownCursor;  // the label had a cursor of its own before it was entered
};

class LinkCursor : public testing::TestWithParam<CursorCase> {};

TEST_P(LinkCursor, IsAHandWhileOverItAndThePreviousOneAfterLeaving)
{
    LabelDialog d;
    d.dialog.setCursor(Qt::CrossCursor);
    if (GetParam().ownCursor)
        d.link->setCursor(Qt::IBeamCursor);
    ASSERT_TRUE(makeLinkControl(&d.dialog, 12, 0xFF0000));
    d.dialog.show();
    const Qt::CursorShape before = d.link->cursor().shape();

    sendEnter(d.link);
    EXPECT_EQ(d.link->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(d.link, QPoint(20, 5));
    EXPECT_EQ(d.link->cursor().shape(), Qt::PointingHandCursor);

    sendLeave(d.link);
    EXPECT_EQ(d.link->cursor().shape(), before);
    EXPECT_EQ(d.link->testAttribute(Qt::WA_SetCursor), GetParam().ownCursor);

    // Entering again works the same way.
    sendEnter(d.link);
    EXPECT_EQ(d.link->cursor().shape(), Qt::PointingHandCursor);
    sendLeave(d.link);
    EXPECT_EQ(d.link->cursor().shape(), before);
}

INSTANTIATE_TEST_SUITE_P(Labels, LinkCursor,
                         testing::Values(CursorCase{"inherited", false}, CursorCase{"own", true}),
                         [](const auto& info) { return std::string(info.param.what); });

// Keeps the URLs a box hands to the desktop through opener().
class CapturedLinks final {
public:
    UrlOpener opener()
    {
        return [this](const QUrl& url) { urls.push_back(url); };
    }
    std::vector<QUrl> urls;
};

struct LinkCase {
    const char* what;
    int id;
    const char* scheme;
};

class AboutLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(AboutLinks, AClickHandsTheTargetToTheDesktop)
{
    CapturedLinks captured;
    AboutBox box(nullptr, captured.opener());
    box.show();
    auto* link = qobject_cast<NotifyLabel*>(findControl(&box, GetParam().id));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->font().underline()) << "made a link control";
    EXPECT_GT(pixelsOf(link, kBlue), 0);

    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_EQ(captured.urls.size(), 1u);
    EXPECT_EQ(captured.urls[0].scheme(), GetParam().scheme);
    EXPECT_TRUE(captured.urls[0].isValid());
    // The link shows the address it opens.
    EXPECT_TRUE(captured.urls[0].toString().contains(link->text())) << link->text().toStdString();
    EXPECT_TRUE(box.isVisible()) << "a link click does not close the box";
}

// A desktop with neither browser nor mail program for the life of the guard: no xdg-open on the
// PATH and a BROWSER that does not exist, so that opening a link really fails also where the
// tests run on a platform that starts programs (the offscreen one opens nothing at all).
class NoDesktopPrograms final {
public:
    NoDesktopPrograms()
        : m_path(qgetenv("PATH")), m_browser(qgetenv("BROWSER")), m_hadBrowser(qEnvironmentVariableIsSet("BROWSER"))
    {
        qputenv("PATH", m_empty.path().toLocal8Bit());
        qputenv("BROWSER", "/nonexistent/tarvelin-test-browser");
    }
    ~NoDesktopPrograms()
    {
        qputenv("PATH", m_path);
        if (m_hadBrowser)
            qputenv("BROWSER", m_browser);
        else
            qunsetenv("BROWSER");
    }

private:
    QTemporaryDir m_empty;  // the whole PATH: a directory with no programs in it
    QByteArray m_path;
    QByteArray m_browser;
    bool m_hadBrowser;
};

// The desktop cannot open the link: a box over the About box says so and gives the address as
// plain text, and the About box stays.
TEST_P(AboutLinks, AFailedOpenIsToldInABoxWithTheAddress)
{
    NoDesktopPrograms desktop;
    AboutBox about(nullptr);
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    auto* link = qobject_cast<NotifyLabel*>(findControl(&about, GetParam().id));
    ASSERT_NE(link, nullptr);

    std::optional<QString> told;
    test::whenModal<QMessageBox>([&](QMessageBox* box) {
        EXPECT_EQ(box->parentWidget(), &about);
        EXPECT_EQ(box->windowTitle(), "About Tarvelin");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        told = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(test::pumpUntil([&] { return told.has_value(); }, std::chrono::seconds(10)));
    EXPECT_TRUE(told->contains(link->text())) << told->toStdString();
    EXPECT_TRUE(told->contains(GetParam().scheme == std::string("mailto") ? "No mail program" : "No web browser"))
        << told->toStdString();
    EXPECT_TRUE(about.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Links, AboutLinks,
                         testing::Values(LinkCase{"mail", about::kMailLink, "mailto"},
                                         LinkCase{"web", about::kWebLink, "https"}),
                         [](const auto& info) { return std::string(info.param.what); });

// The whole URL, markup and all, shows as it is, so the user can type or copy it.
TEST(OpenLinkOrTell, ShowsTheWholeUrlAsPlainText)
{
    NoDesktopPrograms desktop;
    const QUrl url(QStringLiteral("https://www.example.net/a?b=<b>c</b>&d=1"));
    std::optional<QString> told;
    test::whenModal<QMessageBox>([&](QMessageBox* box) {
        told = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_FALSE(openLinkOrTell(nullptr, url));
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->contains(url.toString())) << told->toStdString();
}

struct KeyCase {
    const char* what;
    Qt::Key key;
    bool closes;
};

class AboutKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(AboutKeys, OnlyEnterCloses)
{
    AboutBox box(nullptr);
    box.show();
    QTest::keyClick(&box, GetParam().key);
    EXPECT_EQ(!box.isVisible(), GetParam().closes);
    if (GetParam().closes) {
        EXPECT_EQ(box.result(), QDialog::Accepted);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutKeys,
                         testing::Values(KeyCase{"escape", Qt::Key_Escape, false},
                                         KeyCase{"enter", Qt::Key_Enter, true},
                                         KeyCase{"return", Qt::Key_Return, true}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(AboutBox, ClosesWithOkAndWithTheWindowsCloseButton)
{
    {
        AboutBox box(nullptr);
        box.show();
        auto* ok = qobject_cast<QPushButton*>(findControl(&box, about::kOk));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(ok->text(), "OK");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible());
    }
    {
        AboutBox box(nullptr);
        box.show();
        EXPECT_TRUE(box.close());
        EXPECT_FALSE(box.isVisible());
    }
}

TEST(AboutBox, ShowsCaptionAndVersionAndIsCentredOverItsParent)
{
    QWidget parent;
    parent.setGeometry(100, 120, 640, 480);
    parent.show();
    AboutBox box(&parent);
    EXPECT_EQ(box.windowTitle(), "About Tarvelin");
    auto* version = qobject_cast<QLabel*>(findControl(&box, about::kVersion));
    ASSERT_NE(version, nullptr);
    // The version the program itself prints, in the box's own form.
    QProcess program;
    program.start(QStringLiteral(TARVELIN_EXECUTABLE), {QStringLiteral("--version")});
    ASSERT_TRUE(program.waitForFinished(30000)) << "tarvelin --version did not end";
    const QString printed = QString::fromUtf8(program.readAllStandardOutput()).trimmed();
    ASSERT_TRUE(printed.startsWith("tarvelin ")) << printed.toStdString();
    const QString number = printed.mid(int(std::strlen("tarvelin ")));
    EXPECT_FALSE(number.isEmpty());
    EXPECT_EQ(version->text(), "Tarvelin   Ver. " + number);
    EXPECT_EQ(version->frameShadow(), QFrame::Sunken);
    EXPECT_TRUE(version->alignment() & Qt::AlignHCenter);

    // At least 162 x 121 dialog units of the box's font; wider where a text needs it.
    const QFontMetrics metrics(box.font());
    EXPECT_GE(box.width(), 162 * metrics.averageCharWidth() / 4);
    EXPECT_GE(box.height(), 121 * metrics.height() / 8);

    box.show();
    const QRect outer = parent.frameGeometry();
    const QRect inner = box.frameGeometry();
    EXPECT_EQ(inner.left(), outer.left() + (outer.width() - inner.width()) / 2);
    EXPECT_EQ(inner.top(), outer.top() + (outer.height() - inner.height()) / 2);
}

TEST(AboutBox, EveryTextFitsItsPlace)
{
    AboutBox box(nullptr);
    box.show();
    const QRect inside = box.rect();
    for (QLabel* label : box.findChildren<QLabel*>()) {
        EXPECT_TRUE(inside.contains(label->geometry())) << label->text().toStdString();
        if (label->text().isEmpty())
            continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            EXPECT_GE(room.height(), label->heightForWidth(label->width()) - 2 * label->frameWidth())
                << label->text().toStdString();
        } else {
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), room.width())
                << label->text().toStdString();
            EXPECT_GE(room.height(), QFontMetrics(label->font()).height() - 2)
                << label->text().toStdString();
        }
    }
    for (QPushButton* button : box.findChildren<QPushButton*>())
        EXPECT_TRUE(inside.contains(button->geometry()));
}

TEST(AboutBox, StaysOnTheDesktopWhenItsParentReachesBeyondIt)
{
    QWidget parent;
    parent.show();
    const QRect desk = parent.screen()->availableGeometry();
    // The parent hangs over the desktop's bottom right corner, so the box centred over it would too.
    parent.setGeometry(desk.right() - 100, desk.bottom() - 80, 400, 300);
    AboutBox box(&parent);
    box.show();
    const QRect inner = box.frameGeometry();
    EXPECT_EQ(inner.right(), desk.right());
    EXPECT_EQ(inner.bottom(), desk.bottom());
}

// One icon: the window's is the installed menu icon, size by size.
TEST(WindowIcon, IsTheInstalledIcon)
{
    const QIcon icon = art::windowIcon();
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage installed(QStringLiteral(TARVELIN_ICON_DIR "/tarvelin-%1.png").arg(size));
        ASSERT_FALSE(installed.isNull());
        ASSERT_FALSE(icon.isNull());
        // Compared as the icon keeps them: premultiplied.
        EXPECT_EQ(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  installed.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

}  // namespace
}  // namespace tarvelin
