#pragma once

#include <QDBusConnection>
#include <QObject>

// The calls-changed wake-up between the app and the MCP server processes: a session-bus
// signal without arguments. Without a session bus nothing is sent or received, which is
// harmless: the calls desk also watches the folder and looks at it every second.
namespace corvantis::platform {

inline constexpr const char* callsChangedPath = "/app/corvantis/calls";
inline constexpr const char* callsChangedInterface = "app.corvantis.calls";
inline constexpr const char* callsChangedMember = "changed";

// Sends the signal and waits briefly until the bus has it, so a short-lived process that
// exits right after posting still delivers it. False when there is no bus.
bool postCallsChanged(const QDBusConnection& bus = QDBusConnection::sessionBus());

// Makes CallBox::postChanged() send the signal on the session bus.
void installCallsChangedPoster();

// Emits changed() whenever any process posts the signal.
class CallsChangedWatcher : public QObject {
    Q_OBJECT
public:
    explicit CallsChangedWatcher(QObject* parent = nullptr);
    CallsChangedWatcher(QDBusConnection bus, QObject* parent);

    bool isListening() const { return m_listening; }

signals:
    void changed();

private slots:
    void onSignal();

private:
    bool m_listening = false;
};

} // namespace corvantis::platform
