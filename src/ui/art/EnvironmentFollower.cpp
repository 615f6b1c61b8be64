/*
 * Runs a callback once at the start, again whenever the widget's view environment reports a
 * change, and again when the widget turns out to have a different environment.
 */
#include "ui/art/EnvironmentFollower.h"

#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <QWidget>

namespace corvantis {

EnvironmentFollower* EnvironmentFollower::follow(QWidget* widget, std::function<void()> react)
{
    // The widget is the follower's QObject parent and deletes it, so callers need not keep the
    // pointer.
    return new EnvironmentFollower(widget, std::move(react));
}

EnvironmentFollower::EnvironmentFollower(QWidget* widget, std::function<void()> react)
    : QObject(widget), m_widget(widget), m_react(std::move(react))
{
    widget->installEventFilter(this);
    attach();
    m_react();
}

void EnvironmentFollower::attach()
{
    ViewEnvironment* env = ViewEnvironment::of(m_widget);
    if (env == m_environment)
        return;
    // Without this, the environment left behind would go on triggering the callback.
    disconnect(m_connection);
    m_environment = env;
    if (env)
        m_connection = connect(env, &ViewEnvironment::changed, this, [this] { m_react(); });
}

bool EnvironmentFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget
        && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show
            || event->type() == QEvent::ShowToParent)) {
        // Showing the widget again under the same environment does not rerun the callback.
        const ViewEnvironment* before = m_environment;
        attach();
        if (before != m_environment)
            m_react();
    }
    return false;
}

} // namespace corvantis
