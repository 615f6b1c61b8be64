#pragma once

#include "store/DoneLogReading.h"
#include "store/ReminderLines.h"
#include "store/TodoReading.h"
#include "vault/DoneLog.h"
#include "vault/MemoryContext.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvantis {

// What the read pass derived from the documents it last read, each kept with the text it came
// from. Every pass still reads every document; a reading is only taken over when its text is
// the same, byte for byte, so an edit from outside is always read, whatever its size or time.
struct ReadPassMemo {
    TodoReading todos;
    ReminderLines reminderLines;

    QStringList doneLines;
    DoneLogReading doneDays;
    QList<DoneDay> doneLog; // newest day first
    // memory.md as read from its text (none: not read yet), and what done.md's lines taught.
    std::optional<std::optional<QString>> memoryText;
    MemoryContext memory;
    QStringList learnedLines;
    Calibration::Reading learned;
    // The todos.md lines a pass found no repeat to move along in, with the day and the zone it
    // looked on (none: the last pass moved some, or none looked yet).
    struct QuietRepeats {
        QStringList lines;
        QDate day;
        QByteArray zone;
    };
    std::optional<QuietRepeats> quietRepeats;
    // The open tasks' planning order the last plan was made with, and the projects whose
    // priorities it was sorted under (none: no plan yet).
    struct PlanOrder {
        QList<qsizetype> order;
        QList<ProjectInfo> projects;
    };
    std::optional<PlanOrder> planOrder;
};

} // namespace corvantis
