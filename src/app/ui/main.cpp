// Entry point: one main window until the user closes it. The command line is not used.
#include "app/ui/MainWindow.h"
#include "app/ui/UiThread.h"
#include "linktest/LinkTest.h"
#include "poll/PollEngine.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvelin"));
    {
        tarvelin::MainWindow window;
        window.show();
        app.exec();
        // The window is closed: release what waits for it, then end the threads that use it
        // before its widgets go.
        tarvelin::ui::shutDownUi();
        tarvelin::EndLinkTest();
        tarvelin::StopPollThread();
    }
    return 0;
}
