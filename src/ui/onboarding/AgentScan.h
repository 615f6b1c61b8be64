#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace corvantis::AgentScan {

// The agents the walkthrough looks for, by the hookup's names, in the order they are shown.
const QStringList& order();
// What a connected agent arrives knowing.
const QStringList& pitch();
// When each found agent is revealed, in seconds after the scan: lead + i × step.
QList<QPair<QString, double>> timeline(const QStringList& found, double lead, double step);
// When the scan settles: 0.4 s after the last reveal, or 1.05 s when nothing was found.
double settleAt(const QStringList& found);
// "NO AGENTS ON THIS COMPUTER", "1 AGENT FOUND", "4 AGENTS FOUND".
QString foundTitle(int count);
// 999 → "999"; 1049 → "1.0K"; 1050 → "1.1K".
QString charactersReadout(int count);

} // namespace corvantis::AgentScan
