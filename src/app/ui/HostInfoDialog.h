// The host information window: "Extended Information", a long read-only text in a fixed-pitch
// font with a copy button. Shows WHOIS replies and the diagnostic report.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tarvelin {

class HostInfoDialog final : public QDialog {
    Q_OBJECT
public:
    // Control ids of the window.
    static constexpr int kTextId = 1009;
    static constexpr int kCopyId = 1016;
    static constexpr int kCloseId = 1;

    HostInfoDialog(QWidget* owner, const QString& text);

    QPlainTextEdit* textArea() const { return m_text; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* closeButton() const { return m_close; }

    // "&Copy to Clipboard": the whole text onto the clipboard, then nothing selected.
    void copyToClipboard();

private:
    QPlainTextEdit* m_text;
    QPushButton* m_copy;
    QPushButton* m_close;
};

// Modal over owner; returns when the user closes it. The text is shown as it is.
void ShowHostInfo(QWidget* owner, const QString& text);

// Tests: called with the window once its modal loop runs; the hook may read it and press its
// buttons. The window is closed after the hook if the hook left it open. Empty: no hook.
using HostInfoHook = std::function<void(HostInfoDialog& window)>;
void SetHostInfoHookForTests(HostInfoHook hook);

}  // namespace tarvelin
