#include "planning/IcsCalendarSource.h"

#include "util/Text.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCalendar, "corvantis.calendar")

namespace corvantis {

namespace {

// Anything bigger is not a calendar a person keeps by hand, and reading it would stall the day.
constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
// Guards against rules that never reach the day (or never end) within reason.
constexpr int kMaxOccurrences = 200000;

struct Owned {
    icalcomponent* root = nullptr;
    ~Owned()
    {
        if (root)
            icalcomponent_free(root);
    }
};

QString tzidOf(icalproperty* prop)
{
    if (!prop)
        return {};
    icalparameter* param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER);
    const char* tzid = param ? icalparameter_get_tzid(param) : nullptr;
    return tzid ? QString::fromUtf8(tzid) : QString();
}

// Turns a wall time of the file into an instant: UTC as UTC, a zone of the file's own
// VTIMEZONE or a known IANA name in that zone, and a floating time or a date in local time.
QDateTime instant(icaltimetype t, const QString& tzid, icalcomponent* root)
{
    if (icaltime_is_null_time(t))
        return {};
    const QDate date(t.year, t.month, t.day);
    if (t.is_date)
        return QDateTime(date, QTime(0, 0));
    const QTime time(t.hour, t.minute, t.second);
    if (icaltime_is_utc(t))
        return QDateTime(date, time, Qt::UTC);
    if (!tzid.isEmpty()) {
        if (icaltimezone* zone = icalcomponent_get_timezone(root, tzid.toUtf8().constData())) {
            const icaltimetype utc = icaltime_convert_to_zone(icaltime_set_timezone(&t, zone), icaltimezone_get_utc_timezone());
            return QDateTime(QDate(utc.year, utc.month, utc.day), QTime(utc.hour, utc.minute, utc.second), Qt::UTC);
        }
        QString name = tzid;
        if (name.startsWith(u'/'))
            name = name.section(u'/', -2); // "/mozilla.org/.../Europe/Berlin" style ids
        const QTimeZone zone(name.toUtf8());
        if (zone.isValid())
            return QDateTime(date, time, zone);
    }
    return QDateTime(date, time);
}

struct Timing {
    icaltimetype start;
    QString startZone;
    qint64 lengthSecs = 0;
    int lengthDays = 0; // all-day events last whole calendar days
    bool allDay = false;
};

std::optional<Timing> timingOf(icalcomponent* event, icalcomponent* root)
{
    icalproperty* startProp = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!startProp)
        return std::nullopt;
    Timing t;
    t.start = icalproperty_get_dtstart(startProp);
    if (icaltime_is_null_time(t.start))
        return std::nullopt;
    t.startZone = tzidOf(startProp);
    t.allDay = t.start.is_date;
    const QDateTime start = instant(t.start, t.startZone, root);

    if (icalproperty* endProp = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
        const icaltimetype end = icalproperty_get_dtend(endProp);
        if (t.allDay)
            t.lengthDays = int(QDate(t.start.year, t.start.month, t.start.day).daysTo(QDate(end.year, end.month, end.day)));
        else
            t.lengthSecs = start.secsTo(instant(end, tzidOf(endProp), root));
    } else if (icalproperty* durProp = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaldurationtype d = icalproperty_get_duration(durProp);
        const qint64 secs = icaldurationtype_as_int(d);
        if (t.allDay)
            t.lengthDays = int(secs / 86400);
        else
            t.lengthSecs = secs;
    } else if (t.allDay) {
        t.lengthDays = 1;
    }
    return t;
}

Commitments::Event facts(icalcomponent* event, const QString& userAddress)
{
    Commitments::Event e;
    if (icalproperty* transp = icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY))
        e.isFree = icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT;
    if (icalproperty* status = icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY))
        e.canceled = icalproperty_get_status(status) == ICAL_STATUS_CANCELLED;
    if (!userAddress.isEmpty()) {
        auto bare = [](QString address) {
            address = Text::trimmed(address).toLower();
            return address.startsWith(u"mailto:") ? address.mid(7) : address;
        };
        const QString me = bare(userAddress);
        for (icalproperty* a = icalcomponent_get_first_property(event, ICAL_ATTENDEE_PROPERTY); a;
             a = icalcomponent_get_next_property(event, ICAL_ATTENDEE_PROPERTY)) {
            const char* value = icalproperty_get_attendee(a);
            if (!value || bare(QString::fromUtf8(value)) != me)
                continue;
            icalparameter* partstat = icalproperty_get_first_parameter(a, ICAL_PARTSTAT_PARAMETER);
            if (partstat && icalparameter_get_partstat(partstat) == ICAL_PARTSTAT_DECLINED)
                e.declined = true;
        }
    }
    return e;
}

struct Occurrence {
    QDateTime start;
    QDateTime end;
};

Occurrence occurrenceAt(const Timing& t, icaltimetype wall, icalcomponent* root)
{
    const QDateTime start = instant(wall, t.startZone, root);
    if (t.allDay)
        return {start, QDateTime(start.date().addDays(std::max(t.lengthDays, 0)), QTime(0, 0))};
    return {start, start.addSecs(std::max<qint64>(t.lengthSecs, 0))};
}

bool overlaps(const Occurrence& o, const QDateTime& start, const QDateTime& end)
{
    if (o.end == o.start)
        return o.start >= start && o.start < end;
    return o.start < end && o.end > start;
}

} // namespace

