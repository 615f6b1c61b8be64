#pragma once

#include <QObject>

namespace corvantis {

// Whether the desktop asks programs to keep still (reduced motion). Every view environment that
// sets no value of its own follows it, live; the app feeds it from the desktop's setting.
class MotionPreference : public QObject {
    Q_OBJECT
public:
    static MotionPreference& shared();

    bool reduced() const { return m_reduced; }
    void setReduced(bool reduced);

signals:
    void changed(bool reduced);

private:
    MotionPreference() = default;
    bool m_reduced = false;
};

} // namespace corvantis
