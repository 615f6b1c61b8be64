#pragma once

#include "vault/MemoryContext.h"
#include "vault/TodoItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace corvantis {

// One first task typed on the tasks beat: its title as typed and its effort chip.
struct OnboardingDraft {
    QString title;
    QString effort = QStringLiteral("30m");

    // The title as it is written: a "|" can open no token and a line break no line.
    QString cleanTitle() const;
    bool hasTitle() const { return !cleanTitle().isEmpty(); }
    // "<clean title> | effort: <effort>".
    QString rawTask() const;
    // "- [ ] " and the raw task.
    QString taskLine() const;

    static const QList<OnboardingDraft>& samples();
    // The titled drafts as todos.md would hold them, parsed.
    static QList<TodoItem> items(const QList<OnboardingDraft>& drafts);

    struct Preview {
        qint64 plannedMinutes = 0; // calibrated minutes of the drafts planned into today
        int wontFit = 0;           // titled drafts the planner leaves out of today
        double load = 0;           // planned minutes over the daily capacity
        friend bool operator==(const Preview&, const Preview&) = default;
    };
    // How the drafts alone would fit today.
    static Preview preview(const QList<OnboardingDraft>& drafts, const MemoryContext& context, const QDateTime& today);

    friend bool operator==(const OnboardingDraft&, const OnboardingDraft&) = default;
};

} // namespace corvantis
