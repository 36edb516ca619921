// Preloaded into the installed program by the install test (LD_PRELOAD): once the main window
// is on the screen it is closed as a user closes it, so the program saves its settings and ends.
// Not part of the program.
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace {

void closeWhenShown()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isWindow() && w->isVisible()) {  // the program's one window
                timer->stop();
                w->close();
                return;
            }
        }
    });
    timer->start(50);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(closeWhenShown)
