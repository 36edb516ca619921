// The alerts on the desktop: org.freedesktop.Notifications' Notify and CloseNotification, called
// from the notifier's own thread.
#include "monitor/ui/DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <map>
#include <optional>
#include <utility>

namespace tarvelin {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// After the bus could not be reached, the next try waits this long (a monitor without a desktop
// would otherwise try at every notice).
constexpr auto kRetryBus = std::chrono::seconds(30);
// After the service let a call go unanswered, notices are dropped for this long: a hung server
// would otherwise hold every notice for the whole time-out.
constexpr auto kRestHung = std::chrono::seconds(10);

// urgency hint values
constexpr uchar kNormal = 1;
constexpr uchar kCritical = 2;

// The host as a sentence names it: "Atlantic (203.0.113.10)", or the address alone.
QString hostText(const AlertNotice& notice)
{
    const QString address = QString::fromStdString(notice.address.text());
    const QString name = QString::fromStdString(notice.target);
    if (name.isEmpty() || name == address)
        return address;
    if (notice.address.isUnspecified())
        return name;
    return QCoreApplication::translate("DesktopNotifier", "%1 (%2)").arg(name, address);
}

}  // namespace

std::string notificationBody(const AlertNotice& notice, bool markup)
{
    const QString host = hostText(notice);
    QString body;
    if (notice.kind == AlertKind::BadSpell) {
        if (notice.change == AlertChange::Cleared && notice.rules.slowMs > 0)
            body = QCoreApplication::translate("DesktopNotifier", "%1 answers again within %2 ms")
                       .arg(host)
                       .arg(notice.rules.slowMs);
        else if (notice.change == AlertChange::Cleared)
            body = QCoreApplication::translate("DesktopNotifier", "%1 answers again").arg(host);
        else if (notice.lost >= notice.count)
            body = QCoreApplication::translate("DesktopNotifier", "%1 is losing probes: %2 in a row")
                       .arg(host)
                       .arg(notice.count);
        else if (notice.lost == 0)
            body = QCoreApplication::translate("DesktopNotifier",
                                               "%1 answers late: %2 probes in a row at %3 ms or later (up to %4 ms)")
                       .arg(host)
                       .arg(notice.count)
                       .arg(notice.rules.slowMs)
                       .arg(notice.worstMs);
        else
            body = QCoreApplication::translate(
                       "DesktopNotifier",
                       "%1 is losing probes or answering late: %2 in a row (%3 lost, answers up to %4 ms)")
                       .arg(host)
                       .arg(notice.count)
                       .arg(notice.lost)
                       .arg(notice.worstMs);
    } else {
        const int percent = notice.count > 0 ? (notice.lost * 100 + notice.count / 2) / notice.count : 0;
        if (notice.change == AlertChange::Cleared)
            body = QCoreApplication::translate("DesktopNotifier", "%1 loses few probes again: %2 of the last %3")
                       .arg(host)
                       .arg(notice.lost)
                       .arg(notice.count);
        else
            body = QCoreApplication::translate("DesktopNotifier", "%1 is losing %2 % of its probes: %3 of the last %4")
                       .arg(host)
                       .arg(percent)
                       .arg(notice.lost)
                       .arg(notice.count);
    }
    // Host names come from outside: where the server reads markup, they are only text. Only the
    // three characters markup gives a meaning to in text are escaped (some servers know no
    // other entity).
    if (markup) {
        body.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
        body.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
        body.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    }
    return body.toStdString();
}

// What the notifier remembers from one sending thread to the next (each started after the last
// one was joined): the notification each alert shows, and when the bus and the service may be
// tried again.
struct DesktopNotifier::Memory {
    std::map<std::pair<std::string, AlertKind>, uint32_t> shown;
    std::optional<std::chrono::steady_clock::time_point> lastTry;    // the bus could not be reached
    std::optional<std::chrono::steady_clock::time_point> restUntil;  // the service hung
};

// A connection of the sending thread, made for its notices and closed when they are sent.
class DesktopNotifier::Bus final {
public:
    Bus(const std::string& address, std::chrono::milliseconds callLimit, Memory& memory)
        : m_address(address), m_callLimit(static_cast<int>(callLimit.count())),
          m_name(QStringLiteral("tarvelin-notifier-%1").arg(s_connections.fetch_add(1))), m_shown(memory.shown),
          m_lastTry(memory.lastTry), m_restUntil(memory.restUntil)
    {
    }
    ~Bus()
    {
        if (m_connection)
            QDBusConnection::disconnectFromBus(m_name);
    }
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    void send(const AlertNotice& notice)
    {
        const Key key{notice.target, notice.kind};
        const auto shown = m_shown.find(key);
        if (notice.change == AlertChange::Withdrawn) {
            if (shown == m_shown.end())
                return;
            const uint32_t id = shown->second;
            m_shown.erase(shown);
            if (connected())
                call(QStringLiteral("CloseNotification"), {QVariant::fromValue(id)});
            return;
        }
        // A clearing the desktop never heard raised would come from nowhere.
        if (notice.change == AlertChange::Cleared && shown == m_shown.end())
            return;
        if (!connected() || resting())
            return;
        if (!m_markup) {
            const std::optional<QDBusMessage> reply = call(QStringLiteral("GetCapabilities"), {});
            if (!reply)
                return;  // no notification service (now): the notice goes
            m_markup = !reply->arguments().isEmpty() &&
                       reply->arguments().first().toStringList().contains(QStringLiteral("body-markup"));
        }
        const bool raised = notice.change == AlertChange::Raised;
        QVariantMap hints;
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(raised ? kCritical : kNormal));
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(TARVELIN_APP_ID));
        const uint32_t replaces = shown == m_shown.end() ? 0u : shown->second;
        const std::optional<QDBusMessage> reply =
            call(QStringLiteral("Notify"),
                 {QStringLiteral("Tarvelin"), QVariant::fromValue(replaces), QStringLiteral(TARVELIN_APP_ID),
                  QStringLiteral("Tarvelin"), QString::fromStdString(notificationBody(notice, *m_markup)),
                  QStringList(), hints, QVariant::fromValue(int32_t{-1})});
        if (!reply) {
            m_markup.reset();  // the service went: ask the next one what it reads
            return;
        }
        if (!reply->arguments().isEmpty())
            m_shown[key] = reply->arguments().first().toUInt();
    }

