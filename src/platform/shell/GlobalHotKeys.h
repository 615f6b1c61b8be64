#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace corvantis::platform {

// The app's two system-wide keys, control-alt-G (go around) and control-alt-P (open the main
// window), at the physical positions of G and P whatever the keyboard layout. On X11 they are
// passive grabs on the root window (with the Caps Lock and Num Lock variants) on a connection
// of their own; a key another program already holds is skipped without a word, and the other
// key still works. Presses run the actions later on the main thread, one at a time, in order.
// Releasing the service gives both keys back at once. Elsewhere nothing is registered: the
// same actions are `corvantis --replan` and `corvantis --open`.
class GlobalHotKeys : public QObject {
    Q_OBJECT
public:
    enum class Key { goAround = 1, openApp = 2 };

    // `display` empty: the DISPLAY the session gives.
    GlobalHotKeys(std::function<void()> goAround, std::function<void()> openApp,
                  const QByteArray& display = {}, QObject* parent = nullptr);
    ~GlobalHotKeys() override;

    bool isRegistered(Key key) const;
    // Whether the session offers global keys at all (an X11 display was reachable).
    bool connected() const;

    // The keycode of an XKB key name ("AC05") on a connection, or 0.
    static int keycodeForName(void* connection, const char* name);

private:
    struct X11;
    void readEvents();
    void dispatch(Key key);

    std::function<void()> m_goAround;
    std::function<void()> m_openApp;
    std::unique_ptr<X11> m_x;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace corvantis::platform
