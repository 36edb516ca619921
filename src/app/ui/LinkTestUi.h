// The Link Test's dialogs as the window shows them: run by the UI thread at the Link Test
// thread's request, which waits for the answer.
#pragma once

#include "app/LinkTestDialogs.h"

class QWidget;

namespace tarvelin {

class WindowPresenter;
struct Desktop;

class LinkTestUi final : public LinkTestDialogs {
public:
    // mainWindow owns the boxes and outlives every Link Test; desktop's seams stand in for the
    // boxes and the results dialog's user where set.
    LinkTestUi(QWidget* mainWindow, WindowPresenter& presenter, const Desktop& desktop)
        : m_mainWindow(mainWindow), m_presenter(presenter), m_desktop(desktop)
    {
    }
    // "Link Test Results": plain text; Yes/No with the information icon, OK without icon, or OK
    // with the warning icon.
    bool messageBox(const std::string& caption, const std::string& text, Box kind,
                    const CancelSignal& giveUp) override;
    // The results dialog, modal over the main window; returns when the user closes it.
    void showResults(const LinkTestResults& results, const CancelSignal& giveUp) override;

private:
    QWidget* m_mainWindow;
    WindowPresenter& m_presenter;
    const Desktop& m_desktop;
};

}  // namespace tarvelin
