#include "util/LocalTime.h"

#include <QTimeZone>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <ctime>

namespace corvantis::LocalTime {
namespace {

constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

int offsetAt(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc();
}

} // namespace

QDateTime resolve(QDate date, QTime time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    // The wall time read as if it were UTC; the real instant is this minus the zone offset.
    const qint64 naive = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    const int before = offsetAt(naive - kDayMs);
    const int after = offsetAt(naive + kDayMs);

    std::array<int, 2> offsets{before, after};
    qint64 best = 0;
    bool found = false;
    for (int off : offsets) {
        const qint64 utc = naive - qint64(off) * 1000;
        if (offsetAt(utc) != off)
            continue;
        if (!found || utc < best)
            best = utc;
        found = true;
    }
    if (found)
        return QDateTime::fromMSecsSinceEpoch(best, Qt::LocalTime);

    // In a gap: the first instant carrying the later offset is where the clock resumes.
    qint64 lo = naive - qint64(std::max(before, after)) * 1000;
    qint64 hi = naive - qint64(std::min(before, after)) * 1000;
    const int target = offsetAt(hi);
    while (hi - lo > 1) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (offsetAt(mid) == target)
            hi = mid;
        else
            lo = mid;
    }
    return QDateTime::fromMSecsSinceEpoch(hi, Qt::LocalTime);
}

QDateTime startOfDay(QDate date)
{
    return resolve(date, QTime(0, 0));
}

void settleProcessZone()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

} // namespace corvantis::LocalTime
