// Desktop: the window's side effects outside the program, and the modal windows that wait for
// the user, one seam each. The main window hands it down to its dialogs; every empty member is
// the real thing (the desktop's browser and mail program, real boxes and menus). Tests hand in
// their own, so that a test reads like a user's session.
#pragma once

#include "app/LinkTestDialogs.h"
#include "app/ui/LinkOpener.h"
#include "app/ui/RowMenu.h"
#include "monitor/AlertNotifier.h"
#include "shared/ui/HostInfoDialog.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace tarvelin {

class ResultsDialog;

struct Desktop {
    // The web site and the About box's links.
    UrlOpener openUrl;
    // The report's mailto: URL, for the mail program.
    UrlOpener sendMail;
    // The Link Test's boxes: the answer the user gives (true for Yes and OK).
    std::function<bool(const std::string& caption, const std::string& text, LinkTestDialogs::Box kind)> messageBox;
    // Called with the results dialog once its modal loop runs; it must close the dialog.
    std::function<void(ResultsDialog& dialog)> resultsShown;
    // Called with the host information window (a WHOIS reply, the report) once it runs.
    HostInfoShown hostInfoShown;
    // Picks from a row menu instead of showing it.
    RowMenuPick rowMenu;
    // Told of every text the status line announces to assistive tools.
    std::function<void(const QString&)> announce;
    // The polled host's alerts: the desktop's notifications (the session bus's service).
    std::shared_ptr<AlertNotifier> alerts;
    // The recording File > Open Recording opens, instead of the file dialog; empty: cancelled.
    std::function<QString(QWidget* parent)> chooseRecording;
};

}  // namespace tarvelin
