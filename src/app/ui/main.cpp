// Entry point: one main window until the user closes it; or, with report options, a run on
// the console without any window (CommandLine.h).
#include "app/ui/CommandLine.h"
#include "app/ui/MainWindow.h"
#include "shared/ui/UiThread.h"
#include "linktest/LinkTest.h"
#include "poll/PollEngine.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    // Decided before any application object: a report must not need a display.
    if (tarvelin::wantsCommandLineMode(argc, argv))
        return tarvelin::runCommandLineMode(argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    // The icon of the desktop entry, for every window; the desktop file name lets a Wayland
    // compositor find the entry (and its icon) for the window.
    QApplication::setDesktopFileName(QStringLiteral(TARVELIN_APP_ID));
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tarvelin-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    {
        tarvelin::MainWindow window;
        window.show();
        app.exec();
        // The window is closed: release what waits for it, then end the threads that use it
        // before its widgets go.
        tarvelin::ui::shutDownUi();
        tarvelin::endLinkTest();
        tarvelin::stopPollThread();
    }
    return 0;
}
