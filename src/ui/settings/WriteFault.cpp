#include "ui/settings/WriteFault.h"

#include "ui/design/Motion.h"
#include "ui/design/Transition.h"
#include "ui/settings/SettingsLayout.h"

namespace corvantis {

QWidget* WriteFaultState::line(WriteFault which, QWidget* parent)
{
    auto* row = new WriteFaultRow(parent);
    row->setObjectName(QStringLiteral("writeFault"));
    // A refusal comes in sliding from 8 points to the right and goes shrinking towards its
    // leading edge, fading, on the crisp spring.
    row->setVisible(m_fault == which);
    connect(this, &WriteFaultState::changed, row, [this, row, which] {
        Transition::setShown(row, m_fault == which, Motion::crisp(), QPointF(Transition::rise, 0));
    });
    return row;
}

} // namespace corvantis
