// The Link Test's dialogs, shown by the UI thread at the Link Test thread's request.
#pragma once

#include "linktest/LinkTest.h"

class QWidget;

namespace tarvelin {

class LinkTestUi final : public LinkTestDialogs {
public:
    LinkTestUi(QWidget* mainWindow, WindowPort& port) : m_mainWindow(mainWindow), m_port(port) {}
    bool messageBox(const std::string& caption, const std::string& text, Box kind) override;
    void showResults(const std::string& report) override;

private:
    QWidget* m_mainWindow;  // owner of the boxes; outlives the Link Test
    WindowPort& m_port;
};

}  // namespace tarvelin
