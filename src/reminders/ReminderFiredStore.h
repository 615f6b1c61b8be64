#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

// The reminders that already fired on this computer, kept across launches in fired.json, so
// that each planned reminder fires once even when the app restarts inside its lateness window.
//
// fired.json is one JSON object: reminder id → the moment it fired ("2025-03-01T09:30:00Z"),
// or, for a task reminder, {"at": moment, "task": key}, where the key names the task by its
// reminder time and everything on its line but its title, so a fired reminder stays fired when
// only the title is edited. Entries are read one by one: one damaged entry is dropped alone.
namespace corvantis {

class ReminderFiredStore {
public:
    struct Entry {
        QDateTime at;
        QString taskKey; // empty: nothing to hand on (a digest, or already handed on)
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    static constexpr qint64 keptSeconds = 604800; // a week

    // Loads `<directory>/fired.json`.
    explicit ReminderFiredStore(QString directory);

    // The support folder's "reminders", or a private "corvantis-reminders" in the per-user
    // runtime folder while the app works on another vault (CORVANTIS_VAULT).
    static QString defaultDirectory();

    bool hasFired(const QString& id) const { return m_fired.contains(id); }
    // Records the id as fired at `at`, drops what fired a week or more before `at`, saves.
    void insert(const QString& id, const QDateTime& at, const QString& taskKey = {});
    // A reminder due now whose task only changed its title since it fired under another id:
    // when an entry with the same task key names an id that no longer stands for any task
    // (`carried` holds the ids that still do), `id` takes that entry over as fired and true
    // comes back. The old entry keeps its id but hands its key on only once.
    bool takeOver(const QString& id, const QString& taskKey, const QSet<QString>& carried, const QDateTime& now);

    const QHash<QString, Entry>& entries() const { return m_fired; }
    QString filePath() const;
    // The file existed but could not be read at launch: it is left as it is, and this run
    // remembers its firings in memory only until the file reads again.
    bool keepingUnreadableFile() const { return m_unreadable; }

private:
    void load();
    void prune(const QDateTime& now);
    void save();

    QString m_directory;
    QHash<QString, Entry> m_fired;
    bool m_unreadable = false;
};

} // namespace corvantis
