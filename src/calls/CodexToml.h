#pragma once

#include <QString>

// The app's server entry in Codex's config.toml, edited as lines so every other line, comment
// and blank of the person's file stays as it was. A TOML parser checks the file before and
// after each edit: a file that does not parse is never touched, and an edit whose result would
// not parse (or would not say what was meant) is never written.
namespace corvantis::CodexToml {

struct Edit {
    enum class Status { changed, unchanged, unreadable };
    Status status = Status::unchanged;
    QString text; // the new text when changed

    friend bool operator==(const Edit&, const Edit&) = default;
};

// Whether the file holds the app's server, or the one of the program's former name.
bool carriesEntry(const QString& text);

// The entry with `command`, as the last section after one blank line; unchanged when the
// entry already runs `command`. An entry in another form (an inline table, dotted keys, with
// sub-tables) is taken out whole first, never duplicated.
Edit merged(const QString& text, const QString& command);

// The text without the app's entry in any of its forms; the legacy entry stays.
Edit removed(const QString& text);

// A TOML basic string holding `value`, quotes included.
QString basicString(const QString& value);

} // namespace corvantis::CodexToml
