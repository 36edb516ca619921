// Takes the screenshot of the About box over the real main window, offscreen.
//   about_screenshot <output file>
#include "shared/Options.h"
#include "app/ui/AboutBox.h"
#include "app/ui/MainWindow.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    QTemporaryDir settingsDir;  // a fresh settings file, so the user's own is never touched
    tarvelin::WindowSetup setup;
    setup.settingsPath = (settingsDir.path() + QStringLiteral("/TARVELIN.INI")).toStdString();
    setup.options.set(tarvelin::OptionId::Advanced, 1);
    tarvelin::MainWindow window(std::move(setup));
    window.show();
    tarvelin::AboutBox box(&window);
    box.show();
    QApplication::processEvents();
    const bool ok = box.grab().save(QString::fromLocal8Bit(argv[1]));
    std::printf("%s %s\n", ok ? "wrote" : "could not write", argv[1]);
    return ok ? 0 : 1;
}
