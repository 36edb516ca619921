// Opening a link (web page, mail address) through the desktop, and telling the user in a box
// when the desktop cannot, instead of failing without a word.
#pragma once

class QUrl;
class QWidget;

namespace tarvelin {

// Hands url to the desktop (web browser, mail program), through the test seam of
// setLinkOpenerForTests when one is set. When the desktop cannot open it, a warning box over
// parent, titled like parent's window, says so and gives the address as plain text to open or
// copy by hand. Returns whether the link was handed over; false after the box was closed.
bool openLinkOrTell(QWidget* parent, const QUrl& url);

}  // namespace tarvelin
