// A notification service for the tests: org.freedesktop.Notifications on a test's bus, served
// from a thread of its own (the test needs no event loop), keeping every call it gets. It
// answers as a desktop's would: Notify with a new id (or the one it replaces), GetCapabilities
// with the capabilities it was given. Needs a QCoreApplication.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <QVariantMap>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace tarvelin::test {

struct NotificationCall {
    QString method;        // Notify, CloseNotification, GetCapabilities
    QVariantList args;     // as they came; a Notify's hints are args[6] (toMap())
    uint32_t answer = 0;   // Notify: the id it answered
};

class FakeNotifications final : public QThread {
    Q_OBJECT
public:
    // Serves on the bus at address; capabilities: what GetCapabilities answers. answerDelay:
    // how long each call waits before it is answered (a service that hangs).
    explicit FakeNotifications(const std::string& address,
                               QStringList capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")},
                               std::chrono::milliseconds answerDelay = std::chrono::milliseconds(0));
    ~FakeNotifications() override;

    // The name is owned on the bus and calls are served.
    bool serving() const
    {
        const std::lock_guard lock(m_mutex);
        return m_serving;
    }
    std::vector<NotificationCall> calls() const;
    // The calls of one method, in order.
    std::vector<NotificationCall> calls(const QString& method) const;
    // Waits until count calls of method have come; false when limit passed first.
    bool waitForCalls(const QString& method, size_t count, std::chrono::milliseconds limit) const;

    // Called by the service object on the thread.
    uint32_t record(const QString& method, const QVariantList& args);
    QStringList capabilities() const { return m_capabilities; }
    std::chrono::milliseconds answerDelay() const { return m_answerDelay; }

protected:
    void run() override;

private:
    std::string m_address;
    QStringList m_capabilities;
    std::chrono::milliseconds m_answerDelay;
    bool m_serving = false;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_ready = false;
    bool m_finished = false;  // the thread is done with everything of this object
    std::vector<NotificationCall> m_calls;
    uint32_t m_nextId = 7;  // not 1: an id the client took for granted would show
};

// The object the bus calls; it lives on the service's thread.
class FakeNotificationService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationService(FakeNotifications& owner) : m_owner(owner) {}

public Q_SLOTS:
    QStringList GetCapabilities();
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
    void CloseNotification(uint id);

private:
    FakeNotifications& m_owner;
};

}  // namespace tarvelin::test
