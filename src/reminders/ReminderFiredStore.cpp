/*
 * Keeps a map from reminder id to firing time and task key in memory, with a JSON copy on disk.
 * The constructor loads the file once, and lookups then use the map alone. Both changing calls,
 * insert and takeOver, edit the map, prune it and write it back whole. Loading and saving share
 * one flag: it is raised when an existing file can be neither read nor set aside, and saving then
 * has to merge that file before it may write.
 */
#include "reminders/ReminderFiredStore.h"

#include "util/SharedFile.h"
#include "util/StrictJson.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimeZone>

namespace corvantis {
namespace {

Q_LOGGING_CATEGORY(lcFired, "corvantis.reminders.fired")

const QString fileName = QStringLiteral("fired.json");
const QString atKey = QStringLiteral("at");
const QString taskKeyName = QStringLiteral("task");

// A moment as written by this store, or by anything else writing ISO 8601 with a zone: whole
// seconds are kept, a fraction dropped.
std::optional<QDateTime> moment(const QJsonValue& v)
{
    if (!v.isString())
        return std::nullopt;
    const QString text = v.toString();
    if (const auto strict = StrictJson::parseUtcSeconds(text))
        return strict;
    const QDateTime loose = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text without a zone parses as local time and is refused, since it would name another moment
    // on a computer in another zone. With an offset, 10:30:00.750+01:00 becomes 09:30:00Z.
    if (!loose.isValid() || loose.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    const QDateTime utc = loose.toUTC();
    return QDateTime::fromSecsSinceEpoch(utc.toSecsSinceEpoch(), QTimeZone::utc());
}

std::optional<ReminderFiredStore::Entry> entryOf(const QJsonValue& v)
{
    if (const auto at = moment(v))
        return ReminderFiredStore::Entry{*at, {}};
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    const auto at = moment(o.value(atKey));
    const QJsonValue key = o.value(taskKeyName);
    // A missing key is fine and reads as empty, but a key of another type spoils the entire entry.
    if (!at || !(key.isUndefined() || key.isString()))
        return std::nullopt;
    return ReminderFiredStore::Entry{*at, key.toString()};
}

QDateTime wholeSeconds(const QDateTime& t)
{
    return QDateTime::fromSecsSinceEpoch(t.toSecsSinceEpoch(), QTimeZone::utc());
}

} // namespace

ReminderFiredStore::ReminderFiredStore(QString directory) : m_directory(std::move(directory))
{
    load();
}

QString ReminderFiredStore::defaultDirectory()
{
    if (!qEnvironmentVariable("CORVANTIS_VAULT").isEmpty())
        return SupportPaths::runtimeFolder() + QStringLiteral("/corvantis-reminders");
    return SupportPaths::supportFolder() + QStringLiteral("/reminders");
}

QString ReminderFiredStore::filePath() const
{
    return m_directory + u'/' + fileName;
}

void ReminderFiredStore::load()
{
    const SharedFile::ReadResult read = SharedFile::read(filePath());
    // No file is the normal first launch: the map stays empty, the flag stays down, and the first
    // save creates the file.
    if (read.missing())
        return;
    if (!read.ok()) {
        // Writing now would replace every remembered firing with this run's few.
        m_unreadable = true;
        qCWarning(lcFired).noquote() << QStringLiteral("Corvantis: couldn't read ") + filePath()
                + QStringLiteral(" — leaving it in place; this run remembers its reminders in memory");
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(read.bytes);
    if (!doc.isObject()) {
        // Nothing in it can be read back. The bytes are set aside rather than overwritten, so
        // whoever looks into a damaged file still finds it.
        const QString aside = filePath() + QStringLiteral(".damaged");
        // QFile::rename does not overwrite, so an earlier damaged copy has to go first; only the
        // newest one is kept.
        QFile::remove(aside);
        if (!QFile::rename(filePath(), aside)) {
            m_unreadable = true;
            qCWarning(lcFired).noquote() << QStringLiteral("Corvantis: ") + filePath()
                    + QStringLiteral(" is damaged and couldn't be set aside — leaving it in place");
            return;
        }
        qCWarning(lcFired).noquote() << QStringLiteral("Corvantis: ") + filePath()
                + QStringLiteral(" was damaged — set aside as ") + aside;
        return;
    }
    const QJsonObject object = doc.object();
    int dropped = 0;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const auto entry = entryOf(it.value()); entry && !it.key().isEmpty())
            m_fired.insert(it.key(), *entry);
        else
            ++dropped;
    }
    if (dropped > 0)
        qCWarning(lcFired) << "fired.json:" << dropped << "unreadable entries skipped";
}

void ReminderFiredStore::insert(const QString& id, const QDateTime& at, const QString& taskKey)
{
    m_fired.insert(id, Entry{wholeSeconds(at), taskKey});
    // The week is counted back from this firing, not from the clock, so the entry just added
    // always stays.
    prune(at);
    save();
}

bool ReminderFiredStore::takeOver(const QString& id, const QString& taskKey, const QSet<QString>& carried,
                                  const QDateTime& now)
{
    // Entries without a key store an empty string, so an empty key would match one of them and
    // pass on an unrelated firing.
    if (taskKey.isEmpty() || m_fired.contains(id))
        return false;
    for (auto it = m_fired.begin(); it != m_fired.end(); ++it) {
        if (it.value().taskKey != taskKey || carried.contains(it.key()))
            continue;
        // Copied before the key is cleared, so the new id gets the key and can pass it on after
        // another title change. The time is copied too, so the week still runs from the original
        // firing. The insert may rehash and invalidate the iterator, which is why the loop returns
        // instead of going on.
        const Entry inherited = it.value();
        it.value().taskKey.clear();
        m_fired.insert(id, inherited);
        prune(now);
        save();
        return true;
    }
    return false;
}

void ReminderFiredStore::prune(const QDateTime& now)
{
    // The limit itself is dropped: with now at 1000000 it is 395200, so an entry at 395200 goes
    // and one at 395201 stays.
    const qint64 limit = now.toSecsSinceEpoch() - keptSeconds;
    for (auto it = m_fired.begin(); it != m_fired.end();) {
        if (it.value().at.toSecsSinceEpoch() <= limit)
            it = m_fired.erase(it);
        else
            ++it;
    }
}

void ReminderFiredStore::save()
{
    if (m_unreadable) {
        // The file may have come back (a permission fixed, a sync finished): take in what it
        // remembers before writing, or keep leaving it alone.
        const SharedFile::ReadResult again = SharedFile::read(filePath());
        // A missing file has nothing to lose, so it passes: its empty bytes give an empty object
        // and the merge below adds nothing.
        if (!again.ok() && !again.missing())
            return;
        const QJsonDocument doc = QJsonDocument::fromJson(again.bytes);
        if (again.ok() && !doc.isObject())
            return;
        const QJsonObject object = doc.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // For an id in both places this run's entry wins over the one in the file.
            if (const auto entry = entryOf(it.value()); entry && !it.key().isEmpty() && !m_fired.contains(it.key()))
                m_fired.insert(it.key(), *entry);
        }
        // Lowered only after the merge, so from here on saves write directly without reading the
        // file again.
        m_unreadable = false;
    }
    QJsonObject object;
    for (auto it = m_fired.cbegin(); it != m_fired.cend(); ++it) {
        const QString at = StrictJson::utcSecondsText(it.value().at);
        // Both shapes written here are ones that entryOf reads back, a bare time standing for an
        // empty key.
        if (it.value().taskKey.isEmpty())
            object.insert(it.key(), at);
        else
            object.insert(it.key(), QJsonObject{{atKey, at}, {taskKeyName, it.value().taskKey}});
    }
    QString error;
    // A failed write loses nothing in memory, and since the map is written whole, the next save
    // that works makes up for it.
    if (!SharedFile::ensureFolder(m_directory, &error) || !SharedFile::replace(filePath(), StrictJson::compact(object), &error))
        qCWarning(lcFired).noquote() << QStringLiteral("Corvantis: couldn't save fired reminders: ") + error;
}

} // namespace corvantis
