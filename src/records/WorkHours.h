#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The hours of the day at which the user gets work done, learned from the completion times
// of done.md; the deep-work start of memory.md, then a fixed hour, while there are too few.
namespace corvantis::WorkHours {

inline constexpr int window = 60;      // days of done.md looked at, back from today
inline constexpr int minimum = 20;     // distinct completion moments needed to learn
inline constexpr int spacing = 3;      // least distance in hours between the two peaks
inline constexpr int defaultHour = 10;

enum class Source { learned, deepWork, fallback };

struct Reading {
    QList<int> peaks; // one or two hours (0-23), strongest first
    qsizetype count = 0; // distinct completion moments in the window
    Source source = Source::fallback;

    bool operator==(const Reading&) const = default;
};

Reading learn(const QStringList& doneLines, const QStringList& memoryLines, const QDateTime& now);
// One line for agents.
QString summary(const Reading& reading);

// The strongest hour and, when there is one, the strongest at least `spacing` hours away.
QList<int> peaks(const QList<int>& hours);
// The start hour of memory.md's first usable "deep_work:" line.
std::optional<int> deepWorkStart(const QStringList& memoryLines);

} // namespace corvantis::WorkHours
