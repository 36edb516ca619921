// The Link Test's message box and results dialog, run by the UI thread while the Link Test
// thread waits for them.
#include "app/ui/LinkTestUi.h"

#include "app/ui/Desktop.h"
#include "app/ui/ResultsDialog.h"
#include "shared/CancelSignal.h"
#include "shared/ui/DialogMetrics.h"
#include "shared/ui/UiThread.h"

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tarvelin {

namespace {

// Runs a modal dialog on the UI thread and waits for its answer. The dialog's call holds only
// copies and shared state, so it may outlive the wait: the wait ends early when the program
// closes (the window and the waiting thread may then be gone before the dialog returns).
bool runModalOnUi(std::function<bool()> show, const CancelSignal& giveUp)
{
    const auto givenUp = [&giveUp] { return ui::uiShuttingDown() || giveUp.fired(); };
    if (ui::isUiThread())
        return show();
    struct Answer {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        bool value = false;
        std::atomic<bool> abandoned{false};  // the test gave up waiting: nothing is shown any more
    };
    auto answer = std::make_shared<Answer>();
    ui::postToUi([answer, show = std::move(show)] {
        const bool value = ui::uiShuttingDown() || answer->abandoned.load() ? false : show();
        {
            const std::lock_guard lock(answer->mutex);
            answer->done = true;
            answer->value = value;
        }
        answer->ready.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    while (!answer->done) {
        answer->ready.wait_for(lock, std::chrono::milliseconds(20));
        if (!answer->done && givenUp()) {
            answer->abandoned = true;
            return false;
        }
    }
    return answer->value;
}

}  // namespace

bool LinkTestUi::messageBox(const std::string& caption, const std::string& text, Box kind,
                            const CancelSignal& giveUp)
{
    if (m_desktop.messageBox)
        return m_desktop.messageBox(caption, text, kind);

    const QPointer<QWidget> owner(m_mainWindow);
    return runModalOnUi([owner, caption, text, kind] {
        if (!owner)
            return false;
        const QPointer<QMessageBox> box = new QMessageBox(owner);
        box->setWindowTitle(QString::fromStdString(caption));
        box->setTextFormat(Qt::PlainText);  // the host name comes from a reverse lookup
        box->setText(QString::fromStdString(text));
        if (kind == Box::YesNoInformation) {
            box->setIcon(QMessageBox::Information);
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box->setDefaultButton(QMessageBox::Yes);
        } else {
            box->setIcon(kind == Box::Warning ? QMessageBox::Warning : QMessageBox::NoIcon);
            box->setStandardButtons(QMessageBox::Ok);
        }
        const int answer = box->exec();
        delete box.data();  // gone already if the main window went meanwhile
        return answer == QMessageBox::Yes || answer == QMessageBox::Ok;
    }, giveUp);
}

void LinkTestUi::showResults(const LinkTestResults& results, const CancelSignal& giveUp)
{
    const QPointer<QWidget> owner(m_mainWindow);
    WindowPresenter* presenter = &m_presenter;
    const Desktop* desktop = &m_desktop;
    runModalOnUi(
        [owner, presenter, desktop, results] {
            if (!owner)
                return false;
            const QPointer<ResultsDialog> dialog =
                new ResultsDialog(owner, *presenter, *desktop, results, applicationDialogBase());
            if (const auto& shown = desktop->resultsShown)
                QTimer::singleShot(0, dialog, [dialog, shown] {
                    if (dialog)
                        shown(*dialog);
                });
            dialog->exec();
            delete dialog.data();
            return true;
        },
        giveUp);
}

}  // namespace tarvelin
