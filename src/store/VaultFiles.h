#pragma once

#include <QString>
#include <optional>

// Reading vault documents as the store needs them: whole, as strict UTF-8.
namespace corvantis::VaultFiles {

enum class Status { present, missing, unusable };

// Unusable when a cloud placeholder ("." + name + ".icloud") stands beside it or the file
// cannot be read as UTF-8 text; missing when there is no file.
Status status(const QString& path);
// Whether a cloud placeholder stands beside the file (the first half of `status`, without
// reading the file).
bool hasPlaceholder(const QString& path);

struct Read {
    std::optional<QString> text;
    QString error; // the system's description when `text` is empty
};
// The whole file decoded as UTF-8; a missing file, a read error, something other than a regular
// file (a pipe is never waited on) and bytes that are not UTF-8 all give no text.
Read read(const QString& path);
inline std::optional<QString> text(const QString& path) { return read(path).text; }

// Writes the text atomically (a reader sees the old text or the new one), following a
// symbolic link to its target and keeping the target's permissions.
bool write(const QString& path, const QString& text, QString* error = nullptr);

} // namespace corvantis::VaultFiles
