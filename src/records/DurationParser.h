#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

// The one duration syntax of every document: hours with "h", minutes with "m" ("2h", "45m",
// "1h 30m"). A bare number is not a duration. Durations are whole minutes.
namespace corvantis::DurationParser {

// The minutes the text denotes, or nothing when it is not a duration. All white space is
// ignored. A digit group too long for 64 bits, or a total that would overflow, reads as 0:
// a document can say anything, and an absurd figure must not wrap into a negative one.
std::optional<qint64> strictMinutes(QStringView text);
// strictMinutes, or 15 when the text is not a duration.
qint64 parseMinutes(QStringView text);
// The canonical form: "45m" under an hour, "2h" for whole hours, else "1h 30m".
QString format(qint64 minutes);

// Minute arithmetic that clamps at the ends of the range instead of wrapping; sums of
// efforts read from documents go through these.
qint64 add(qint64 a, qint64 b);
qint64 toSeconds(qint64 minutes);
// Minutes narrowed to int (for views and APIs that take int), clamped to the int range.
int toInt(qint64 minutes);

} // namespace corvantis::DurationParser
