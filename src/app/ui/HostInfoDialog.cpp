// The host information window.
#include "app/ui/HostInfoDialog.h"

#include "app/StringTable.h"
#include "app/ui/DialogMetrics.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace tarvelin {

namespace {

HostInfoHook& hostInfoHook()
{
    static HostInfoHook hook;
    return hook;
}

QString fromText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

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

}  // namespace

HostInfoDialog::HostInfoDialog(QWidget* owner, const QString& text)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_text(new InfoText(this)),
      m_copy(new QPushButton(fromText(text::kCopyToClipboard), this)),
      m_close(new QPushButton(fromText(text::kClose), this))
{
    setWindowTitle(fromText(text::kHostInfoCaption));
    setFixedSize(dialogSize(370, 250));

    m_text->setGeometry(dialogRect(0, 5, 370, 220));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setAccessibleName(fromText(text::kHostInfoCaption));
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

    // Linux fonts run wider than the layout's units allow for: the button keeps its centre and
    // grows until its caption fits.
    QRect copyRect = dialogRect(152, 230, 65, 14);
    if (const int needed = m_copy->sizeHint().width(); needed > copyRect.width()) {
        const int centre = copyRect.center().x();
        copyRect.setWidth(needed);
        copyRect.moveLeft(centre - needed / 2);
    }
    m_copy->setGeometry(copyRect);
    m_close->setGeometry(dialogRect(315, 230, 50, 14));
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

void ShowHostInfo(QWidget* owner, const QString& text)
{
    HostInfoDialog window(owner, text);
    if (const HostInfoHook& hook = hostInfoHook()) {
        QTimer::singleShot(0, &window, [&window, hook] {
            hook(window);
            if (window.isVisible())
                window.done(0);
        });
    }
    window.exec();
}

void SetHostInfoHookForTests(HostInfoHook hook) { hostInfoHook() = std::move(hook); }

}  // namespace tarvelin
