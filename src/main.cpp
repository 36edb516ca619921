// Entry point: one main window until the user closes it; or, with the options of the command
// line's modes, a run on the console without any window (console/ui/CommandLine.h).
#include "app/ui/Artwork.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Translations.h"
#include "console/ui/CommandLine.h"
#include "probes/OwnerLookup.h"

#include <QApplication>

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
    QApplication::setWindowIcon(tarvelin::art::windowIcon());
    // The window speaks the desktop's language; the console's texts above stay English, as the
    // scripts and the providers reading them expect.
    const tarvelin::Translations translations;
    {
        // Its destructor ends every operation before the widgets go.
        tarvelin::WindowSetup setup;
        setup.engine.owners = tarvelin::systemOwnerLookup();  // each hop's network, in the background
        tarvelin::MainWindow window(std::move(setup));
        window.show();
        app.exec();
    }
    return 0;
}
