// The main window's Desktop seams wired to hooks a test may set and change while the window is
// open (the window keeps its own copy of the Desktop it was built with). An empty hook is the
// user who closes what opens: the host information window and the results dialog close at once,
// a row menu picks nothing, the mail is dropped. The Link Test's boxes stay the real ones unless
// messageBox is set before the window is built.
#pragma once

#include "app/ui/Desktop.h"
#include "app/ui/ResultsDialog.h"
#include "shared/ui/HostInfoDialog.h"

#include <QMenu>
#include <QPushButton>
#include <QUrl>

#include <functional>

namespace tarvelin::test {

class WindowTestHooks final {
public:
    // Fills the Desktop the window is built with; the hooks must outlive the window.
    void install(Desktop& desktop)
    {
        desktop.sendMail = [this](const QUrl& url) {
            if (sendMail)
                sendMail(url);
        };
        desktop.hostInfoShown = [this](HostInfoDialog& view) {
            if (hostInfoShown)
                hostInfoShown(view);
            else
                view.closeButton()->click();
        };
        desktop.resultsShown = [this](ResultsDialog& dialog) {
            if (resultsShown)
                resultsShown(dialog);
            else
                dialog.okButton()->click();
        };
        desktop.rowMenu = [this](QMenu& menu) -> QAction* {
            return rowMenu ? rowMenu(menu) : nullptr;
        };
        if (messageBox)
            desktop.messageBox = [this](const std::string& caption, const std::string& text, LinkTestDialogs::Box kind) {
                return messageBox(caption, text, kind);
            };
    }

    // The first four are set and called on the UI thread; messageBox is called on a Link
    // Test's thread, so it is set once, before install().
    std::function<void(const QUrl&)> sendMail;
    std::function<void(HostInfoDialog&)> hostInfoShown;
    std::function<void(ResultsDialog&)> resultsShown;
    std::function<QAction*(QMenu&)> rowMenu;
    std::function<bool(const std::string&, const std::string&, LinkTestDialogs::Box)> messageBox;
};

}  // namespace tarvelin::test
