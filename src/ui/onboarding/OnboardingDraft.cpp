#include "ui/onboarding/OnboardingDraft.h"

#include "planning/Scheduler.h"
#include "vault/TodoParser.h"

#include <algorithm>

namespace corvantis {

QString OnboardingDraft::cleanTitle() const
{
    QString t = title;
    t.replace(u'|', u'/');
    t.replace(u'\n', u' ');
    t.replace(u'\r', u' ');
    return t.trimmed();
}

QString OnboardingDraft::rawTask() const
{
    // A title "Tea | cake" with the effort 1h gives "Tea / cake | effort: 1h", so the only "|" is
    // the one that opens the effort.
    return cleanTitle() + QStringLiteral(" | effort: ") + effort;
}

QString OnboardingDraft::taskLine() const
{
    return TodoParser::openPrefix.toString() + rawTask();
}

const QList<OnboardingDraft>& OnboardingDraft::samples()
{
    static const QList<OnboardingDraft> drafts{{QStringLiteral("Fix the login redirect"), QStringLiteral("1h")},
                                               {QStringLiteral("Reply to the design review"), QStringLiteral("30m")},
                                               {QStringLiteral("Book the dentist"), QStringLiteral("15m")}};
    return drafts;
}

QList<TodoItem> OnboardingDraft::items(const QList<OnboardingDraft>& drafts)
{
    QStringList lines;
    for (const OnboardingDraft& d : drafts) {
        if (d.hasTitle())
            lines.append(d.taskLine());
    }
    return TodoParser::parse(lines);
}

OnboardingDraft::Preview OnboardingDraft::preview(const QList<OnboardingDraft>& drafts, const MemoryContext& context,
                                                  const QDateTime& today)
{
    const QList<TodoItem> todos = items(drafts);
    const DayQueue queue = Scheduler::schedule(todos, context, today);
    Preview p;
    for (const TodoItem& task : queue.today)
        p.plannedMinutes += Scheduler::effectiveMinutes(task, context);
    p.wontFit = int(todos.size() - queue.today.size());
    // The divisor is at least 1, so a capacity of 0 never divides by zero; 120 planned minutes
    // over 480 give 0.25.
    p.load = double(p.plannedMinutes) / double(std::max<qint64>(1, context.dailyCapacityMinutes));
    return p;
}

} // namespace corvantis
