#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QThread>
#include <functional>
#include <optional>

namespace corvantis::test {

// A program's controls as a screen reader meets them: the accessibility tree its toolkit
// publishes over AT-SPI (D-Bus), read from outside the process. A test finds a control by role
// and name among what is on screen and presses it, so it goes where a person can go and nowhere
// else, without knowing where on the screen anything is drawn.
class AtSpi {
public:
    // Asks `done` every tenth of a second until it holds or `ms` pass: the app under test is
    // another process, so there is nothing of ours to run meanwhile.
    static bool waitUntil(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    struct Element {
        QString service;
        QString path;
        QString role; // AT-SPI's role name: "push button", "check box", ...
        QString name;
        bool enabled = false;
        bool checked = false;
        bool operator==(const Element& o) const { return service == o.service && path == o.path; }
    };

    // `sessionBus`: the address of the session bus the program was started on; the
    // accessibility bus is asked of it (which starts it when nothing has yet).
    explicit AtSpi(const QString& sessionBus)
    {
        QDBusConnection session = QDBusConnection::connectToBus(sessionBus, QStringLiteral("atspi-session"));
        const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
            QStringLiteral("GetAddress")), QDBus::Block, 10000);
        QDBusConnection::disconnectFromBus(QStringLiteral("atspi-session"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        m_bus = QDBusConnection::connectToBus(reply.arguments().first().toString(), QStringLiteral("atspi"));
    }
    ~AtSpi() { QDBusConnection::disconnectFromBus(QStringLiteral("atspi")); }
    AtSpi(const AtSpi&) = delete;
    AtSpi& operator=(const AtSpi&) = delete;

    bool ok() const { return m_bus && m_bus->isConnected(); }

    // Everything of the application `app` that is on screen, depth first; what is hidden, and
    // all inside it, is left out.
    QList<Element> showing(const QString& app) const
    {
        QList<Element> out;
        Element registry;
        registry.service = QStringLiteral("org.a11y.atspi.Registry");
        registry.path = QStringLiteral("/org/a11y/atspi/accessible/root");
        for (const Element& a : children(registry)) {
            if (name(a) == app)
                collect(a, out);
        }
        return out;
    }

    // The first control of `app` on screen and enabled with this role and name (letter case
    // aside: a control may show its title cased), within `ms`.
    std::optional<Element> waitFor(const QString& app, const QString& role, const QString& title, int ms) const
    {
        std::optional<Element> found;
        waitUntil([&] {
            for (const Element& e : showing(app)) {
                if (e.enabled && e.role == role && e.name.compare(title, Qt::CaseInsensitive) == 0) {
                    found = e;
                    return true;
                }
            }
            return false;
        }, ms);
        return found;
    }

    // Until `e` is no longer on screen and enabled (its screen has moved on).
    bool waitGone(const QString& app, const Element& e, int ms) const
    {
        return waitUntil([&] {
            for (const Element& s : showing(app)) {
                if (s == e && s.enabled)
                    return false;
            }
            return true;
        }, ms);
    }

    // The control's first action, "Press" for a button: what a screen reader's activation does.
    bool press(const Element& e) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(e.service, e.path, QStringLiteral("org.a11y.atspi.Action"),
                                                           QStringLiteral("DoAction"));
        call << 0;
        const QDBusMessage reply = m_bus->call(call, QDBus::Block, 10000);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               && reply.arguments().first().toBool();
    }

private:
    // Bits of AT-SPI's state set.
    static constexpr int stateChecked = 4;
    static constexpr int stateEnabled = 8;
    static constexpr int stateShowing = 25;


    QDBusMessage call(const Element& e, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const
    {
        QDBusMessage m = QDBusMessage::createMethodCall(e.service, e.path, interface, method);
        m.setArguments(arguments);
        return m_bus->call(m, QDBus::Block, 5000);
    }

    QList<Element> children(const Element& e) const
    {
        QList<Element> out;
        const QDBusMessage reply = call(e, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return out;
        const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Element child;
            QDBusObjectPath path;
            list.beginStructure();
            list >> child.service >> path;
            list.endStructure();
            child.path = path.path();
            out.append(child);
        }
        list.endArray();
        return out;
    }

    QString name(const Element& e) const
    {
        const QDBusMessage reply = call(e, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant().toString();
    }

    // The state set: 64 bits in two words.
    std::optional<quint64> states(const Element& e) const
    {
        const QDBusMessage reply = call(e, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        QList<uint> words;
        const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
        argument >> words;
        quint64 bits = 0;
        for (int i = 0; i < words.size() && i < 2; ++i)
            bits |= quint64(words[i]) << (32 * i);
        return bits;
    }

    void collect(const Element& parent, QList<Element>& out) const
    {
        for (Element child : children(parent)) {
            const std::optional<quint64> bits = states(child);
            if (!bits || !(*bits & (quint64(1) << stateShowing)))
                continue;
            child.enabled = *bits & (quint64(1) << stateEnabled);
            child.checked = *bits & (quint64(1) << stateChecked);
            const QDBusMessage role = call(child, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetRoleName"));
            child.role = role.arguments().value(0).toString();
            child.name = name(child);
            out.append(child);
            collect(child, out);
        }
    }

    std::optional<QDBusConnection> m_bus;
};

} // namespace corvantis::test
