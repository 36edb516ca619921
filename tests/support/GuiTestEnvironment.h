// The QApplication of a GUI test program, registered by including this header, and helpers that
// let the event loop run. The application lives from before the first test to after the last one
// (a static one would outlive Qt's own globals).
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace tarvelin::test {

class GuiEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "tarvelin_gui_test";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

// gtest owns registered environments; inline, so a program gets one however many files include it.
[[maybe_unused]] inline ::testing::Environment* const kGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// How pumpUntil lets queued events run between two looks at its condition.
enum class Pump {
    ForAWhile,  // up to 10 ms of events, also those posted meanwhile
    OnePass,    // only what is queued now, so that the wait ends right after the awaited event
};

// Serves the UI thread until condition holds; false when the bound passed first (a generous bound
// that only keeps a fault from hanging). The short sleep leaves the cores to the threads the test
// waits for.
inline bool pumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds bound = std::chrono::seconds(30), Pump pump = Pump::ForAWhile)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (pump == Pump::OnePass)
            QApplication::processEvents(QEventLoop::AllEvents);
        else
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(pump == Pump::OnePass ? 1 : 2));
    }
    return true;
}

// Runs a command of a main window and serves the UI thread until the command (Ping, DNS lookup,
// Who is, a trace's start) has ended and the window shows its outcome. False when it did not
// end within the bound.
template <class Window>
bool runAndWait(Window& window, int command, std::chrono::milliseconds bound = std::chrono::seconds(60))
{
    window.runCommand(command);
    const bool ended = pumpUntil([&] { return !window.commandRunning(); }, bound);
    window.refreshNow();
    return ended;
}

// Lets what is already queued run: shows, layouts, paints.
inline void pumpEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Acts on the first modal widget of type T once it is up: act runs inside the box's own modal
// loop, where the test's code would otherwise never get to run.
template <class T>
void whenModal(std::function<void(T*)> act)
{
    auto* timer = new QTimer(qApp);  // the application owns it should no box ever come
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto* box = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(box);
        }
    });
    timer->start();
}

}  // namespace tarvelin::test
