#pragma once

#include <QObject>
#include <QTimer>

namespace corvantis {

// Whether the user is scrolling right now, app-wide: set by any wheel event the app receives,
// cleared 0.15 s after the last one. Cards under a resting pointer read it to hold their hover.
class ScrollActivity : public QObject {
    Q_OBJECT
public:
    static ScrollActivity& shared();
    bool isScrolling() const { return m_scrolling; }
    // One wheel event (the app-wide filter calls it).
    void touch();

signals:
    void scrollingChanged(bool scrolling);

private:
    ScrollActivity();
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool m_scrolling = false;
    QTimer m_settle;
};

} // namespace corvantis
