// Who is: runs the WHOIS query on a command thread under the wait cursor, reports on the main
// window's status line and shows a non-empty reply in the host information window.
#include "app/ui/WhoisCommand.h"

#include "shared/StringTable.h"
#include "shared/WindowPort.h"
#include "shared/ui/HostInfoDialog.h"
#include "shared/ui/BackgroundTask.h"

#include <QPointer>
#include <QStringDecoder>

#include <memory>

namespace tarvelin {

namespace {

std::optional<WhoisTarget>& testTarget()
{
    static std::optional<WhoisTarget> target;
    return target;
}

// WHOIS servers answer in UTF-8 today, older ones in Latin-1; anything that is not valid UTF-8
// is read as Latin-1 so that no byte is lost.
QString decodeReply(const std::string& text)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError())
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return decoded;
}

}  // namespace

void setWhoisTargetForTests(std::optional<WhoisTarget> target)
{
    testTarget() = std::move(target);
}

void whoIs(QWidget* window, WindowPort& mainWindow, BackgroundTask& task, std::string host)
{
    if (host.empty() || task.running())
        return;
    mainWindow.setStatusText(formatText(text::kWhoisRunning, {host}));

    const WhoisTarget target =
        testTarget() ? *testTarget() : WhoisTarget{std::string(loadString(sid::kWhoisServer)), {}};
    auto reply = std::make_shared<std::string>();
    task.start(
        [&mainWindow, target, host = std::move(host), reply](const CancelSignal& cancel) {
            const WhoisOutcome outcome = queryWhois(target.server, host, *reply, target.options, &cancel);
            if (cancel.fired()) {
                reply->clear();
                return;  // the window is going: nothing more to show
            }
            const std::string status = outcome.ok()
                                           ? std::string(text::kWhoisSuccessful)
                                           : whoisFailureText(outcome, host, target.server, target.options);
            // Kept as the reply buffer has always held it: CR before every LF.
            *reply = convertLineEnds(*reply);
            mainWindow.setStatusText(status);
        },
        [owner = QPointer<QWidget>(window), reply] {
            if (owner && !reply->empty())
                showHostInfo(owner, decodeReply(displayLineEnds(*reply)));
        });
}

}  // namespace tarvelin
