/*
 * Turns a learned Reading and the user's pins into the short text that shows the paces in force.
 * The summary builds one list of parts for the user and, when there is an agent pace, a second for
 * agents, and joins each with a middle dot. Both take their project order from the key sort and
 * their numbers from the multiplier formatter. Nothing is stored between calls.
 */
#include "records/CalibrationSummary.h"

#include <algorithm>
#include <charconv>

namespace corvantis::Calibration {

QString multiplierDigits(double multiplier)
{
    // to_chars rounds the exact binary value like printf's "%.1f" but never takes a decimal
    // comma from the process locale; Qt's own formatting rounds the shortest decimal form
    // instead and writes 1.3 for 1.25.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, multiplier, std::chars_format::fixed, 1);
    // Fixed notation of a huge double needs more than 64 characters and fails here; learned paces
    // and pins up to largestPin fit easily.
    if (result.ec != std::errc())
        return QStringLiteral("?");
    // to_chars writes no terminating zero, so the length comes from the end pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString formatMultiplier(double multiplier)
{
    return multiplierDigits(multiplier) + QChar(0x00D7);
}

QString capitalized(const QString& name)
{
    if (name.isEmpty())
        return name;
    // The first user character may be a surrogate pair; upper-case it whole.
    const qsizetype firstLength = (name.size() > 1 && name[0].isHighSurrogate()) ? 2 : 1;
    return name.left(firstLength).toUpper() + name.mid(firstLength);
}

QStringList sortedKeys(QStringList keys)
{
    // QString's own order compares UTF-16 units, which puts surrogate pairs before U+E000 to
    // U+FFFF; comparing code points avoids that.
    std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.toUcs4() < b.toUcs4(); });
    return keys;
}

QStringList summary(const Reading& reading, const QMap<QString, double>& pins)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    QStringList userParts;
    if (reading.yours)
        userParts << formatMultiplier(reading.yours->multiplier) + QStringLiteral(" (%1 timed)").arg(reading.yours->samples);
    else
        userParts << QStringLiteral("not yet, %1 of %2 timed").arg(reading.timed).arg(minimumSamples);
    for (const QString& key : sortedKeys(reading.projects.keys())) {
        // A pin outranks the learned pace, so the project is listed once, among the pins below.
        if (pins.contains(key))
            continue;
        const Pace& pace = reading.projects[key];
        userParts << reading.displayName(key) + u' ' + formatMultiplier(pace.multiplier) + QStringLiteral(" (%1)").arg(pace.samples);
    }
    for (const QString& key : sortedKeys(pins.keys())) {
        // A pinned project may have no name from done.md; its key is then capitalized, so "garden"
        // shows as "Garden".
        const QString name = reading.names.contains(key) ? reading.names[key] : capitalized(key);
        userParts << name + u' ' + formatMultiplier(pins[key]) + QStringLiteral(" pinned");
    }

    QStringList lines {QStringLiteral("Calibration (learned from done.md; the scheduler multiplies, so write effort raw):"),
                       QStringLiteral("  the user: ") + userParts.join(dot)};
    if (reading.agents) {
        QStringList agentParts {formatMultiplier(reading.agents->multiplier) + QStringLiteral(" (%1 runs)").arg(reading.agents->samples)};
        for (const QString& key : sortedKeys(reading.agentProjects.keys())) {
            const Pace& pace = reading.agentProjects[key];
            agentParts << reading.displayName(key) + u' ' + formatMultiplier(pace.multiplier) + QStringLiteral(" (%1)").arg(pace.samples);
        }
        lines << QStringLiteral("  agents: ") + agentParts.join(dot) + QStringLiteral(", shown only, never packed");
    }
    return lines;
}

} // namespace corvantis::Calibration
