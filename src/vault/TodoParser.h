#pragma once

#include "vault/Attachment.h"
#include "vault/TodoItem.h"
#include "records/TaskSteps.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>
#include <optional>

// Reading and line-by-line editing of todos.md. The document is a list of lines without line
// ends (Text::splitLines); nothing here touches a file, and every line an editor is not asked
// to change stays byte for byte.
namespace corvantis::TodoParser {

inline constexpr QStringView openPrefix = u"- [ ] ";
inline constexpr QStringView donePrefix = u"- [x] ";
inline constexpr QStringView proposedPrefix = u"- [?] ";

// --- Readers ---------------------------------------------------------------------------------

// Open tasks ("- [ ] ") in file order, with their notes and stable ids.
QList<TodoItem> parse(const QStringList& lines, QStringView idSalt = {});
// Open and done ("- [x] ") tasks; open ones get the same ids as from parse().
QList<TodoItem> parseAll(const QStringList& lines, QStringView idSalt = {});
// The tasks of parseAll() in two lists, each in file order: open ones and done ones.
struct Split {
    QList<TodoItem> open;
    QList<TodoItem> done;
};
Split parseSplit(const QStringList& lines, QStringView idSalt = {});
// Agent proposals ("- [?] "), ids counted among proposals only.
QList<TodoItem> proposals(const QStringList& lines, QStringView idSalt = {});

bool isTaskLine(QStringView line);
// The text a task line is identified by: the trimmed line, without its timer, spent, ran,
// remove and remind tokens, so timing, reminders and removal requests keep a task's id.
QString identityKey(QStringView line);
// The id of an identity text (salt, "|", key, "##", ordinal): two 64-bit byte hashes.
QUuid stableId(QStringView idText);

// --- Editors ---------------------------------------------------------------------------------

struct RawTitle {
    QString prefix;
    QString title;
    friend bool operator==(const RawTitle&, const RawTitle&) = default;
};

// The checkbox prefix and the title before the first "|"; nothing for a non-task line or an
// empty title.
std::optional<RawTitle> rawTitle(QStringView line);
// Removes every token of `key` (any case) and, with a value, appends "key: value" last. The
// line comes back in canonical form. The value can never break the line or add a token.
QString setToken(QStringView line, QStringView key, const std::optional<QString>& value);
// Replaces the title of a task line; any other line, or a title with no text, leaves the line
// unchanged.
QString setTitle(QStringView line, QStringView title);
// The attach: value for a list of attachments ("a.png; b.pdf"); nothing when no path remains.
std::optional<QString> attachToken(const QList<Attachment>& attachments);
// Appends "- [ ] raw" and the notes, written safe, under it, after the document's last line;
// the document then ends with a line break (Text::appendLines).
void append(QStringList& lines, QStringView raw, const QStringList& notes);
// Number of note lines directly under the task line at `index`.
qsizetype noteLineCount(const QStringList& lines, qsizetype index);
// Replaces the notes of the task at `index`. When that task ends the document, the document
// then ends with a line break, as after Text::appendLines.
void updateNotes(QStringList& lines, qsizetype index, const QStringList& notes);
// Ticks or clears one checklist step of the task at `taskIndex`, found again by its text.
bool setStep(QStringList& lines, qsizetype taskIndex, const TaskStep& step, bool done);

} // namespace corvantis::TodoParser
