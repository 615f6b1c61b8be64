#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <optional>

namespace corvantis::VaultWrite {
class FolderSyncs;
}

// Reading vault documents as the store needs them: whole, as strict UTF-8. Whether a document
// that gives no text is missing or only unreadable now is VaultFolder::status's to say.
namespace corvantis::VaultFiles {

struct Read {
    std::optional<QString> text;
    QString error; // the system's description when `text` is empty
};
// The whole file decoded as UTF-8; a missing file, a read error, something other than a regular
// file (a pipe is never waited on) and bytes that are not UTF-8 all give no text.
Read read(const QString& path);
// Room a whole document's text keeps for the few characters the next edits add, so a writer
// that holds it alone makes the edited text in its place (WritePath::joinTodoLines) instead of
// beside it, and without Qt's doubling of a whole document when it grows.
inline qsizetype roomToGrow(qsizetype size)
{
    return 256 + size / 256;
}
// The same, giving `known` itself (shared, not a copy) when the file holds exactly its text:
// the bytes are compared with it as they are read, and only a file that differs is decoded.
// A writer that checks the disk against the text it last knew holds no second text for it.
Read read(const QString& path, const QString& known);
// Whether `bytes` are `text` in UTF-8, byte for byte, as decoding them would find: a text that
// starts with a byte order mark or holds a lone surrogate never matches.
bool isUtf8Of(QByteArrayView bytes, QStringView text);
inline std::optional<QString> text(const QString& path) { return read(path).text; }

// Writes the text atomically (a reader sees the old text or the new one), following a
// symbolic link to its target and keeping the target's permissions. The rename is made durable
// before the call returns, or, with `deferred`, when that batch syncs (VaultWrite::FolderSyncs).
bool write(const QString& path, const QString& text, QString* error = nullptr,
           VaultWrite::FolderSyncs* deferred = nullptr);

} // namespace corvantis::VaultFiles
