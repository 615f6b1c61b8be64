#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace corvantis {

// Time measured on a task against its estimate, as a strip of cells and a short readout.
struct MeasuredSpan {
    enum class Segment { lit, over, unlit };

    struct Readout {
        QString text;
        bool small = false; // drawn at the small size

        friend bool operator==(const Readout&, const Readout&) = default;
    };

    qint64 measured = 0;
    std::optional<qint64> estimate;

    QList<Segment> segments(int cells) const;
    // The first readout that fits `micro` characters at normal size or `chip` at small size.
    Readout fitted(int micro, int chip) const;

    friend bool operator==(const MeasuredSpan&, const MeasuredSpan&) = default;
};

} // namespace corvantis
