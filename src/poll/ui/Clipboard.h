// Copy command: the ResultList's text table onto the clipboard.
#pragma once

namespace tarvelin {
class WindowPort;
void CopyTableToClipboard(WindowPort& window);
}  // namespace tarvelin
