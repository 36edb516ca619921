// The host information window.
#include "shared/ui/HostInfoDialog.h"

#include "shared/StringTable.h"
#include "shared/ui/DialogMetrics.h"
#include "shared/ui/TranslatedTexts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tarvelin {

namespace {

// The text area keeps the Enter key, so that it never presses the window's default button.
class InfoText final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

// The width the text area needs to show every line of text whole in its font: the longest line
// with its tabs, the document's margins and the cursor, the frame and the vertical scroll bar,
// which is always there.
int textAreaWidthFor(const QPlainTextEdit& area, const QString& text)
{
    const QFontMetricsF metrics(area.font());
    const qreal tabStop = area.tabStopDistance();
    qreal longest = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Each tab runs to the next tab stop.
        qreal x = 0;
        const QList<QStringView> parts = line.split(u'\t');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            x += metrics.horizontalAdvance(parts[i].toString());
            if (i + 1 < parts.size() && tabStop > 0)
                x = (std::floor(x / tabStop) + 1) * tabStop;
        }
        longest = std::max(longest, x);
    }
    const QStyle* style = area.style();
    int scrollBar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &area);
    if (style->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, &area))
        scrollBar += style->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, &area);
    const qreal margins = 2 * area.document()->documentMargin() + area.cursorWidth() + 2;
    return static_cast<int>(std::ceil(longest + margins)) + 2 * area.frameWidth() + scrollBar;
}

}  // namespace

HostInfoDialog::HostInfoDialog(QWidget* owner, const QString& text, const QString& title, Width width)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_text(new InfoText(this)),
      m_copy(new QPushButton(uiText(text::kCopyToClipboard), this)),
      m_close(new QPushButton(uiText(text::kClose), this))
{
    setWindowTitle(title.isEmpty() ? uiText(text::kHostInfoCaption) : title);
    QRect textRect = dialogRect(0, 5, 370, 220);

    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setAccessibleName(windowTitle());
    // Only the face changes to the fixed-pitch one; size, weight and the rest stay the dialog's.
    QFont font = m_text->font();
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies(fixed.families());
    font.setFamily(fixed.family());
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    m_text->setFont(font);
    // One tab stop distance of one horizontal dialog unit: a tab shows as a narrow gap.
    m_text->setTabStopDistance(std::max(1.0, applicationDialogBase().width / 4.0));
    m_text->setPlainText(text);

    // The text area spans the window, so the window grows by what the text area lacks.
    int extra = 0;
    if (width == Width::FitLines) {
        const int available = screen() ? screen()->availableGeometry().width() : 0;
        const int room = std::max(0, available - dialogSize(370, 250).width());
        extra = std::clamp(textAreaWidthFor(*m_text, text) - textRect.width(), 0, room);
    }
    textRect.setWidth(textRect.width() + extra);
    setFixedSize(dialogSize(370, 250) + QSize(extra, 0));
    m_text->setGeometry(textRect);

    // Linux fonts run wider than the layout's units allow for: the button keeps its centre and
    // grows until its caption fits.
    // A wider window keeps the copy button in its middle and the close button at its right.
    QRect copyRect = dialogRect(152, 230, 65, 14).translated(extra / 2, 0);
    if (const int needed = m_copy->sizeHint().width(); needed > copyRect.width()) {
        const int centre = copyRect.center().x();
        copyRect.setWidth(needed);
        copyRect.moveLeft(centre - needed / 2);
    }
    m_copy->setGeometry(copyRect);
    m_close->setGeometry(dialogRect(315, 230, 50, 14).translated(extra, 0));
    m_close->setDefault(true);
    connect(m_copy, &QPushButton::clicked, this, &HostInfoDialog::copyToClipboard);
    connect(m_close, &QPushButton::clicked, this, [this] { done(0); });
    m_text->setFocus();
}

void HostInfoDialog::copyToClipboard()
{
    m_text->selectAll();
    m_text->copy();
    QTextCursor cursor = m_text->textCursor();
    cursor.movePosition(QTextCursor::Start);
    m_text->setTextCursor(cursor);
}

void showHostInfo(QWidget* owner, const QString& text, const QString& title, HostInfoDialog::Width width,
                  const HostInfoShown& shown)
{
    HostInfoDialog window(owner, text, title, width);
    if (const HostInfoShown& hook = shown) {
        QTimer::singleShot(0, &window, [&window, hook] {
            hook(window);
            if (window.isVisible())
                window.done(0);
        });
    }
    window.exec();
}

}  // namespace tarvelin
