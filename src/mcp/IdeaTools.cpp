/*
 * Adds lessons to learned.md, reads them back as plain text and adds ideas to ideas.md. Both
 * adding calls flatten the title to one line, refuse an empty one, read the current document, stop
 * if it can't be read, and write the result back. Lessons are inserted into a list of lines by
 * LearnedParser, while an idea is appended to the document's text as it stands.
 */
#include "mcp/ServerValues.h"
#include "mcp/Tools.h"
#include "mcp/VaultAccess.h"
#include "util/Clock.h"
#include "records/IdeaHeader.h"
#include "records/LearnedParser.h"
#include "util/Text.h"
#include "vault/VaultFolder.h"

#include <QUuid>

namespace corvantis::mcp {
namespace {

// A missing argument and one that isn't a string both come back empty, so callers test only for
// emptiness.
QString argument(const QJsonObject& args, const char* key)
{
    return args.value(QLatin1String(key)).toString();
}

// A learned field lives on one line of its own.
std::optional<QString> field(const QString& s)
{
    const QString v = Text::singleLine(s).trimmed();
    // A blank value becomes nothing rather than an empty text, so the reader leaves that field
    // out.
    return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

} // namespace

QJsonObject toolAddLearning(const QJsonObject& args)
{
    const QString title = Text::singleLine(argument(args, "title")).trimmed();
    if (title.isEmpty())
        return textContent(QStringLiteral("Error: title is required — state the lesson as a rule"));
    ensureDir();
    Learning entry;
    entry.title = Text::tokenValue(title);
    const QString date = Text::singleLine(Text::trimmed(argument(args, "date"))).trimmed();
    entry.date = date.isEmpty() ? Stamp::day(Clock::current().now()) : date;
    if (const auto project = field(argument(args, "project")))
        entry.project = Text::tokenValue(*project);
    entry.believed = field(argument(args, "believed"));
    entry.turnedOut = field(argument(args, "turned_out"));
    entry.soWhat = field(argument(args, "so"));

    const QString& path = values().learnedPath;
    auto lines = readLinesStrict(path);
    if (!lines)
        return textContent(QStringLiteral("Error: learned.md exists but couldn't be read — nothing was written"));
    // Starts true, so a document without lines counts as blank just like one holding only empty
    // lines; both get the seed before the insert.
    bool blank = true;
    for (const QString& l : *lines)
        blank = blank && Text::isAllBlank(l);
    if (blank)
        lines = LearnedParser::seed();
    LearnedParser::insert(entry, *lines);
    if (auto failure = writeLines(*lines, path))
        return textContent(*failure);
    return textContent(QStringLiteral("Learned: ") + entry.title);
}

QJsonObject toolReadLearned(const QJsonObject&)
{
    const auto text = readText(values().learnedPath);
    if (!text || text->trimmed().isEmpty())
        return textContent(QStringLiteral("learned.md is empty — nothing recorded as wrong yet."));
    const QList<LearnedDay> days = LearnedParser::parse(*text);
    // Reached when the file has text but no day was parsed from it, such as a document holding
    // only its heading.
    if (days.isEmpty())
        return textContent(QStringLiteral("learned.md has no entries yet."));
    QStringList out;
    for (const LearnedDay& day : days) {
        out.append(QStringLiteral("## ") + day.date);
        for (const Learning& e : day.entries) {
            out.append(QStringLiteral("- ") + e.title + (e.project ? QStringLiteral(" [") + *e.project + u']' : QString()));
            if (e.believed)
                out.append(QStringLiteral("  believed: ") + *e.believed);
            if (e.turnedOut)
                out.append(QStringLiteral("  turned out: ") + *e.turnedOut);
            if (e.soWhat)
                out.append(QStringLiteral("  so: ") + *e.soWhat);
        }
    }
    return textContent(out.join(u'\n'));
}

QJsonObject toolAddIdea(const QJsonObject& args)
{
    // The title is one "## " line: a line break in it could otherwise forge a header below.
    QString title = Text::singleLine(Text::trimmed(argument(args, "title"))).trimmed();
    const QString body = argument(args, "body").trimmed();
    // The body supplies a title only when none was given; a given title is never replaced.
    if (title.isEmpty() && !body.isEmpty())
        title = Text::singleLine(IdeaTitle::derive(body)).trimmed();
    if (title.isEmpty())
        return textContent(QStringLiteral("Error: title or body is required"));
    ensureDir();
    const QDateTime now = Clock::current().now();
    // Id128 prints the UUID as hex digits without braces or dashes, so the first eight characters
    // are all digits of the id.
    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();

    const QString& path = values().ideasPath;
    VaultFolder::Document current = VaultFolder::document(path);
    // Only an unreadable document is refused here. Any other status without text starts a new
    // document below, so treating unreadable as empty would lose the ideas already saved.
    if (current.status == VaultFolder::FileStatus::unreadable)
        return textContent(QStringLiteral("Error: ideas.md isn't readable right now — nothing was saved, retry shortly"));
    QString text = std::move(current.text).value_or(QString());
    // The entry goes after the last line, set off by one empty line, and ends the file with a
    // line break, the file's own: a CR LF file stays CR LF, the body's lines included.
    const QString lineBreak = Text::lineBreakOf(text).toString();
    // The leading empty string makes the join begin with a line break, which forms the empty line.
    // After "# Ideas" and its break come an empty line, the id comment, then the "## " title.
    QStringList entry{QString(), QStringLiteral("<!-- id: ") + id + QStringLiteral(" created: ") + Stamp::dayTime(now)
                                     + QStringLiteral(" -->"),
                      QStringLiteral("## ") + title};
    // The body is split into separate lines so that the join gives each of them the file's own
    // line break.
    if (!body.isEmpty())
        entry += Text::splitLines(IdeaHeader::escapeBody(body));
    // A last line without a break gets one first; otherwise the entry's leading break would merely
    // end that line and no empty line would set the entry off.
    if (text.isEmpty())
        text = QStringLiteral("# Ideas") + lineBreak;
    else if (!Text::isLineBreak(text.back()))
        text += lineBreak;
    text += entry.join(lineBreak) + lineBreak;
    // The text already holds its line breaks, so it is passed as a single element, leaving nothing
    // to join.
    if (writeLines(QStringList{text}, path))
        return textContent(QStringLiteral("Error: couldn't write ideas.md — nothing was saved"));
    return textContent(QStringLiteral("Idea saved: ") + title);
}

} // namespace corvantis::mcp