IcsCalendarSource::IcsCalendarSource(QSettings& settings, QObject* parent)
    : CalendarSource(parent)
    , m_settings(settings)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        rewatch();
        emit changed();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        rewatch();
        emit changed();
    });
}

CalendarSource::Status IcsCalendarSource::status() const
{
    const QString folder = m_settings.value(folderKey()).toString();
    const QString address = m_settings.value(userAddressKey()).toString();
    {
        QMutexLocker lock(&m_mutex);
        m_folder = folder;
        m_userAddress = address;
    }
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isReadable())
        return Status::denied;
    return Status::fullAccess;
}

void IcsCalendarSource::requestFullAccess(std::function<void(bool)> done)
{
    // Access is the folder chosen in the settings; there is nobody else to ask.
    done(status() == Status::fullAccess);
}

void IcsCalendarSource::startWatching()
{
    rewatch();
}

void IcsCalendarSource::rewatch()
{
    QString folder;
    {
        QMutexLocker lock(&m_mutex);
        folder = m_folder;
    }
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QStringList paths {folder};
    QDirIterator it(folder, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    QDirIterator dirs(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        paths << dirs.next();
    m_watcher.addPaths(paths);
}

QList<Commitments::Event> IcsCalendarSource::events(const QDateTime& start, const QDateTime& end) const
{
    QString folder;
    QString address;
    {
        QMutexLocker lock(&m_mutex);
        folder = m_folder;
        address = m_userAddress;
    }
    if (folder.isEmpty())
        return {};
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();

    QList<Commitments::Event> out;
    for (const QString& path : files) {
        const QFileInfo info(path);
        // A FIFO or device would block the read forever; only plain files are calendars.
        if (!QFileInfo(info.canonicalFilePath()).isFile() || info.size() > kMaxFileBytes)
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcCalendar) << "cannot read" << path << file.errorString();
            continue;
        }
        out += eventsIn(file.readAll(), start, end, address);
    }
    std::stable_sort(out.begin(), out.end(), [](const Commitments::Event& a, const Commitments::Event& b) {
        return a.start < b.start;
    });
    return out;
}

QList<Commitments::Event> IcsCalendarSource::eventsIn(const QByteArray& ics, const QDateTime& start, const QDateTime& end,
                                                      const QString& userAddress)
{
    // A malformed file must cost its own events, never the process.
    icalerror_set_errors_are_fatal(0);
    Owned doc;
    doc.root = icalparser_parse_string(ics.constData());
    if (!doc.root)
        return {};
    icalcomponent* root = doc.root;

    QList<icalcomponent*> events;
    if (icalcomponent_isa(root) == ICAL_VEVENT_COMPONENT) {
        events << root;
    } else {
        for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(root, ICAL_VEVENT_COMPONENT))
            events << c;
    }

    // Moved or changed single occurrences of a series stand as their own VEVENT with a
    // RECURRENCE-ID; the series must not also produce the original occurrence.
    QHash<QString, QSet<qint64>> overridden;
    for (icalcomponent* e : events) {
        icalproperty* rid = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
        const char* uid = icalcomponent_get_uid(e);
        if (rid && uid)
            overridden[QString::fromUtf8(uid)].insert(instant(icalproperty_get_recurrenceid(rid), tzidOf(rid), root).toMSecsSinceEpoch());
    }

    QList<Commitments::Event> out;
    for (icalcomponent* e : events) {
        const std::optional<Timing> timing = timingOf(e, root);
        if (!timing)
            continue;
        Commitments::Event base = facts(e, userAddress);
        base.isAllDay = timing->allDay;
        auto take = [&](const Occurrence& o) {
            if (!o.start.isValid() || !overlaps(o, start, end))
                return;
            Commitments::Event ev = base;
            ev.start = o.start;
            ev.end = o.end;
            out.append(ev);
        };

        icalproperty* rrule = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY);
        const bool isOverride = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) != nullptr;
        if (!rrule || isOverride) {
            take(occurrenceAt(*timing, timing->start, root));
            continue;
        }

        QSet<qint64> skip;
        if (const char* uid = icalcomponent_get_uid(e))
            skip = overridden.value(QString::fromUtf8(uid));
        for (icalproperty* ex = icalcomponent_get_first_property(e, ICAL_EXDATE_PROPERTY); ex;
             ex = icalcomponent_get_next_property(e, ICAL_EXDATE_PROPERTY))
            skip.insert(instant(icalproperty_get_exdate(ex), tzidOf(ex), root).toMSecsSinceEpoch());

        auto consider = [&](icaltimetype wall) {
            const Occurrence o = occurrenceAt(*timing, wall, root);
            if (!skip.contains(o.start.toMSecsSinceEpoch()))
                take(o);
            return o;
        };

        const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
        icalrecur_iterator* iter = icalrecur_iterator_new(rule, timing->start);
        if (!iter)
            continue;
        for (int n = 0; n < kMaxOccurrences; ++n) {
            const icaltimetype next = icalrecur_iterator_next(iter);
            if (icaltime_is_null_time(next))
                break;
            if (consider(next).start >= end)
                break;
        }
        icalrecur_iterator_free(iter);

        for (icalproperty* rd = icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY); rd;
             rd = icalcomponent_get_next_property(e, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rd);
            if (!icaltime_is_null_time(value.time))
                consider(value.time);
        }
    }
    return out;
}

} // namespace corvantis
