#pragma once

#include "platform/MotionSetting.h"

namespace corvantis::test {

// The desktop's reduced-motion wish as a test sets it.
class FakeMotionSetting final : public platform::MotionSetting {
public:
    explicit FakeMotionSetting(bool reduce = false) : m_reduce(reduce) {}
    bool reduceMotion() const override { return m_reduce; }
    void set(bool reduce)
    {
        m_reduce = reduce;
        emit changed(reduce);
    }

private:
    bool m_reduce;
};

} // namespace corvantis::test
