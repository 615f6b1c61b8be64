#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace corvantis {

class ViewEnvironment;

// Runs `react` whenever the environment a widget lives in announces a change (style, appearance
// and the other values), and whenever the widget moves into another window or is shown; for
// pieces that must change shape, not only repaint, when the style changes.
class EnvironmentFollower : public QObject {
    Q_OBJECT
public:
    static EnvironmentFollower* follow(QWidget* widget, std::function<void()> react);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EnvironmentFollower(QWidget* widget, std::function<void()> react);
    void attach();

    QWidget* m_widget;
    std::function<void()> m_react;
    QPointer<ViewEnvironment> m_environment;
    QMetaObject::Connection m_connection;
};

} // namespace corvantis
