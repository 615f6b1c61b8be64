#pragma once

#include <QObject>
#include <optional>

class QWidget;

namespace corvantis {

// The three edits of the scheduler panel that write memory.md.
enum class WriteFault { capacity, energy, project };

// Which of them was last refused. Only the three edits change it: a success clears it, a
// refusal names that edit, so the panel shows one refusal line at most.
class WriteFaultState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::optional<WriteFault> fault() const { return m_fault; }
    void set(std::optional<WriteFault> fault)
    {
        if (fault == m_fault)
            return;
        m_fault = fault;
        emit changed();
    }
    // A line that shows the refusal while the state names `which`.
    QWidget* line(WriteFault which, QWidget* parent);

signals:
    void changed();

private:
    std::optional<WriteFault> m_fault;
};

} // namespace corvantis
