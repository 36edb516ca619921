// Who is: the engine's query, and its reply in the host information window.
#include "app/ui/WhoisCommand.h"

#include "app/WindowPresenter.h"
#include "app/ui/Desktop.h"
#include "probes/Whois.h"
#include "shared/ui/HostInfoDialog.h"
#include "shared/ui/UiThread.h"

#include <QPointer>
#include <QStringDecoder>

namespace tarvelin {

namespace {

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

OperationId whoIs(QWidget* window, WindowPresenter& presenter, const Desktop& desktop, const std::string& host,
                  const std::string& preface, std::optional<IpAddress> address,
                  std::function<void(const QString&)> tell)
{
    const QPointer<QWidget> owner(window);
    const HostInfoShown shown = desktop.hostInfoShown;
    // The status texts come on the query's thread (an answer without a query on this one); the
    // window that asked shows them, if it is still there.
    std::function<void(const std::string&)> onStatus;
    if (tell)
        onStatus = [owner, tell](const std::string& status) {
            ui::postToUi([owner, tell, text = QString::fromStdString(status)] {
                if (owner)
                    tell(text);
            });
        };
    // The reply comes on the query's thread; the window that asked shows it, if it is still there.
    return presenter.whois(
        host,
        [owner, shown, preface](const std::string& reply) {
            ui::postToUi([owner, shown, preface, text = displayLineEnds(reply)] {
                if (owner)
                    showHostInfo(owner,
                                 QString::fromStdString(preface.empty() ? preface : preface + "\n") + decodeReply(text),
                                 {}, HostInfoDialog::Width::Fixed, shown);
            });
        },
        std::move(onStatus), address);
}

}  // namespace tarvelin
