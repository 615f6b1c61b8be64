#include "ui/settings/SettingsCategory.h"

namespace corvantis::SettingsCategories {

const QList<SettingsCategory>& all()
{
    static const QList<SettingsCategory> cases{SettingsCategory::scheduler, SettingsCategory::application,
                                               SettingsCategory::vault, SettingsCategory::agents,
                                               SettingsCategory::account};
    return cases;
}

QString rawValue(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::scheduler:
        return QStringLiteral("scheduler");
    case SettingsCategory::application:
        return QStringLiteral("application");
    case SettingsCategory::vault:
        return QStringLiteral("vault");
    case SettingsCategory::agents:
        return QStringLiteral("agents");
    case SettingsCategory::account:
        return QStringLiteral("account");
    }
    return {};
}

std::optional<SettingsCategory> fromRawValue(const QString& raw)
{
    for (SettingsCategory c : all()) {
        if (rawValue(c) == raw)
            return c;
    }
    return std::nullopt;
}

QString title(SettingsCategory category)
{
    return category == SettingsCategory::vault ? QStringLiteral("files") : rawValue(category);
}

QString heading(SettingsCategory category)
{
    return title(category);
}

QString blurb(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::scheduler:
        return QStringLiteral("How much fits in a day, and when your energy is.");
    case SettingsCategory::application:
        return QStringLiteral("How Corvantis looks and sounds on this computer.");
    case SettingsCategory::vault:
        return QStringLiteral("The markdown files behind everything, in ~/scheduler.");
    case SettingsCategory::agents:
        return QStringLiteral("What Claude, Codex and Cursor are told about your files, and how they call you.");
    case SettingsCategory::account:
        return QStringLiteral("Corvantis needs one only to keep your phone in step and to reach it when an agent "
                              "calls; your files never depend on it.");
    }
    return {};
}

const QStringList& keywords(SettingsCategory category)
{
    static const QStringList scheduler{
        "capacity", "hours",    "day",      "load",     "minutes",  "energy",   "deep",        "light",
        "admin",    "blocks",   "projects", "priority", "tags",     "deadline", "calendar",    "events",
        "meetings", "calibration", "pace",  "multiplier", "estimate", "timed",  "spent",       "reminders",
        "digest",   "ics",      "folder"};
    static const QStringList application{
        "style",   "horizon", "window", "soft",     "landscape", "scenery",  "glass",  "paper",
        "appearance", "dark", "light",  "theme",    "scheme",    "menubar",  "status", "hud",
        "readout", "shortcut", "hotkey", "sound",   "audio",     "mute",     "tick",   "version",
        "about",   "update",  "replay", "setup",    "onboarding", "walkthrough", "tray"};
    static const QStringList vault{"files", "markdown", "todos",     "memory", "done", "ideas",
                                   "git",   "folder",   "scheduler", "finder", "path", "index",
                                   "diagnostics", "reveal"};
    static const QStringList agents{"claude", "mcp",     "codex", "cursor", "agent",
                                    "phrase", "call",    "captcha", "focus", "phone", "do not disturb"};
    static const QStringList account{"sign in", "apple", "google", "delete", "session",
                                     "sign out", "identity", "email", "name", "github", "sync"};
    switch (category) {
    case SettingsCategory::scheduler:
        return scheduler;
    case SettingsCategory::application:
        return application;
    case SettingsCategory::vault:
        return vault;
    case SettingsCategory::agents:
        return agents;
    case SettingsCategory::account:
        return account;
    }
    return scheduler;
}

const PixelIcon& icon(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::scheduler:
        return PixelIcon::scheduler();
    case SettingsCategory::application:
        return PixelIcon::application();
    case SettingsCategory::vault:
        return PixelIcon::files();
    case SettingsCategory::agents:
        return PixelIcon::agents();
    case SettingsCategory::account:
        return PixelIcon::account();
    }
    return PixelIcon::scheduler();
}

const QStringList& sections(SettingsCategory category)
{
    static const QStringList scheduler{"capacity", "energy blocks", "calendar", "projects", "calibration", "reminders"};
    static const QStringList application{"style", "appearance", "menu bar", "sound", "setup", "about"};
    static const QStringList vault;
    static const QStringList agents{"calls"};
    static const QStringList account{"github"};
    switch (category) {
    case SettingsCategory::scheduler:
        return scheduler;
    case SettingsCategory::application:
        return application;
    case SettingsCategory::vault:
        return vault;
    case SettingsCategory::agents:
        return agents;
    case SettingsCategory::account:
        return account;
    }
    return vault;
}

namespace {

// Blanks and tabs only: a line break typed into the field stays part of the query.
QString trimmedOfBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

} // namespace

bool matches(SettingsCategory category, const QString& query)
{
    const QString q = trimmedOfBlanks(query).toLower();
    if (q.isEmpty())
        return true;
    QStringList candidates{title(category), heading(category), blurb(category)};
    candidates += keywords(category);
    candidates += sections(category);
    for (const QString& candidate : candidates) {
        if (candidate.toLower().contains(q))
            return true;
    }
    return false;
}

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
