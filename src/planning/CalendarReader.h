#pragma once

#include "planning/CalendarSource.h"
#include "planning/Commitments.h"

#include <QDate>
#include <QObject>
#include <QSettings>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace corvantis {

// The opt-in, read-only view of today's calendar events, so time promised to meetings counts
// against the day. Lives on the main thread; fetches run on a private worker.
class CalendarReader : public QObject {
    Q_OBJECT
public:
    enum class Access { notAsked, denied, granted };

    static QString enabledKey() { return QStringLiteral("calendarCountsEvents"); }

    CalendarReader(QSettings& defaults, std::unique_ptr<CalendarSource> source, QObject* parent = nullptr);
    ~CalendarReader() override;

    bool enabled() const { return m_enabled; }
    Access access() const { return m_access; }
    const QList<Commitments::Event>& events() const { return m_events; }

    // Re-reads the permission and, when on and granted, fetches today's events (they arrive
    // later through `changed()`).
    void refresh();
    void refreshIfDayChanged(const QDateTime& now);
    // Today's blocking events from `now` to the start of tomorrow, sorted by start.
    QList<Commitments::Interval> busy(const QDateTime& now) const;
    void setEnabled(bool on);
    void refreshAccess();

signals:
    void changed();

private:
    static Access accessFrom(CalendarSource::Status status);
    void setAccess(Access access);
    void setEvents(QList<Commitments::Event> events, std::optional<QDate> day);
    void setEnabledValue(bool on);
    void observeChanges();
    void stopObserving();
    void finishEnabling();
    void applyFetch(const QList<Commitments::Event>& events, QDate day);

    QSettings& m_defaults;
    bool m_enabled = false;
    Access m_access = Access::notAsked;
    QList<Commitments::Event> m_events;
    std::optional<QDate> m_fetchedDay;
    bool m_observing = false;
    bool m_fetching = false;
    bool m_fetchAgain = false;
    std::unique_ptr<CalendarSource> m_source;
    // Declared last so it is destroyed first: it waits for a running fetch, which still uses
    // the source.
    QThreadPool m_queue;
};

} // namespace corvantis
