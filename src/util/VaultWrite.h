#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace corvantis {

// The one way the shared library writes a vault document: the whole file is replaced at once,
// so a reader (the app, a sync client, an editor) sees the old text or the new one, never half.
namespace VaultWrite {

struct Result {
    enum class Kind { failed, wrote };
    Kind kind = Kind::wrote;
    QString error; // the system's description; only for `failed`

    static Result failed(QString description) { return {Kind::failed, std::move(description)}; }
    static Result wrote() { return {Kind::wrote, {}}; }

    bool ok() const { return kind == Kind::wrote; }
    // The sentence an agent or a person is shown; nothing for a successful write.
    std::optional<QString> message() const;

    friend bool operator==(const Result& a, const Result& b)
    {
        return a.kind == b.kind && (a.kind == Kind::wrote || a.error == b.error);
    }
};

// Writes the lines joined by `lineBreak` (no final break added) as UTF-8 to the absolute path.
// The folder must exist. A symbolic link is followed and its target replaced, keeping the link
// and the target's permissions. After a write, stale temporary files in the folder are removed.
Result lines(const QStringList& lines, const QString& path, QStringView lineBreak = u"\n");
// The same for a whole text, written as it is.
Result text(QStringView text, const QString& path);

// The line break the document at `path` is written back with (Text::lineBreakOf its text): CR
// LF for a CR LF file, "\n" for any other and for a file that is missing or cannot be read.
QStringView lineBreakAt(const QString& path);

// Removes the hidden temporary files that writes of the vault's documents left behind when
// their writer died (".todos.md.1a2b3c.tmp"), only those no live writer holds; how many.
int removeStaleTemporaries(const QString& folder);

} // namespace VaultWrite

} // namespace corvantis
