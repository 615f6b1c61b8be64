#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// The learned pace of estimates: how long timed work really took against its estimate,
// learned from done.md, plus the paces the user pins in memory.md. The planner multiplies
// raw efforts by it; nothing calibrated is ever written back.
namespace corvantis::Calibration {

inline constexpr int minimumSamples = 5;
inline constexpr int window = 10;
inline constexpr double floor = 0.5;
inline constexpr double ceiling = 3.0;
inline constexpr double agentFloor = 0.1;
inline constexpr double agentCeiling = 10.0;
inline constexpr qint64 longestMinutes = 720;
// Pins above this are refused as unreadable: a pin is a correction of an estimate, and an
// absurd one (or an infinity) would blow every planned minute out of range.
inline constexpr double largestPin = 100.0;

// One timed done.md entry: measured over estimated minutes.
struct Sample {
    QString day;      // the text of the heading the entry stands under
    qint64 order = 0; // running number of the entry in the file, from 1
    QString project;  // lower-cased project key
    double ratio = 0;

    bool operator==(const Sample&) const = default;
};

struct Pace {
    double multiplier = 1.0; // clamped median ratio, one decimal
    int samples = 0;         // how many samples the median was taken over
    QString learnedOn;       // day of the fifth-oldest sample of the list

    bool operator==(const Pace&) const = default;
};

struct Reading {
    std::optional<Pace> yours;
    QMap<QString, Pace> projects;
    std::optional<Pace> agents;
    QMap<QString, Pace> agentProjects;
    qint64 timed = 0;
    QMap<QString, qint64> timedByProject;
    QMap<QString, QString> names; // project key -> name as written in done.md

    // names[key], else the key itself.
    QString displayName(const QString& key) const;

    bool operator==(const Reading&) const = default;
};

// Where a multiplier came from.
struct Source {
    enum class Kind { project, yours, pinned, none };
    Kind kind = Kind::none;
    int samples = 0; // for project and yours

    static Source project(int samples) { return {Kind::project, samples}; }
    static Source yours(int samples) { return {Kind::yours, samples}; }
    static Source pinned() { return {Kind::pinned, 0}; }
    static Source none() { return {Kind::none, 0}; }

    bool operator==(const Source&) const = default;
};

struct Multiplier {
    double value = 1.0;
    Source source;

    bool operator==(const Multiplier&) const = default;
};

// The first stage of learning: every timed entry of done.md as a sample, user and agent
// apart, each list newest first.
struct Samples {
    QList<Sample> user;
    QList<Sample> agent;
    QMap<QString, QString> names;
};
Samples samples(const QStringList& doneLines);

Reading learn(const QStringList& doneLines);
// Whether learn() reads both logs alike because every line that differs between them is one
// it passes over: neither a day's heading nor an entry that may be timed. A line passed over
// changes no sample but the running numbers of those after it, all alike, and those only order
// the samples.
bool learnsAlike(const QStringList& before, const QStringList& after);
// The pace of a newest-first sample list, clamped into [lowest, highest]; nothing below
// minimumSamples.
std::optional<Pace> pace(const QList<Sample>& newestFirst, double lowest, double highest);

// The "## Calibration" pins of memory.md: project key -> multiplier, finite and within
// (0, largestPin].
QMap<QString, double> pins(const QStringList& memoryLines);

// The effort multiplier of a project: its pin, its own pace, the user's pace, or 1.0.
Multiplier multiplier(const std::optional<QString>& project, const QMap<QString, double>& pins,
                      const Reading& reading);

// A raw effort times a multiplier, rounded to the nearest minute (halves away from zero),
// clamped to the 64-bit range whatever the inputs.
qint64 effectiveMinutes(qint64 rawMinutes, double multiplier);

} // namespace corvantis::Calibration
