#pragma once

#include <QObject>

namespace corvantis::platform {

// The desktop's wish for reduced motion, followed while the program runs. Where the desktop
// says nothing, motion stays on.
class MotionSetting : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool reduceMotion() const = 0;

signals:
    void changed(bool reduceMotion);
};

} // namespace corvantis::platform
