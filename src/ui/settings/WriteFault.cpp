#include "ui/settings/WriteFault.h"

#include "ui/settings/SettingsLayout.h"

namespace corvantis {

QWidget* WriteFaultState::line(WriteFault which, QWidget* parent)
{
    auto* row = new WriteFaultRow(parent);
    row->setObjectName(QStringLiteral("writeFault"));
    const auto refresh = [this, row, which] { row->setVisible(m_fault == which); };
    connect(this, &WriteFaultState::changed, row, refresh);
    refresh();
    return row;
}

} // namespace corvantis
