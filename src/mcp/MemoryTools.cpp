/*
 * Answers the tool calls that read or rewrite memory.md, write the day's briefing and list
 * finished work from the done log. An editing call checks its arguments first, then calls
 * ensureDir, loads the file as lines, changes or adds one entry and writes the whole list back.
 * Whole-text calls skip the load and replace the file. The write helpers return a failure
 * sentence, or nothing once the text is written, and that sentence becomes the reply. Paths come
 * from values(), so it must be initialised before a tool runs.
 */
#include "mcp/ServerValues.h"
#include "mcp/TaskLookup.h"
#include "mcp/Tools.h"
#include "mcp/VaultAccess.h"
#include "util/Clock.h"
#include "util/Text.h"

#include <QRegularExpression>

namespace corvantis::mcp {
namespace {

const QString kUnreadableMemory = QStringLiteral("Error: memory.md exists but couldn't be read — nothing was written");

// Whole-text writes go through the same atomic write as line edits, so a failure is reported
// with the same sentence rather than claimed as done. The text is one piece, written as given.
std::optional<QString> writeWhole(const QString& text, const QString& path)
{
    return writeLines(QStringList{text}, path);
}

} // namespace

QJsonObject toolReadMemory(const QJsonObject&)
{
    const auto text = readText(values().memoryPath);
    return textContent(text ? *text : QStringLiteral("No memory.md found"));
}

QJsonObject toolUpdateMemory(const QJsonObject& args)
{
    // Only the type is checked, so an empty string is accepted and empties the file, while an
    // absent or non-text value is refused before anything is written.
    const QJsonValue content = args.value(QLatin1String("content"));
    if (!content.isString())
        return textContent(QStringLiteral("Error: content is required"));
    ensureDir();
    if (auto failure = writeWhole(content.toString(), values().memoryPath))
        return textContent(*failure);
    return textContent(QStringLiteral("memory.md updated"));
}

QJsonObject toolSetCapacity(const QJsonObject& args)
{
    const QJsonValue capacityValue = args.value(QLatin1String("capacity"));
    if (!capacityValue.isString())
        return textContent(QStringLiteral("Error: capacity is required"));
    // Written as given, but it must stay on its one settings line.
    const QString capacity = Text::singleLine(capacityValue.toString());
    ensureDir();
    const QString& path = values().memoryPath;
    bool missing = false;
    auto lines = readLinesStrict(path, &missing);
    if (!lines)
        return textContent(kUnreadableMemory);
    // With no file there is nothing to search, so the heading and the entry are written as one new
    // text, and the reply says that the file was created.
    if (missing) {
        if (auto failure = writeWhole(QStringLiteral("## Settings\ndaily_capacity: ") + capacity + u'\n', path))
            return textContent(*failure);
        return textContent(QStringLiteral("Set daily_capacity to ") + capacity + QStringLiteral(" (created memory.md)"));
    }
    const QString entry = QStringLiteral("daily_capacity: ") + capacity;
    bool placed = false;
    // Only the first setting found is replaced, wherever it stands in the file, and case and
    // surrounding blanks don't matter: with a capacity of 6h, "  Daily_Capacity: 4h" becomes
    // "daily_capacity: 6h". The break leaves later duplicates as they are.
    for (QString& line : *lines) {
        if (Text::lower(Text::trimmed(line)).startsWith(QLatin1String("daily_capacity:"))) {
            line = entry;
            placed = true;
            break;
        }
    }
    if (!placed) {
        // No setting exists yet, so it goes directly below the heading. Unlike the setting's key,
        // the heading must match in case.
        for (qsizetype i = 0; i < lines->size(); ++i) {
            if (Text::trimmed((*lines)[i]) == u"## Settings") {
                Text::insertLines(*lines, i + 1, {entry});
                placed = true;
                break;
            }
        }
    }
    // With neither setting nor heading, both are added at the end, after an empty line that sets
    // them off from the text above.
    if (!placed)
        Text::appendLines(*lines, {QString(), QStringLiteral("## Settings"), entry});
    if (auto failure = writeLines(*lines, path))
        return textContent(*failure);
    return textContent(QStringLiteral("daily_capacity set to ") + capacity);
}

QJsonObject toolSetProject(const QJsonObject& args)
{
    const QJsonValue nameValue = args.value(QLatin1String("name"));
    const QJsonValue priorityValue = args.value(QLatin1String("priority"));
    const double p = priorityValue.toDouble();
    if (!nameValue.isString() || !priorityValue.isDouble() || p != static_cast<double>(static_cast<qint64>(p)))
        return textContent(QStringLiteral("Error: name and priority are required"));
    // The name opens the project's line and the deadline is a token value: neither may break
    // the line or start a token of its own.
    const QString name = Text::tokenValue(nameValue.toString());
    const qint64 priority = static_cast<qint64>(p);
    ensureDir();
    QString entry = QStringLiteral("- ") + name + QStringLiteral(" | priority: ") + QString::number(priority);
    const QJsonValue deadlineValue = args.value(QLatin1String("deadline"));
    // An absent, empty or non-text deadline leaves the token out. As the entry replaces the
    // project's whole line, a deadline set earlier goes away with it.
    const QString deadline = deadlineValue.isString() ? Text::tokenValue(deadlineValue.toString()) : QString();
    if (!deadline.isEmpty())
        entry += QStringLiteral(" | deadline: ") + deadline;

    const QString& path = values().memoryPath;
    bool missing = false;
    auto lines = readLinesStrict(path, &missing);
    if (!lines)
        return textContent(kUnreadableMemory);
    // One empty line stands in for the absent file, so the heading and entry inserted above it are
    // followed by an empty last line.
    if (missing)
        lines = QStringList{QString()};
    bool placed = false;
    const QString head = QStringLiteral("- ") + name;
    for (QString& line : *lines) {
        const QString t = Text::trimmed(line);
        // The name must end where the match ends: "- App" finds "- App | priority: 1" but not "-
        // App Store | priority: 2". A plain startsWith(head) would overwrite the other project.
        if (t.startsWith(head + QStringLiteral(" |")) || t == head) {
            line = entry;
            placed = true;
            break;
        }
    }
    if (!placed) {
        // Runs of blanks are collapsed and case is ignored, so "##   Projects" is found too and no
        // second heading is added.
        static const QRegularExpression runs(QStringLiteral("[ \\t]+"));
        for (qsizetype i = 0; i < lines->size(); ++i) {
            if (Text::lower(Text::trimmed((*lines)[i])).replace(runs, QStringLiteral(" ")) == u"## projects") {
                Text::insertLines(*lines, i + 1, {entry});
                placed = true;
                break;
            }
        }
    }
    if (!placed) {
        // Both go in at index 0, so the entry is inserted first and the heading then lands above
        // it.
        lines->insert(0, entry);
        lines->insert(0, QStringLiteral("## Projects"));
    }
    if (auto failure = writeLines(*lines, path))
        return textContent(*failure);
    QString reply = QStringLiteral("Project \"") + name + QStringLiteral("\" set: priority ") + QString::number(priority);
    if (!deadline.isEmpty())
        reply += QStringLiteral(", deadline ") + deadline;
    return textContent(reply);
}

QJsonObject toolWriteBriefing(const QJsonObject& args)
{
    // toString() gives an empty string for a missing or non-text value, so one test refuses these
    // and empty content alike.
    const QString content = args.value(QLatin1String("content")).toString();
    if (content.isEmpty())
        return textContent(QStringLiteral("Error: content is required"));
    ensureDir();
    // The day is taken once, so the heading and the reply agree even if midnight passes during the
    // write.
    const QString day = Stamp::day(Clock::current().now());
    const QString text = QStringLiteral("# Briefing — ") + day + QStringLiteral("\n\n") + content + u'\n';
    if (auto failure = writeWhole(text, values().schedulerDir + QStringLiteral("/briefing.md")))
        return textContent(*failure);
    return textContent(QStringLiteral("Briefing written for ") + day);
}

QJsonObject toolReadDoneLog(const QJsonObject& args)
{
    const QString project = Text::trimmed(args.value(QLatin1String("project")).toString());
    const auto text = readText(values().donePath);
    if (project.isEmpty())
        return textContent(text ? *text : QStringLiteral("No done.md found — no tasks completed yet"));
    const QString none = QStringLiteral("No completions for \"") + project + QStringLiteral("\" yet");
    if (!text)
        return textContent(none);
    const QString wanted = Text::lower(project);
    // The last "## " heading not yet printed. It is held back until a task below it matches, so
    // headings without a match are left out, and it is cleared once printed so that it appears a
    // single time above its matches.
    QString pending;
    QStringList emitted;
    int count = 0;
    for (const QString& raw : Text::splitLines(*text)) {
        const QString line = Text::trimmed(raw);
        if (line.startsWith(QLatin1String("## "))) {
            pending = line;
        } else if (line.startsWith(QLatin1String("- [x] "))) {
            // The 6 skips "- [x] ", so the token is looked up in the task's own text. The project
            // must match as a whole, though not in case, and a line without the token is passed
            // over.
            const auto p = tokenValue(QStringView(line).sliced(6), u"project");
            if (p && Text::lower(*p) == wanted) {
                if (!pending.isEmpty()) {
                    emitted.append(pending);
                    pending.clear();
                }
                emitted.append(line);
                ++count;
            }
        }
    }
    if (count == 0)
        return textContent(none);
    return textContent(QStringLiteral("Finished in \"") + project + QStringLiteral("\" (") + QString::number(count)
                       + QStringLiteral("):\n") + emitted.join(u'\n'));
}

} // namespace corvantis::mcp
