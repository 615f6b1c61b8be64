/*
 * Parses iCalendar text with libical and returns the event occurrences that touch a given time
 * window. Each VEVENT is reduced to a timing and a set of flags, then its single start or its
 * recurrence rule is turned into instants that are tested against the window. Overridden
 * occurrences are gathered over the whole document before any series is expanded, so the order of
 * events in the text does not matter. The host reaches all this through one exported function that
 * hands out a table of function pointers.
 */
#include "planning/IcsFunctions.h"

#include <QHash>
#include <QSet>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <optional>

// The iCalendar reading of IcsCalendarSource: libical is loaded with this module when counting
// is first switched on with a folder to read, never at start.
namespace corvantis {

namespace {

// Guards against rules that never reach the day (or never end) within reason.
constexpr int kMaxOccurrences = 200000;

// Owns the parsed tree and frees it on every return path. The component and property pointers used
// below are borrowed from that tree, so it has to outlive them.
struct Owned {
    icalcomponent* root = nullptr;
    ~Owned()
    {
        if (root)
            icalcomponent_free(root);
    }
};

// An empty result, from a missing property or parameter, makes instant() read the time as
// floating.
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
    // Checked before any zone, so a date means local midnight even if it carries a TZID.
    if (t.is_date)
        return QDateTime(date, QTime(0, 0));
    const QTime time(t.hour, t.minute, t.second);
    if (icaltime_is_utc(t))
        return QDateTime(date, time, Qt::UTC);
    if (!tzid.isEmpty()) {
        if (icaltimezone* zone = icalcomponent_get_timezone(root, tzid.toUtf8().constData())) {
            // The file's own zone definition may have no counterpart in Qt, so libical does the
            // conversion and the result is stored as UTC.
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
    // Reached by floating times and by zone names that neither the file nor Qt knows.
    return QDateTime(date, time);
}

// The length is stored apart from the start so that occurrenceAt() can apply it to each
// occurrence. `allDay` decides which of the two lengths counts.
struct Timing {
    icaltimetype start;
    QString startZone;
    qint64 lengthSecs = 0;
    int lengthDays = 0; // all-day events last whole calendar days
    bool allDay = false;
};

// Gives nothing when DTSTART is missing or null, which drops the event. DTEND wins over DURATION;
// with neither, an all-day event lasts one day and a timed one has zero length.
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
        // DTEND is exclusive, so 5 March to 7 March gives 2 days, covering the 5th and 6th.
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

// Free, canceled and declined events are flagged rather than dropped, leaving that choice to the
// caller. Declined is looked up only when a user address is given.
Commitments::Event facts(icalcomponent* event, const QString& userAddress)
{
    Commitments::Event e;
    if (icalproperty* transp = icalcomponent_get_first_property(event, ICAL_TRANSP_PROPERTY))
        e.isFree = icalproperty_get_transp(transp) == ICAL_TRANSP_TRANSPARENT;
    if (icalproperty* status = icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY))
        e.canceled = icalproperty_get_status(status) == ICAL_STATUS_CANCELLED;
    if (!userAddress.isEmpty()) {
        auto bare = [](QString address) {
            address = address.trimmed().toLower();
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

// The wall time is converted afresh for each occurrence, so a 09:00 Berlin meeting stays at 09:00
// across a clock change: 08:00 UTC in winter, 07:00 in summer.
Occurrence occurrenceAt(const Timing& t, icaltimetype wall, icalcomponent* root)
{
    const QDateTime start = instant(wall, t.startZone, root);
    // Adding calendar days instead of seconds keeps the end at midnight when a day has 23 or 25
    // hours. A negative length is treated as zero here and below.
    if (t.allDay)
        return {start, QDateTime(start.date().addDays(std::max(t.lengthDays, 0)), QTime(0, 0))};
    return {start, start.addSecs(std::max<qint64>(t.lengthSecs, 0))};
}

// The window is half-open: an event ending exactly at `start` or beginning exactly at `end` is
// outside. A zero-length event needs its own test, or one falling exactly on `start` would be
// lost.
bool overlaps(const Occurrence& o, const QDateTime& start, const QDateTime& end)
{
    if (o.end == o.start)
        return o.start >= start && o.start < end;
    return o.start < end && o.end > start;
}

QList<Commitments::Event> eventsIn(const QByteArray& ics, const QDateTime& start, const QDateTime& end,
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
    // The parsed root can itself be a VEVENT, which a search among its children would not find.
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
    // Keyed by UID, with the original start as an instant, because the override's own DTSTART may
    // have moved elsewhere.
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
        // Copies the shared flags into a new event for each occurrence that has a valid start and
        // overlaps the window.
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
        // An override stands for one occurrence, so it is never expanded, even if it carries an
        // RRULE.
        if (!rrule || isOverride) {
            take(occurrenceAt(*timing, timing->start, root));
            continue;
        }

        QSet<qint64> skip;
        if (const char* uid = icalcomponent_get_uid(e))
            skip = overridden.value(QString::fromUtf8(uid));
        // Exclusions are compared as instants, so an EXDATE of 08:00 UTC removes a 09:00 Berlin
        // occurrence in winter.
        for (icalproperty* ex = icalcomponent_get_first_property(e, ICAL_EXDATE_PROPERTY); ex;
             ex = icalcomponent_get_next_property(e, ICAL_EXDATE_PROPERTY))
            skip.insert(instant(icalproperty_get_exdate(ex), tzidOf(ex), root).toMSecsSinceEpoch());

        // The occurrence is returned even when it was skipped, because the loop below needs its
        // start to know when to stop.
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
        // Iteration begins at DTSTART, so occurrences before the window are walked too and count
        // towards the limit.
        for (int n = 0; n < kMaxOccurrences; ++n) {
            const icaltimetype next = icalrecur_iterator_next(iter);
            if (icaltime_is_null_time(next))
                break;
            // Rule occurrences come in ascending order, so nothing after the first start at or
            // past `end` can overlap.
            if (consider(next).start >= end)
                break;
        }
        icalrecur_iterator_free(iter);

        // These extra dates obey the same exclusions, but they need not be sorted, so a late one
        // does not end the loop.
        for (icalproperty* rd = icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY); rd;
             rd = icalcomponent_get_next_property(e, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype value = icalproperty_get_rdate(rd);
            if (!icaltime_is_null_time(value.time))
                consider(value.time);
        }
    }
    return out;
}

} // namespace

} // namespace corvantis

// C linkage keeps the symbol name unmangled for lookup at run time. The caller has to cast the
// result back to IcsFunctions.
extern "C" Q_DECL_EXPORT const void* corvantis_ics_functions()
{
    // Static storage keeps the returned pointer valid for as long as the module stays loaded.
    static const corvantis::IcsFunctions functions{&corvantis::eventsIn};
    return &functions;
}
