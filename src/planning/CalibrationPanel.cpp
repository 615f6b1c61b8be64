/*
 * Builds the pace rows in a fixed order: the user's own pace, one row per project, then the
 * agents. A project's reading comes from the first source that has one: its pin, its learned pace,
 * or else its progress towards a learned pace. Pinned and learned readings pack the day, while
 * progress and agent rows do not.
 */
#include "planning/CalibrationPanel.h"

#include "records/CalibrationSummary.h"

#include <QSet>

#include <algorithm>

namespace corvantis::CalibrationPanel {

namespace {

QString moreTimedTasks(qint64 k)
{
    return k == 1 ? QStringLiteral("1 more timed task") : QStringLiteral("%1 more timed tasks").arg(k);
}

QString progress(qint64 count)
{
    return QStringLiteral("%1/%2").arg(count).arg(Calibration::minimumSamples);
}

} // namespace

QList<Row> rows(const MemoryContext& context)
{
    const Calibration::Reading& learned = context.learned;
    const QMap<QString, double>& pins = context.calibration;
    QList<Row> out;

    if (learned.yours) {
        out << Row {QStringLiteral("Your pace"), Calibration::formatMultiplier(learned.yours->multiplier), true,
                    QStringLiteral("Median of your last %1 timed tasks. Every project without its own uses it.").arg(learned.yours->samples)};
    } else {
        // The reading shows what is there and the hint what is missing: with a minimum of 5, two
        // timed tasks read 2/5 and ask for 3 more.
        out << Row {QStringLiteral("Your pace"), progress(learned.timed), false,
                    QStringLiteral("Time ") + moreTimedTasks(Calibration::minimumSamples - learned.timed)
                        + QStringLiteral(" and Corvantis learns how long your work really takes.")};
    }

    auto nameOf = [&](const QString& key) {
        // A project without a learned name, such as one that is only pinned, shows its capitalized
        // key.
        return learned.names.contains(key) ? learned.names[key] : Calibration::capitalized(key);
    };

    // A project can be pinned, learned and counted at once; the set gives it a single row.
    QSet<QString> keySet;
    for (const QString& k : pins.keys())
        keySet.insert(k);
    for (const QString& k : learned.projects.keys())
        keySet.insert(k);
    for (const QString& k : learned.timedByProject.keys())
        keySet.insert(k);
    QStringList keys(keySet.cbegin(), keySet.cend());
    // Ordered by the lower-cased key; the key itself breaks ties so the order is stable.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) {
        // Compared by code point, not UTF-16 unit, so characters stored as surrogate pairs sort
        // after all others. "App" and "app" are equal in lower case, so the keys decide and "App"
        // comes first. Without that tie-break their order would follow the set's, which can differ
        // between runs.
        const auto la = a.toLower().toUcs4();
        const auto lb = b.toLower().toUcs4();
        return la != lb ? la < lb : a.toUcs4() < b.toUcs4();
    });

    for (const QString& key : keys) {
        Row row;
        row.name = nameOf(key);
        // The pin wins over the log. With a pin of 1.5 and a learned 1.3 the hint adds the log's
        // value; equal values would only repeat the reading.
        if (pins.contains(key)) {
            const double pin = pins[key];
            row.reading = Calibration::formatMultiplier(pin);
            row.packs = true;
            row.hint = QStringLiteral("Pinned in memory.md.");
            if (learned.projects.contains(key) && learned.projects[key].multiplier != pin)
                row.hint += QStringLiteral(" Your log says ") + Calibration::formatMultiplier(learned.projects[key].multiplier) + u'.';
        } else if (learned.projects.contains(key)) {
            const Calibration::Pace& pace = learned.projects[key];
            row.reading = Calibration::formatMultiplier(pace.multiplier);
            row.packs = true;
            row.hint = QStringLiteral("Learned from %1 of your timed tasks.").arg(pace.samples);
        } else {
            // A key that gets here came from timedByProject alone, so it has a count but no pace
            // yet.
            const qint64 count = learned.timedByProject.value(key, 0);
            row.reading = progress(count);
            row.packs = false;
            row.hint = moreTimedTasks(Calibration::minimumSamples - count) + QStringLiteral(" and it gets its own.");
        }
        out << row;
    }

    // The per-project agent rows depend on the overall agent pace: without it none are listed.
    // Agent keys are not in keySet either, so a project known only from agent work has no row
    // above.
    if (learned.agents) {
        out << Row {QStringLiteral("Agents"), Calibration::formatMultiplier(learned.agents->multiplier), false,
                    QStringLiteral("Measured while they work, over their last %1 tasks. Never packed into your day.")
                        .arg(learned.agents->samples)};
        for (const QString& key : Calibration::sortedKeys(learned.agentProjects.keys())) {
            const Calibration::Pace& pace = learned.agentProjects[key];
            const QString name = nameOf(key);
            out << Row {QStringLiteral("Agents \u00B7 ") + name, Calibration::formatMultiplier(pace.multiplier), false,
                        QStringLiteral("Over their last %1 ").arg(pace.samples) + name + QStringLiteral(" tasks.")};
        }
    }
    return out;
}

} // namespace corvantis::CalibrationPanel
