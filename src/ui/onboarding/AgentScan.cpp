/*
 * Fixed lists, timings and texts for the onboarding's agent search, kept free of widgets and
 * clocks so that the beat using them only has to schedule and show the results.
 */
#include "ui/onboarding/AgentScan.h"

#include "calls/AgentIntegration.h"

#include <cmath>

namespace corvantis::AgentScan {

const QStringList& order()
{
    static const QStringList names{AgentIntegration::claudeCode, AgentIntegration::claudeDesktop,
                                   AgentIntegration::cursor, AgentIntegration::codex};
    return names;
}

const QStringList& pitch()
{
    static const QStringList lines{QStringLiteral("Proposals, not surprises"), QStringLiteral("ALWAYS set effort when adding"),
                                   QStringLiteral("Defer, don't delete")};
    return lines;
}

// Goes by position in the list: with lead 0.45 and step 0.35, three agents come at 0.45, 0.80 and
// 1.15.
QList<QPair<QString, double>> timeline(const QStringList& found, double lead, double step)
{
    QList<QPair<QString, double>> out;
    for (qsizetype i = 0; i < found.size(); ++i)
        out.append({found[i], lead + double(i) * step});
    return out;
}

// The lead and step must match those AgentsBeat::begin() passes to timeline(), or the scan could
// settle before the last row lights. Three agents give 1.15 + 0.4 = 1.55.
double settleAt(const QStringList& found)
{
    const auto t = timeline(found, 0.45, 0.35);
    const double last = t.isEmpty() ? 0.45 : t.last().second;
    return last + (found.isEmpty() ? 0.6 : 0.4);
}

QString foundTitle(int count)
{
    if (count == 0)
        return QStringLiteral("NO AGENTS ON THIS COMPUTER");
    if (count == 1)
        return QStringLiteral("1 AGENT FOUND");
    return QString::number(count) + QStringLiteral(" AGENTS FOUND");
}

QString charactersReadout(int count)
{
    if (count < 1000)
        return QString::number(count);
    // Rounding comes before the split, so a carry reaches the whole part: 1950 gives 19.5, then
    // 20, and reads "2.0K".
    const double tenths = std::round(double(count) / 100.0); // halves away from zero
    const qint64 whole = qint64(tenths) / 10;
    const qint64 tenth = qint64(tenths) % 10;
    return QString::number(whole) + u'.' + QString::number(tenth) + u'K';
}

} // namespace corvantis::AgentScan
