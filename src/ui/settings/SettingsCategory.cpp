/*
 * Holds the fixed texts, search words and icon of each settings category in one table, and answers
 * lookups and searches from it. The accessors all go through entry, which picks a row by the
 * category's enum value. Searching runs from visible through matches, which lower-cases both the
 * query and the row's texts. The table is built on first use and does not change afterwards.
 */
#include "ui/settings/SettingsCategory.h"

#include "util/Text.h"

namespace corvantis::SettingsCategories {

namespace {

// One category's row. The icon is kept as a function and called only when asked for, so building
// the table loads no icons.
struct Entry {
    QString raw;
    QString title;
    QString blurb;
    QStringList keywords;
    QStringList sections;
    const PixelIcon& (*icon)();
};

// Rows are picked by position, so their order must be that of the SettingsCategory enum, and a new
// enumerator needs its row at the same place. Being static, the table also keeps the references
// returned by keywords and sections valid.
const Entry& entry(SettingsCategory category)
{
    static const Entry entries[] = {
        {"scheduler", "scheduler", "How much fits in a day, and when your energy is.",
         {"capacity", "hours", "day", "load", "minutes", "energy", "deep", "light", "admin", "blocks", "projects",
          "priority", "tags", "deadline", "calendar", "events", "meetings", "calibration", "pace", "multiplier",
          "estimate", "timed", "spent", "reminders", "digest", "ics", "folder"},
         {"capacity", "energy blocks", "calendar", "projects", "calibration", "reminders"},
         &PixelIcon::scheduler},
        {"application", "application", "How Corvantis looks and sounds on this computer.",
         {"style", "horizon", "window", "soft", "landscape", "scenery", "glass", "paper", "appearance", "dark",
          "light", "theme", "scheme", "menubar", "menu bar", "status", "hud", "readout", "shortcut", "hotkey",
          "sound", "audio", "mute", "tick", "version", "about", "update", "replay", "setup", "onboarding",
          "walkthrough", "tray"},
         {"style", "appearance", "tray", "sound", "setup", "about"},
         &PixelIcon::application},
        {"vault", "files", "The markdown files behind everything, in ~/scheduler.",
         {"files", "markdown", "todos", "memory", "done", "ideas", "git", "folder", "scheduler", "finder", "path",
          "index", "diagnostics", "reveal"},
         {},
         &PixelIcon::files},
        {"agents", "agents", "What Claude, Codex and Cursor are told about your files, and how they call you.",
         {"claude", "mcp", "codex", "cursor", "agent", "phrase", "call", "captcha", "focus", "phone",
          "do not disturb"},
         {"calls"},
         &PixelIcon::agents},
        {"account", "account",
         "Corvantis needs one only to keep your phone in step and to reach it when an agent calls; your files never "
         "depend on it.",
         {"sign in", "apple", "google", "delete", "session", "sign out", "identity", "email", "name", "github", "sync"},
         {"github"},
         &PixelIcon::account},
    };
    // For example, vault has the value 2 and gets the third row, with raw name "vault" and title
    // "files".
    return entries[int(category)];
}

} // namespace

// A second list to keep in step with the enum: a category left out here is found neither by
// fromRawValue nor by visible.
const QList<SettingsCategory>& all()
{
    static const QList<SettingsCategory> cases{SettingsCategory::scheduler, SettingsCategory::application,
                                               SettingsCategory::vault, SettingsCategory::agents,
                                               SettingsCategory::account};
    return cases;
}

QString rawValue(SettingsCategory category)
{
    return entry(category).raw;
}

std::optional<SettingsCategory> fromRawValue(const QString& raw)
{
    for (SettingsCategory c : all()) {
        // Compares raw names only, so "files" gives none although it is the title of vault.
        if (rawValue(c) == raw)
            return c;
    }
    return std::nullopt;
}

QString title(SettingsCategory category)
{
    return entry(category).title;
}

QString heading(SettingsCategory category)
{
    return title(category);
}

QString blurb(SettingsCategory category)
{
    return entry(category).blurb;
}

const QStringList& keywords(SettingsCategory category)
{
    return entry(category).keywords;
}

const QStringList& sections(SettingsCategory category)
{
    return entry(category).sections;
}

const PixelIcon& icon(SettingsCategory category)
{
    return entry(category).icon();
}

// " PACE " becomes "pace" and finds the scheduler by its keyword. "vault" finds nothing, as that
// word stands only in the raw name.
bool matches(SettingsCategory category, const QString& query)
{
    // Blanks only: a line break typed into the field stays part of the query.
    const QString q = Text::lower(Text::trimmed(query));
    if (q.isEmpty())
        return true;
    QStringList candidates{title(category), heading(category), blurb(category)};
    candidates += keywords(category);
    candidates += sections(category);
    for (const QString& candidate : candidates) {
        // The candidates are lower-cased as well, since blurbs hold capitals: "claude" must match
        // "Claude".
        if (Text::lower(candidate).contains(q))
            return true;
    }
    return false;
}

// "git" gives vault, by its keyword, then account, by "github". With no match the list is empty.
QList<SettingsCategory> visible(const QString& query)
{
    QList<SettingsCategory> out;
    for (SettingsCategory c : all()) {
        if (matches(c, query))
            out.append(c);
    }
    return out;
}

} // namespace corvantis::SettingsCategories
