// Puts back every test hook a Link Test window test may set, so that the next test starts with
// the real message boxes, results dialog, mail program, host information window, row menu and
// WHOIS server.
#pragma once

#include "shared/ui/HostInfoDialog.h"
#include "app/ui/RowMenu.h"
#include "app/ui/LinkTestUi.h"
#include "app/ui/ResultsDialog.h"
#include "app/ui/WhoisCommand.h"

#include <optional>

namespace tarvelin::test {

inline void clearWindowTestHooks()
{
    LinkTestUi::setMessageBoxHookForTests(nullptr);
    LinkTestUi::setResultsHookForTests(nullptr);
    ResultsDialog::setMailHookForTests(nullptr);
    setHostInfoHookForTests(nullptr);
    setRowMenuHookForTests(nullptr);
    setWhoisTargetForTests(std::nullopt);
}

}  // namespace tarvelin::test
