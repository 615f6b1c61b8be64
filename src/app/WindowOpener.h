#pragma once

#include <QWidget>
#include <functional>

namespace corvantis {

// The one way to open the main window or bring it forward from anywhere: the tray, a global
// key, a forwarded start, a notification. The app installs the action once its first window
// piece exists; a call before that does nothing.
class WindowOpener {
public:
    static WindowOpener& shared();

    // Every install replaces the action; it is never cleared.
    void install(std::function<void()> open);
    bool installed() const { return bool(m_open); }
    // Runs the action when one is installed; true when it ran.
    bool open();

    // The first main window (object name beginning "main-window"), in the order the windows
    // were made; nothing when there is none.
    static QWidget* existingMainWindow();
    // The action: an existing main window is brought to the front and the app activated;
    // without one, `create` makes a new window (and that path activates nothing itself).
    static std::function<void()> action(std::function<QWidget*()> create);

    // Tests start from an empty opener.
    void resetForTesting() { m_open = nullptr; }

private:
    std::function<void()> m_open;
};

} // namespace corvantis
