// The Link Test's dialogs, shown by the UI thread at the Link Test thread's request.
#pragma once

#include "linktest/LinkTest.h"

#include <functional>

class QWidget;

namespace tarvelin {

class ResultsDialog;

class LinkTestUi final : public LinkTestDialogs {
public:
    LinkTestUi(QWidget* mainWindow, WindowPort& port) : m_mainWindow(mainWindow), m_port(port) {}
    // "Link Test Results": plain text; Yes/No with the information icon, OK without icon, or OK
    // with the warning icon.
    bool messageBox(const std::string& caption, const std::string& text, Box kind) override;
    // The results dialog, modal over the main window; returns when the user closes it.
    void showResults(const std::string& report, const Diagnosis& diagnosis) override;
    bool shuttingDown() const override;

    // Tests: answers the message boxes instead of showing them (called on the Link Test thread).
    using MessageBoxHook = std::function<bool(const std::string& caption, const std::string& text, Box kind)>;
    static void setMessageBoxHookForTests(MessageBoxHook hook);
    // Tests: called on the UI thread with the results dialog once its modal loop runs; the hook
    // may inspect it, press its buttons and must close it.
    using ResultsHook = std::function<void(ResultsDialog& dialog)>;
    static void setResultsHookForTests(ResultsHook hook);

private:
    QWidget* m_mainWindow;  // owner of the boxes; outlives the Link Test
    WindowPort& m_port;
};

}  // namespace tarvelin
