/*
 * Scales measured time and estimate to a strip of cells, and picks a text for the measured time by
 * trying forms in a fixed order until one fits.
 */
#include "vault/MeasuredSpan.h"

#include "records/DurationParser.h"

#include <algorithm>
#include <cmath>

namespace corvantis {

QList<MeasuredSpan::Segment> MeasuredSpan::segments(int cells) const
{
    if (cells <= 0)
        return {};
    if (!estimate || *estimate <= 0)
        return QList<Segment>(cells, measured > 0 ? Segment::lit : Segment::unlit);

    qint64 lit = 0;
    Segment rest = Segment::unlit;
    if (*estimate < measured) {
        rest = Segment::over;
        // The longer of the two spans fills the strip. With 10 cells, 60 estimated and 90
        // measured, 6.67 rounds to 7 lit and 3 over. The clamp keeps at least one cell of each; a
        // single cell shows over.
        lit = cells == 1 ? 0 : std::clamp<qint64>(qint64(std::round(double(cells) * double(*estimate) / double(measured))), 1, cells - 1);
    } else if (measured > 0) {
        lit = std::max<qint64>(1, qint64(std::round(double(cells) * double(measured) / double(*estimate))));
    }
    lit = std::min<qint64>(lit, cells);
    QList<Segment> out(cells, rest);
    std::fill(out.begin(), out.begin() + lit, Segment::lit);
    return out;
}

MeasuredSpan::Readout MeasuredSpan::fitted(int micro, int chip) const
{
    const QString longForm = DurationParser::format(measured).toUpper();
    const QString minutes = QString::number(measured) + u'M';
    // Hours are cut, not rounded: 120 gives "2H" and 130 gives "2H+".
    const QString hours = measured >= 60 ? QString::number(measured / 60) + u'H' + (measured % 60 ? QStringLiteral("+") : QString())
                                         : minutes;
    const Readout tries[] = {{longForm, false}, {minutes, false}, {longForm, true},
                             {minutes, true},   {hours, false},   {hours, true}};
    for (const Readout& r : tries)
        if (r.text.size() <= (r.small ? chip : micro))
            return r;
    // Returned even when it is too long.
    return {hours, true};
}

} // namespace corvantis
