/*
 * Holds one shared reduced-motion flag and emits changed() when setReduced() is given a different
 * value.
 */
#include "ui/kit/MotionPreference.h"

namespace corvantis {

MotionPreference& MotionPreference::shared()
{
    static MotionPreference* instance = new MotionPreference();
    return *instance;
}

void MotionPreference::setReduced(bool reduced)
{
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    emit changed(reduced);
}

} // namespace corvantis
