#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSettings>
#include <QVariant>
#include <memory>

namespace corvantis {

// The per-user defaults: one settings file, and a change signal per key whoever wrote it (this
// process through any Defaults call, or another process through the file).
class Defaults : public QObject {
    Q_OBJECT
public:
    // Keys and their defaults, as every reader agrees on them.
    struct Key {
        static constexpr const char* appStyle = "appStyle";             // "horizon"
        static constexpr const char* appearance = "appearance";         // "system"
        static constexpr const char* hudMode = "hudMode";               // "compact"
        static constexpr const char* railHidden = "railHidden";         // false
        static constexpr const char* soundEnabled = "soundEnabled";     // true
        static constexpr const char* autoGitEnabled = "autoGitEnabled"; // true
        static constexpr const char* calendarCountsEvents = "calendarCountsEvents"; // false
        static constexpr const char* filesDiagnosticsOpen = "filesDiagnosticsOpen"; // false
        static constexpr const char* mainWindowGeometry = "mainWindowGeometry"; // none: the window's own size
    };

    static Defaults& shared();

    // Points the shared defaults at another file (tests use a temporary one). Known keys are
    // reported as changed when their value differs in the new file.
    void useFile(const QString& path);

    // The stored value, or an invalid QVariant when absent.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    QString string(const QString& key, const QString& fallback) const;
    // A Boolean: absent, or anything that is not a Boolean, gives `fallback`.
    bool boolean(const QString& key, bool fallback) const;

    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

signals:
    void changed(const QString& key);

private:
    Defaults();
    void attach(std::unique_ptr<QSettings> settings);
    void reread();

    std::unique_ptr<QSettings> m_settings;
    QFileSystemWatcher m_watcher;
    QHash<QString, QVariant> m_snapshot;
};

} // namespace corvantis
