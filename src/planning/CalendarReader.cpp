/*
 * Keeps the current day's calendar events in memory, fetched on a one-thread pool and posted back
 * to the main thread. refresh() re-reads the permission, starts the watch and queues a fetch;
 * applyFetch() stores the result and runs refresh() again if another request came in meanwhile.
 * The enabled flag, the access state and the fetched day together decide whether busy() reports
 * anything. The private setters emit changed() only when a value really differs.
 */
#include "planning/CalendarReader.h"

#include "util/Clock.h"
#include "util/LocalTime.h"

#include <QCoreApplication>
#include <QPointer>

namespace corvantis {

CalendarReader::CalendarReader(QSettings& defaults, std::unique_ptr<CalendarSource> source, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_source(std::move(source))
{
    m_queue.setMaxThreadCount(1);
    const CalendarSource::Status status = m_source->status();
    // A stored "on" takes effect only once the permission has been decided, so construction never
    // asks the question. Nothing is fetched until refresh() is called.
    if (m_defaults.value(enabledKey(), false).toBool() && status != CalendarSource::Status::undecided) {
        m_enabled = true;
        m_access = accessFrom(status);
    }
}

CalendarReader::~CalendarReader()
{
    m_queue.waitForDone();
}

CalendarReader::Access CalendarReader::accessFrom(CalendarSource::Status status)
{
    switch (status) {
    case CalendarSource::Status::undecided:
        return Access::notAsked;
    case CalendarSource::Status::fullAccess:
        return Access::granted;
    // Restricted, denied and write-only all count as denied, since only full access lets events be
    // read.
    default:
        return Access::denied;
    }
}

void CalendarReader::setAccess(Access access)
{
    if (m_access == access)
        return;
    m_access = access;
    emit changed();
}

void CalendarReader::setEvents(QList<Commitments::Event> events, std::optional<QDate> day)
{
    // The day is compared as well: two days without events have equal lists, yet busy() needs the
    // new m_fetchedDay.
    if (m_events == events && m_fetchedDay == day)
        return;
    m_events = std::move(events);
    m_fetchedDay = day;
    emit changed();
}

void CalendarReader::setEnabledValue(bool on)
{
    // Written even when m_enabled already matches, because the constructor can leave m_enabled
    // false while the stored value is true.
    m_defaults.setValue(enabledKey(), on);
    if (m_enabled == on)
        return;
    m_enabled = on;
    emit changed();
}

void CalendarReader::observeChanges()
{
    // refresh() comes through here on every granted pass; a second connection would run it twice
    // per change.
    if (m_observing)
        return;
    m_observing = true;
    connect(m_source.get(), &CalendarSource::changed, this, &CalendarReader::refresh);
    m_source->startWatching();
}

void CalendarReader::stopObserving()
{
    if (!m_observing)
        return;
    m_observing = false;
    disconnect(m_source.get(), &CalendarSource::changed, this, &CalendarReader::refresh);
    m_source->stopWatching();
}

void CalendarReader::refresh()
{
    if (!m_enabled)
        return;
    setAccess(accessFrom(m_source->status()));
    if (m_access != Access::granted) {
        setEvents({}, std::nullopt);
        return;
    }
    observeChanges();
    // Requests during a fetch collapse into one flag, so ten changes cause one further fetch, not
    // ten.
    if (m_fetching) {
        m_fetchAgain = true;
        return;
    }
    m_fetching = true;
    const QDate day = Clock::current().now().date();
    const QDateTime start = LocalTime::startOfDay(day);
    // Takes tomorrow's own start instead of adding 24 hours, which would be wrong on a day when
    // the clocks change.
    const QDateTime end = LocalTime::startOfDay(day.addDays(1));
    const CalendarSource* source = m_source.get();
    // The worker only carries this pointer along; it is tested on the main thread, where the
    // reader lives.
    QPointer<CalendarReader> self(this);
    m_queue.start([source, start, end, day, self] {
        const QList<Commitments::Event> events = source->events(start, end);
        // Handed back to the main thread; the reader may be gone by then.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, events, day] {
            if (self)
                self->applyFetch(events, day);
        }, Qt::QueuedConnection);
    });
}

void CalendarReader::applyFetch(const QList<Commitments::Event>& events, QDate day)
{
    // Cleared first, otherwise the refresh() below would only set m_fetchAgain and start nothing.
    m_fetching = false;
    // Counting may have been switched off, or access lost, while the fetch ran; its result is then
    // dropped.
    if (m_enabled && m_access == Access::granted)
        setEvents(events, day);
    if (m_fetchAgain) {
        m_fetchAgain = false;
        refresh();
    }
}

void CalendarReader::refreshIfDayChanged(const QDateTime& now)
{
    if (m_enabled && m_access == Access::granted && (!m_fetchedDay || *m_fetchedDay != now.date()))
        refresh();
}

QList<Commitments::Interval> CalendarReader::busy(const QDateTime& now) const
{
    // After midnight yesterday's events no longer apply, so the answer is empty until the new
    // day's fetch arrives.
    if (!m_enabled || m_access != Access::granted || !m_fetchedDay || *m_fetchedDay != now.date())
        return {};
    return Commitments::busy(m_events, now, LocalTime::startOfDay(now.date().addDays(1)));
}

void CalendarReader::setEnabled(bool on)
{
    // Set before the permission is known because refresh() does nothing while m_enabled is false;
    // finishEnabling() takes it back if the question is dismissed.
    setEnabledValue(on);
    if (!on) {
        // Counting off costs nothing: no watch on the calendar, until it is switched on again.
        stopObserving();
        setEvents({}, std::nullopt);
        return;
    }
    setAccess(accessFrom(m_source->status()));
    if (m_access != Access::notAsked) {
        finishEnabling();
        return;
    }
    QPointer<CalendarReader> self(this);
    m_source->requestFullAccess([self](bool granted) {
        if (!self)
            return;
        if (granted)
            self->m_source->reset();
        self->setAccess(accessFrom(self->m_source->status()));
        self->finishEnabling();
    });
}

void CalendarReader::finishEnabling()
{
    if (m_access != Access::notAsked) {
        refresh();
        return;
    }
    // The question was dismissed without an answer: counting stays off.
    setEnabledValue(false);
}

// Updates the permission alone, without fetching or clearing events; busy() checks the access
// itself.
void CalendarReader::refreshAccess()
{
    if (m_enabled)
        setAccess(accessFrom(m_source->status()));
}

} // namespace corvantis