private:
    using Key = std::pair<std::string, AlertKind>;

    bool connected()
    {
        if (m_connection && m_connection->isConnected())
            return true;
        // One try for each thread's notices, and none for a while after a failed one.
        const auto now = std::chrono::steady_clock::now();
        if (m_lastTry && now - *m_lastTry < kRetryBus)
            return false;
        m_lastTry = now;
        if (m_connection)
            return false;  // it went away: tried again with the next notices
        QDBusConnection connection = m_address.empty()
                                         ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name)
                                         : QDBusConnection::connectToBus(QString::fromStdString(m_address), m_name);
        m_connection = connection;
        if (!connection.isConnected())
            return false;
        m_lastTry.reset();
        return true;
    }

    bool resting() const { return m_restUntil && std::chrono::steady_clock::now() < *m_restUntil; }

    // A method call to the service; none when it failed (no service, an error, no answer in time).
    std::optional<QDBusMessage> call(const QString& method, const QList<QVariant>& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        message.setArguments(arguments);
        // No service is started for it: a desktop without one simply shows nothing.
        message.setAutoStartService(false);
        const QDBusMessage reply = m_connection->call(message, QDBus::Block, m_callLimit);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return reply;
        if (const QDBusError::ErrorType error = QDBusError(reply).type();
            error == QDBusError::NoReply || error == QDBusError::Timeout)
            m_restUntil = std::chrono::steady_clock::now() + kRestHung;
        return std::nullopt;
    }

    static inline std::atomic<int> s_connections{0};

    const std::string& m_address;
    int m_callLimit;
    QString m_name;
    std::optional<QDBusConnection> m_connection;
    std::optional<bool> m_markup;  // the server reads markup in bodies
    std::map<Key, uint32_t>& m_shown;
    std::optional<std::chrono::steady_clock::time_point>& m_lastTry;
    std::optional<std::chrono::steady_clock::time_point>& m_restUntil;
};

DesktopNotifier::DesktopNotifier(std::string busAddress, std::chrono::milliseconds callLimit)
    : m_address(std::move(busAddress)), m_callLimit(callLimit), m_memory(std::make_unique<Memory>())
{
}

DesktopNotifier::~DesktopNotifier()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        // What is left gets one call's time (a closed window's last notices); the rest is dropped.
        m_giveUp = std::chrono::steady_clock::now() + m_callLimit;
    }
    if (m_thread.joinable())
        m_thread.join();
}

void DesktopNotifier::notify(const AlertNotice& notice)
{
    const std::lock_guard lock(m_mutex);
    if (m_stopping)
        return;
    if (m_queue.size() >= kMaxQueued)
        m_queue.pop_front();
    m_queue.push_back(notice);
    if (m_sending)
        return;
    // A thread only while there is something to send: a window or a monitor that raises no
    // alert keeps none, and none outlives a window's close. The last one has said it is done
    // (under this lock): joining it takes no time.
    if (m_thread.joinable())
        m_thread.join();
    m_sending = true;
    m_thread = std::thread([this] { run(); });
}

bool DesktopNotifier::waitUntilSent(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return !m_sending; });
}

void DesktopNotifier::run()
{
    std::unique_lock lock(m_mutex);
    const auto timeUp = [this] { return m_giveUp && std::chrono::steady_clock::now() >= *m_giveUp; };
    while (!m_queue.empty() && !timeUp()) {
        lock.unlock();
        {
            Bus bus(m_address, m_callLimit, *m_memory);
            lock.lock();
            while (!m_queue.empty() && !timeUp()) {
                const AlertNotice notice = std::move(m_queue.front());
                m_queue.pop_front();
                lock.unlock();
                bus.send(notice);
                lock.lock();
            }
            lock.unlock();
        }  // disconnected here, before a notice that came meanwhile gets a connection of its own
        lock.lock();
    }
    m_queue.clear();  // the time is up for them
    m_sending = false;
    m_changed.notify_all();
}

}  // namespace tarvelin
