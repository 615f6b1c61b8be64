#include "mcp/Tools.h"

#include "mcp/PlanningReadouts.h"
#include "mcp/ServerValues.h"
#include "mcp/TaskLookup.h"
#include "mcp/VaultAccess.h"
#include "util/Text.h"

namespace corvantis::mcp {
namespace {

struct Listed {
    QString text;
    QStringList notes;
};

void render(QString& out, const QString& name, const QList<Listed>& items, bool includeNotes)
{
    out += name + QStringLiteral(" (") + QString::number(items.size()) + QStringLiteral("):\n");
    if (items.isEmpty()) {
        out += QStringLiteral("  (none)\n");
        return;
    }
    for (const Listed& item : items) {
        out += QStringLiteral("- ") + item.text;
        if (!item.notes.isEmpty()) {
            out += QStringLiteral("  [") + QString::number(item.notes.size()) + QStringLiteral(" note")
                + (item.notes.size() == 1 ? QString() : QStringLiteral("s")) + u']';
        }
        out += u'\n';
        if (includeNotes)
            for (const QString& note : item.notes)
                out += QStringLiteral("    ") + note + u'\n';
    }
}

} // namespace

QJsonObject toolListTasks(const QJsonObject& args)
{
    const bool includeDone = args.value(QLatin1String("include_done")).toBool(false);
    const bool includeNotes = args.value(QLatin1String("include_notes")).toBool(false);
    const QStringList lines = readLinesLenient(values().todosPath);

    QList<Listed> open, proposed, done;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView t = Text::trimmedView(lines[i]);
        QList<Listed>* target = nullptr;
        if (t.startsWith(QLatin1String("- [ ] ")))
            target = &open;
        else if (t.startsWith(QLatin1String("- [?] ")))
            target = &proposed;
        else if (t.startsWith(QLatin1String("- [x] ")))
            target = &done;
        if (!target)
            continue;
        Listed item{cleanRaw(t.sliced(6)), collectNotes(lines, i)};
        i += item.notes.size();
        target->append(std::move(item));
    }

    QString out = planningReadouts();
    render(out, QStringLiteral("Open"), open, includeNotes);
    if (!proposed.isEmpty())
        render(out, QStringLiteral("Proposed (awaiting human review)"), proposed, includeNotes);
    if (includeDone) {
        render(out, QStringLiteral("Done"), done, includeNotes);
    } else if (!done.isEmpty()) {
        out += u'(' + QString::number(done.size()) + QStringLiteral(" done hidden — pass include_done:true to show)\n");
    }
    if (!includeNotes)
        out += QStringLiteral("Use get_task(title) for a task's full notes/context.\n");
    return textContent(out);
}

QJsonObject toolGetTask(const QJsonObject& args)
{
    const QString title = args.value(QLatin1String("title")).toString();
    if (title.isEmpty())
        return textContent(QStringLiteral("Error: title is required"));
    const TaskLookup found = lookupTask(title, false, false);
    if (found.kind != TaskLookup::Kind::one)
        return textContent(found.refusal(title, QStringLiteral("No task matching \"") + title + QStringLiteral("\" found")));
    const TaskHit& hit = *found.hit;
    return textContent(cleanRaw(Text::trimmedView(hit.lines[hit.index])) + u'\n'
                       + notesBlock(collectNotes(hit.lines, hit.index)));
}

} // namespace corvantis::mcp
