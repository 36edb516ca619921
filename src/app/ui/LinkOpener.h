// Opening a link (web page, mail address) through the desktop, and telling the user in a box
// when the desktop cannot, instead of failing without a word.
#pragma once

#include <functional>

class QUrl;
class QWidget;

namespace tarvelin {

// Where links go instead of the desktop (a test keeps them); empty: the desktop.
using UrlOpener = std::function<void(const QUrl&)>;

// Hands url to the desktop (web browser, mail program), or to opener when there is one. When the
// desktop cannot open it, a warning box over parent, titled like parent's window, says so and
// gives the address as plain text to open or copy by hand. Returns whether the link was handed
// over; false after the box was closed.
bool openLinkOrTell(QWidget* parent, const QUrl& url, const UrlOpener& opener = {});

}  // namespace tarvelin
