#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace corvantis {

enum class BlockKind { task, doneDay, doneEntry, marker, text };
QString toText(BlockKind k);
std::optional<BlockKind> blockKindFromText(const QString& s);

// The grammar a document is cut by.
enum class FileKind { todos, done };

// One block as cut: its lines, then the lines after them that still belong to it.
struct RawBlock {
    BlockKind kind = BlockKind::text;
    QStringList lines;
    QStringList trailing;
    int headLineIndex = 0;
    friend bool operator==(const RawBlock&, const RawBlock&) = default;
};

namespace Blockify {

// The index cuts documents into lines at "\n" only, so that every line keeps whatever else it
// holds (a CR before the LF, a U+2028 inside it) and joining with "\n" gives the text back
// byte for byte. The line readers below look through a CR at the end of a line, so a CR LF
// document cuts into the same blocks as an LF one.
QStringList lines(const QString& text);
QStringView logical(QStringView line); // the line without one trailing CR

std::vector<RawBlock> blocks(const QStringList& lines, FileKind kind);
// The block of `blocks(lines, kind)` that holds `line` (the last one starting at or before it),
// by its place among the blocks and the line it starts at; nothing for a negative line or no
// lines. Found by a scan of the heads up to the line, without cutting a block.
struct Place {
    int ordinal = 0;
    qsizetype headLineIndex = 0;
    friend bool operator==(const Place&, const Place&) = default;
};
std::optional<Place> blockAt(const QStringList& lines, FileKind kind, qsizetype line);
std::vector<RawBlock> cut(const QStringList& lines, const std::function<bool(QStringView)>& isHead,
                          const std::function<BlockKind(QStringView)>& kindOf, bool takesNotes);
std::pair<QStringList, QStringList> splitTrailingBlanks(const QStringList& lines);
BlockKind doneKind(QStringView line);

bool isTodosHead(QStringView line);
bool isDoneHead(QStringView line);
bool isBlankLine(QStringView line);
bool isNoteLine(QStringView line, bool (*isHead)(QStringView));

} // namespace Blockify

namespace BlockText {
// The text two blocks are compared by: trailing blanks and blank lines do not count.
QString text(const QString& raw);
std::pair<QStringList, QStringList> split(const QString& raw, BlockKind kind);
QString firstLine(const QString& raw, BlockKind kind);
} // namespace BlockText

namespace BlockTokens {
std::optional<int> state(QStringView line); // 2 done, 1 open, 0 proposed
QStringList parts(QStringView line);
std::optional<QString> title(QStringView line);
std::optional<QString> value(const QString& key, QStringView line);
} // namespace BlockTokens

} // namespace corvantis
