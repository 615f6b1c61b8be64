#pragma once

#include "records/RepeatRule.h"
#include "vault/BlockClass.h"
#include "vault/MeasuredSpan.h"
#include "vault/TodoItem.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace corvantis {

struct ProjectPalette;

// One chip under a task card's title: what the task's tokens say at a glance.
struct CardChip {
    enum class Kind { project, priority, deadline, block, repeats, nextDate, remind, steps, attach,
                      notes, carried, agent, started };

    Kind kind = Kind::project;
    QString text;       // project: the name; agent: the agent's name
    qint64 number = 0;  // priority, attachment count, note count, carried count, done steps
    qint64 total = 0;   // steps: all steps
    QDate date;         // deadline, nextDate, started
    QDateTime moment;   // remind
    std::optional<BlockClass> block;
    std::optional<RepeatRule> rule;

    friend bool operator==(const CardChip&, const CardChip&) = default;
};

// The chips and the words a task card shows. Dates are read in the local zone; `now` is the
// store's clock.
namespace CardChips {

// The chips of a task in display order.
QList<CardChip> of(const TodoItem& task, const QDateTime& now);

// "today", "tmrw", "yest", else "Mar 4".
QString deadlineText(QDate date, QDate today);
// "Remind 09:00", "Remind tomorrow 09:00", "Remind Thu 09:00" or "Remind Mar 14 09:00".
QString remindText(const QDateTime& at, const QDateTime& now);
// "Running — 25m measured of 1h", "Paused — 1h 20m measured, over the 1h estimate".
QString measuredHelp(const MeasuredSpan& span, bool running);

// How a plain chip is drawn: its text, ink slot and help text.
struct Look {
    QString text;
    bool verbatim = false;
    bool alarm = false;         // drawn in ignition instead of whisper
    bool moved = false;         // drawn in the moved ink
    bool repeatIcon = false;
    std::optional<int> dotSlot; // the project ink slot of a project chip
    QString help;

    friend bool operator==(const Look&, const Look&) = default;
};
Look look(const CardChip& chip, const QDateTime& now, const ProjectPalette& palette);

// The widget of one chip (a tech chip, the step reading, the notes tag or the provenance tag).
QWidget* makeView(const CardChip& chip, const QDateTime& now, const ProjectPalette& palette,
                  QWidget* parent);

} // namespace CardChips
} // namespace corvantis
