// The hand-over of a link to the desktop, with a box when it fails.
#include "app/ui/LinkOpener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

namespace tarvelin {

bool openLinkOrTell(QWidget* parent, const QUrl& url, const UrlOpener& opener)
{
    if (opener) {
        opener(url);
        return true;
    }
    if (QDesktopServices::openUrl(url))
        return true;

    // The same words as the report's mail box: what could not be started, then what to do.
    const bool mail = url.scheme().compare(QStringLiteral("mailto"), Qt::CaseInsensitive) == 0;
    const QString message =
        mail ? QCoreApplication::translate("LinkOpener", "No mail program could be started for the address.  "
                                                         "Write to %1 from your own mail program.")
                   .arg(url.path())
             : QCoreApplication::translate("LinkOpener", "No web browser could be started for the link.  Open %1 "
                                                         "in your browser yourself.")
                   .arg(url.toString());
    const QString title = parent ? parent->window()->windowTitle() : QString();
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // an address is never read as markup
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.exec();
    return false;
}

}  // namespace tarvelin
