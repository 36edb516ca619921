// The host information window: a long read-only text in a fixed-pitch font with a copy button.
// Shows WHOIS replies ("Extended Information") and the diagnostic report (a title of its own,
// and as wide as the report's lines).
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

    // Fixed: the window's own width, long lines scroll sideways. FitLines: the window widens
    // until the longest line shows whole, up to the width of the screen's work area.
    enum class Width { Fixed, FitLines };

    // An empty title gives "Extended Information".
    HostInfoDialog(QWidget* owner, const QString& text, const QString& title = {}, Width width = Width::Fixed);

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

// Called with the window once its modal loop runs (a test reads it and presses its buttons; the
// window is closed after it if it left it open). Empty: the user alone closes it.
using HostInfoShown = std::function<void(HostInfoDialog& window)>;

// Modal over owner; returns when the user closes it. The text is shown as it is. An empty title
// gives "Extended Information".
void showHostInfo(QWidget* owner, const QString& text, const QString& title = {},
                  HostInfoDialog::Width width = HostInfoDialog::Width::Fixed, const HostInfoShown& shown = {});

}  // namespace tarvelin
