#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Finding one's way in the raw lines of done.md when writing it: day sections, where a new
// entry goes, whether a title is logged, which entry to take back, and the layout of a block.
namespace corvantis::DoneEntryIdentity {

// Half-open range of line indices [start, end).
struct LineRange {
    qsizetype start = 0;
    qsizetype end = 0;
    bool operator==(const LineRange&) const = default;
};

inline const QString noteIndent = QStringLiteral("  ");

// The title of a "- [x] " entry line (text up to the first "|", trimmed; may be empty).
std::optional<QString> title(QStringView line);
// The body of the first section headed "## <day>".
std::optional<LineRange> dayRange(QStringView day, const QStringList& lines);
// Whether an entry with exactly that title is logged under any section of that day.
bool contains(QStringView title, QStringView day, const QStringList& lines);
// Where a new entry of that day goes: after the section's last non-blank line.
std::optional<qsizetype> appendIndex(QStringView day, const QStringList& lines);
// Inserts `block` as that day's last entry, making the day's section at the top (below a
// document title and the empty line after it, so the newest day comes first) when missing;
// the index of the block's first line. Lines placed last leave the log ending with a break.
qsizetype place(QStringView day, const QStringList& block, QStringList& lines);
// The entry to take back: the latest with that title logged at that time, else the latest
// with that title.
std::optional<qsizetype> latest(QStringView title, QStringView day, const std::optional<QString>& at,
                                const QStringList& lines);
// The day's entry lines, trimmed, in file order.
QStringList entries(QStringView day, const QStringList& lines);
// The head line, then each non-empty note trimmed, on one line, and indented.
QStringList block(const QString& head, const QStringList& notes);

} // namespace corvantis::DoneEntryIdentity
