#include "mcp/Tools.h"

#include "mcp/PlanningReadouts.h"
#include "mcp/ServerValues.h"
#include "mcp/TaskLookup.h"
#include "mcp/VaultAccess.h"
#include "util/SharedFile.h"
#include "util/Text.h"

#include <algorithm>
#include <utility>

namespace corvantis::mcp {
namespace {

// One section of the listing (open, proposed or done tasks), rendered as it is read. The
// lines are kept as UTF-8, half the size of the text they come from.
struct Section {
    qsizetype count = 0;
    QByteArray rendered;
};

void renderItem(Section& section, QStringView text, const QStringList& notes, bool includeNotes, bool keep)
{
    ++section.count;
    if (!keep)
        return;
    QString out = QStringLiteral("- ");
    out += text;
    if (!notes.isEmpty()) {
        out += QStringLiteral("  [") + QString::number(notes.size()) + QStringLiteral(" note")
            + (notes.size() == 1 ? QString() : QStringLiteral("s")) + u']';
    }
    out += u'\n';
    if (includeNotes)
        for (const QString& note : notes)
            out += QStringLiteral("    ") + note + u'\n';
    section.rendered += out.toUtf8();
}

void appendSection(QByteArray& out, const QString& name, Section& section)
{
    out += (name + QStringLiteral(" (") + QString::number(section.count) + QStringLiteral("):\n")).toUtf8();
    if (section.count == 0)
        out += "  (none)\n";
    out += section.rendered;
    section.rendered = QByteArray(); // released before the next section grows the text
}

// The end of the next piece of `bytes` from `from`: just after the first line break at or
// beyond `size` bytes, or the end. A piece never begins with a byte order mark, which the
// decoder would drop at the start of a piece but keeps inside the whole text.
qsizetype pieceEnd(QByteArrayView bytes, qsizetype from, qsizetype size)
{
    qsizetype at = from + size - 1;
    for (;;) {
        if (at >= bytes.size())
            return bytes.size();
        const qsizetype nl = bytes.indexOf('\n', std::max(at, from));
        if (nl < 0)
            return bytes.size();
        if (!bytes.sliced(nl + 1).startsWith("\xEF\xBB\xBF"))
            return nl + 1;
        at = nl + 1;
    }
}

} // namespace

QByteArray listTasksText(const QJsonObject& args, qsizetype pieceBytes)
{
    const bool includeDone = args.value(QLatin1String("include_done")).toBool(false);
    const bool includeNotes = args.value(QLatin1String("include_notes")).toBool(false);

    QByteArray out = planningReadouts().toUtf8();
    Section open, proposed, done;
    bool unreadable = false;
    {
        // todos.md is decoded and read a piece at a time (each piece ends at a line break, so
        // pieces decode exactly as the whole would): ten thousand tasks never stand in memory
        // as UTF-16 text and line lists at once. Unreadable or invalid text lists no task, and
        // the reply says so: the list is not empty, it is unknown.
        SharedFile::ReadResult read = SharedFile::read(values().todosPath);
        const QByteArray bytes = read.ok() ? std::exchange(read.bytes, QByteArray()) : QByteArray();
        struct Pending {
            Section* section = nullptr;
            QString text;
            QStringList notes;
        } pending;
        const auto flush = [&] {
            if (pending.section)
                renderItem(*pending.section, pending.text, pending.notes, includeNotes,
                           pending.section != &done || includeDone);
            pending = Pending{};
        };
        qsizetype at = 0;
        bool valid = read.ok();
        bool first = true;
        while (valid && (first || at < bytes.size())) {
            first = false;
            const qsizetype end = pieceEnd(bytes, at, std::max<qsizetype>(1, pieceBytes));
            const auto text = Text::strictUtf8(QByteArrayView(bytes).sliced(at, end - at));
            if (!text) {
                valid = false;
                break;
            }
            QStringList lines = Text::splitLines(*text);
            if (end < bytes.size())
                lines.removeLast(); // the empty rest after the piece's last line break
            for (const QString& line : lines) {
                if (pending.section && isNoteLine(line)) {
                    pending.notes.append(Text::trimmed(line));
                    continue;
                }
                flush();
                const QStringView t = Text::trimmedView(line);
                if (t.startsWith(QLatin1String("- [ ] ")))
                    pending.section = &open;
                else if (t.startsWith(QLatin1String("- [?] ")))
                    pending.section = &proposed;
                else if (t.startsWith(QLatin1String("- [x] ")))
                    pending.section = &done;
                if (pending.section)
                    pending.text = cleanRaw(t.sliced(6));
            }
            at = end;
        }
        if (valid)
            flush();
        else
            open = proposed = done = Section{};
        unreadable = !valid && !read.missing();
    }

    // Where add_task refuses to write, the listing does not pass for an empty one.
    if (unreadable)
        out += "Error: todos.md exists but couldn't be read — its tasks aren't listed\n";
    appendSection(out, QStringLiteral("Open"), open);
    if (proposed.count > 0)
        appendSection(out, QStringLiteral("Proposed (awaiting human review)"), proposed);
    if (includeDone) {
        appendSection(out, QStringLiteral("Done"), done);
    } else if (done.count > 0) {
        out += (u'(' + QString::number(done.count) + QStringLiteral(" done hidden — pass include_done:true to show)\n")).toUtf8();
    }
    if (!includeNotes)
        out += "Use get_task(title) for a task's full notes/context.\n";
    return out;
}

QJsonObject toolListTasks(const QJsonObject& args)
{
    return textContent(QString::fromUtf8(listTasksText(args)));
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
