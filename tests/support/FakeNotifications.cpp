// The tests' notification service and the calls it keeps.
#include "support/FakeNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>

namespace tarvelin::test {

// Runs a fake desktop notification service on its own thread and keeps each call for the test to
// inspect. The constructor starts the thread and waits up to ten seconds for run() to report
// ready, which it does even when registration failed, so serving() tells the outcome. Bus calls
// reach the FakeNotificationService slots on that thread, and these go through record(), which
// stores them under m_mutex and signals m_changed to wake waitForCalls() on the test's side.
FakeNotifications::FakeNotifications(const std::string& address, QStringList capabilities,
                                     std::chrono::milliseconds answerDelay)
    : m_address(address), m_capabilities(std::move(capabilities)), m_answerDelay(answerDelay)
{
    start();
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_ready; });
}

FakeNotifications::~FakeNotifications()
{
    quit();
    wait();
    // QThread's own join is invisible to the thread sanitizer (Qt is not built with it): the
    // thread's last word is said under the lock, and heard here.
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_finished; });
}

void FakeNotifications::run()
{
    // Connection names are process-wide in Qt, so the object's address keeps several services
    // apart.
    const QString name = QStringLiteral("fake-notifications-%1").arg(reinterpret_cast<quintptr>(this));
    {
        // The inner scope ends the bus handle and the service object before the connection is
        // dropped by name.
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(m_address), name);
        FakeNotificationService service(*this);
        const bool serving =
            bus.isConnected() &&
            bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                               QDBusConnection::ExportAllSlots) &&
            bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
        {
            const std::lock_guard lock(m_mutex);
            m_serving = serving;
            m_ready = true;
            m_changed.notify_all();
        }
        if (serving)
            exec();
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QDBusConnection::disconnectFromBus(name);
    const std::lock_guard lock(m_mutex);
    m_finished = true;
    m_changed.notify_all();
}

uint32_t FakeNotifications::record(const QString& method, const QVariantList& args)
{
    // The delay runs before the lock is taken, so readers aren't blocked meanwhile, and a delayed
    // call is recorded only once its delay is over.
    if (m_answerDelay.count() > 0)
        QThread::msleep(static_cast<unsigned long>(m_answerDelay.count()));
    NotificationCall call{method, args, 0};
    {
        const std::lock_guard lock(m_mutex);
        if (method == QLatin1String("Notify")) {
            // Argument 1 is replacesId. With m_nextId at 7, two new notifications get 7 and 8; one
            // replacing 7 gets 7 again and uses up no id.
            const uint32_t replaces = args.value(1).toUInt();
            call.answer = replaces != 0 ? replaces : m_nextId++;
        }
        m_calls.push_back(call);
        m_changed.notify_all();
    }
    return call.answer;
}

std::vector<NotificationCall> FakeNotifications::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<NotificationCall> FakeNotifications::calls(const QString& method) const
{
    std::vector<NotificationCall> out;
    // calls() takes the non-recursive m_mutex itself, so it must not be held here; the loop
    // filters a copy.
    for (const NotificationCall& call : calls())
        if (call.method == method)
            out.push_back(call);
    return out;
}

bool FakeNotifications::waitForCalls(const QString& method, size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    // Counts from the first call ever kept, so calls that came before the wait count too.
    return m_changed.wait_for(lock, limit, [&] {
        size_t n = 0;
        for (const NotificationCall& call : m_calls)
            n += call.method == method ? 1 : 0;
        return n >= count;
    });
}

QStringList FakeNotificationService::GetCapabilities()
{
    m_owner.record(QStringLiteral("GetCapabilities"), {});
    return m_owner.capabilities();
}

uint FakeNotificationService::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                     const QString& summary, const QString& body, const QStringList& actions,
                                     const QVariantMap& hints, int expireTimeout)
{
    // The list keeps the parameter order, because record() reads the replaced id by position.
    return m_owner.record(QStringLiteral("Notify"), {appName, replacesId, appIcon, summary, body, actions, hints,
                                                     expireTimeout});
}

void FakeNotificationService::CloseNotification(uint id)
{
    m_owner.record(QStringLiteral("CloseNotification"), {id});
}

}  // namespace tarvelin::test
