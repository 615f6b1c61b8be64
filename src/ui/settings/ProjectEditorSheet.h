#pragma once

#include "vault/MemoryContext.h"

#include <QDate>
#include <QDialog>
#include <optional>

class QAbstractButton;
class QHBoxLayout;

namespace corvantis {

class DateChip;
class Hint;
class ScheduleStore;
class StepDial;
class TechButton;
class WriteFaultRow;

// The editor of one project: its priority and deadline, saved together, and its removal after
// a confirming press. The name is the key of every write and is not edited here.
class ProjectEditorSheet : public QDialog {
    Q_OBJECT
public:
    ProjectEditorSheet(ScheduleStore& store, const ProjectInfo& project, QWidget* parent = nullptr);

    const ProjectInfo& project() const { return m_project; }
    int priority() const { return m_priority; }
    bool priorityTouched() const { return m_priorityTouched; }
    std::optional<QDate> deadline() const { return m_deadline; }
    bool confirmingRemove() const { return m_confirmingRemove; }
    bool writeFailed() const { return m_writeFailed; }

    StepDial* priorityDial() const { return m_dial; }
    TechButton* deadlineButton() const { return m_setClear; }
    DateChip* datePicker() const { return m_picker; }
    TechButton* removeButton() const { return m_remove; }
    TechButton* saveButton() const { return m_save; }
    QAbstractButton* closeButton() const { return m_close; }

    // The dial's first value: the stored priority held to 1...9 (none reads as 9).
    static int initialPriority(qint64 stored);

    void save();
    void pressRemove();
    void toggleDeadline();

private:
    void refreshDeadline();
    void fail();

    ScheduleStore& m_store;
    ProjectInfo m_project;
    int m_priority;
    bool m_priorityTouched = false;
    std::optional<QDate> m_deadline;
    bool m_confirmingRemove = false;
    bool m_writeFailed = false;

    StepDial* m_dial = nullptr;
    Hint* m_none = nullptr;
    DateChip* m_picker = nullptr;
    TechButton* m_setClear = nullptr;
    WriteFaultRow* m_fault = nullptr;
    TechButton* m_remove = nullptr;
    TechButton* m_save = nullptr;
    QAbstractButton* m_close = nullptr;
};

} // namespace corvantis
