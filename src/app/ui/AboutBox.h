// The About box: the program's icon, name and version, the author line, an e-mail link and a web
// link, and the distribution notice.
#pragma once

#include "app/ui/LinkOpener.h"

#include <QDialog>

class QWidget;

namespace tarvelin {

// Control ids of the About box.
namespace about {
inline constexpr int kVersion = 1021;
inline constexpr int kMailLink = 3;
inline constexpr int kWebLink = 40015;
inline constexpr int kOk = 1;
}  // namespace about

class AboutBox final : public QDialog {
    Q_OBJECT
public:
    // opener: where the box's links go (empty: the desktop).
    explicit AboutBox(QWidget* parent, UrlOpener opener = {});

protected:
    // Escape does not close the box; Enter (OK), OK and the window's close button do.
    void keyPressEvent(QKeyEvent* event) override;
    // Centres the box over its parent when it first shows.
    void showEvent(QShowEvent* event) override;

private:
    bool m_placed = false;  // centred already (a box shown again stays where the user put it)
};

// Shows the About box modally over parent (the main window), centred over it.
void runAboutBox(QWidget* parent, const UrlOpener& opener = {});

}  // namespace tarvelin
