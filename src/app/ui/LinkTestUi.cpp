// The Link Test's message box and results dialog, run by the UI thread while the Link Test
// thread waits for them.
#include "app/ui/LinkTestUi.h"

#include "shared/ui/DialogMetrics.h"

#include "shared/ui/UiThread.h"
#include "app/ui/ResultsDialog.h"

#include <QMessageBox>
#include <QMutex>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tarvelin {

namespace {

QMutex g_hookMutex;
LinkTestUi::MessageBoxHook g_messageBoxHook;
LinkTestUi::ResultsHook g_resultsHook;

bool givenUp() { return ui::uiShuttingDown() || linkTestCancelRequested(); }

// Runs a modal dialog on the UI thread and waits for its answer. The dialog's call holds only
// copies and shared state, so it may outlive the wait: the wait ends early when the program
// closes (the window and the waiting thread may then be gone before the dialog returns).
bool runModalOnUi(std::function<bool()> show)
{
    if (ui::isUiThread())
        return show();
    struct Answer {
        std::mutex mutex;
        std::condition_variable ready;
        bool done = false;
        bool value = false;
    };
    auto answer = std::make_shared<Answer>();
    ui::postToUi([answer, show = std::move(show)] {
        const bool value = givenUp() ? false : show();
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
        if (!answer->done && givenUp())
            return false;
    }
    return answer->value;
}

}  // namespace

void LinkTestUi::setMessageBoxHookForTests(MessageBoxHook hook)
{
    const QMutexLocker lock(&g_hookMutex);
    g_messageBoxHook = std::move(hook);
}

void LinkTestUi::setResultsHookForTests(ResultsHook hook)
{
    const QMutexLocker lock(&g_hookMutex);
    g_resultsHook = std::move(hook);
}

bool LinkTestUi::shuttingDown() const { return ui::uiShuttingDown(); }

bool LinkTestUi::messageBox(const std::string& caption, const std::string& text, Box kind)
{
    MessageBoxHook hook;
    {
        const QMutexLocker lock(&g_hookMutex);
        hook = g_messageBoxHook;
    }
    if (hook)
        return hook(caption, text, kind);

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
    });
}

void LinkTestUi::showResults(const std::string& report, const Diagnosis& diagnosis)
{
    const QPointer<QWidget> owner(m_mainWindow);
    WindowPort* port = &m_port;
    runModalOnUi([owner, port, report, diagnosis] {
        if (!owner)
            return false;
        const QPointer<ResultsDialog> dialog =
            new ResultsDialog(owner, *port, report, applicationDialogBase(), diagnosis);
        ResultsHook hook;
        {
            const QMutexLocker lock(&g_hookMutex);
            hook = g_resultsHook;
        }
        if (hook)
            QTimer::singleShot(0, dialog, [dialog, hook] {
                if (dialog)
                    hook(*dialog);
            });
        dialog->exec();
        delete dialog.data();
        return true;
    });
}

}  // namespace tarvelin
