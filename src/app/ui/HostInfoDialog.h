// The host information window: "Extended Information", a long read-only text in a fixed-pitch
// font with a copy button. Shows WHOIS replies and the diagnostic report.
#pragma once

#include <QString>

class QWidget;

namespace tarvelin {

// Modal over owner; returns when the user closes it.
void ShowHostInfo(QWidget* owner, const QString& text);

}  // namespace tarvelin
