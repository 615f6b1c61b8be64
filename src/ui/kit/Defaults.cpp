/*
 * Pairs an INI settings file with a snapshot of its last known contents, so that changes can be
 * reported key by key. setValue() and remove() sync to disk, bring the snapshot up to date and
 * emit changed() themselves. A change on disk comes in through the file watcher instead, and
 * reread() finds the affected keys by comparing the file with the snapshot. Reads go straight to
 * QSettings and do not use the snapshot.
 */
#include "ui/kit/Defaults.h"

#include <QFileInfo>

namespace corvantis {

Defaults& Defaults::shared()
{
    // Allocated once and not deleted, so no destructor runs for it at program exit.
    static Defaults* instance = new Defaults();
    return *instance;
}

Defaults::Defaults()
{
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { reread(); });
    attach(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Corvantis"), QStringLiteral("Corvantis")));
}

void Defaults::useFile(const QString& path)
{
    attach(std::make_unique<QSettings>(path, QSettings::IniFormat));
    reread();
}

void Defaults::attach(std::unique_ptr<QSettings> settings)
{
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    m_settings = std::move(settings);
    const QString file = m_settings->fileName();
    if (QFileInfo::exists(file))
        m_watcher.addPath(file);
    // A snapshot that already has entries is kept when the file is switched: useFile() calls
    // reread() next, which needs the old values to tell which keys differ.
    if (m_snapshot.isEmpty()) {
        for (const QString& key : m_settings->allKeys())
            m_snapshot.insert(key, m_settings->value(key));
    }
}

void Defaults::reread()
{
    m_settings->sync();
    const QString file = m_settings->fileName();
    // Atomic replacement by another writer drops the watch; take it up again.
    if (QFileInfo::exists(file) && !m_watcher.files().contains(file))
        m_watcher.addPath(file);
    QHash<QString, QVariant> now;
    for (const QString& key : m_settings->allKeys())
        now.insert(key, m_settings->value(key));
    QStringList changedKeys;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // A key missing from the snapshot gives an invalid QVariant here, so a newly added key
        // counts as changed too.
        if (m_snapshot.value(it.key()) != it.value())
            changedKeys << it.key();
    }
    // The first loop sees just the keys that exist now; this one finds those that have gone.
    for (auto it = m_snapshot.cbegin(); it != m_snapshot.cend(); ++it) {
        if (!now.contains(it.key()))
            changedKeys << it.key();
    }
    // Replaced before the signals go out, so a slot that calls setValue() or remove() updates the
    // new snapshot and is not overwritten afterwards.
    m_snapshot = now;
    for (const QString& key : changedKeys)
        emit changed(key);
}

QVariant Defaults::value(const QString& key) const
{
    return m_settings->value(key);
}

bool Defaults::contains(const QString& key) const
{
    return m_settings->contains(key);
}

QString Defaults::string(const QString& key, const QString& fallback) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return fallback;
    return v.toString();
}

bool Defaults::boolean(const QString& key, bool fallback) const
{
    const QVariant v = m_settings->value(key);
    // A value set in this process can still be a real bool, while one parsed from the file is a
    // string.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The settings file keeps Booleans as the words true and false; anything else is not one.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        if (s == QLatin1String("true"))
            return true;
        if (s == QLatin1String("false"))
            return false;
    }
    return fallback;
}

void Defaults::setValue(const QString& key, const QVariant& value)
{
    const QVariant before = m_settings->value(key);
    m_settings->setValue(key, value);
    m_settings->sync();
    const QString file = m_settings->fileName();
    // A file that did not exist at attach() could not be watched; the first write creates it, and
    // the watch starts here.
    if (QFileInfo::exists(file) && !m_watcher.files().contains(file))
        m_watcher.addPath(file);
    m_snapshot.insert(key, m_settings->value(key));
    if (before != m_settings->value(key))
        emit changed(key);
}

void Defaults::remove(const QString& key)
{
    const bool had = m_settings->contains(key);
    m_settings->remove(key);
    m_settings->sync();
    m_snapshot.remove(key);
    if (had)
        emit changed(key);
}

} // namespace corvantis
