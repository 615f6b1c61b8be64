#pragma once

#include "ui/design/DotFont.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <optional>

namespace corvantis {

// A stretch of the day as hour segments, each lit in the ink of the first band covering it,
// with an optional hour scale and legend.
class DayBandStrip : public QWidget {
    Q_OBJECT
public:
    struct Band {
        QString label;
        int start = 0; // inclusive
        int end = 0;   // exclusive; start >= end is an unset band
        DotInk ink;
        bool isSet() const { return start < end; }
        friend bool operator==(const Band&, const Band&) = default;
    };

    DayBandStrip(QList<Band> bands, int windowStart, int windowEnd, double height, double kerf,
                 bool scale, bool key, QWidget* parent = nullptr);

    // The hours drawn: from the window's start, one cell per hour up to its end, at least one.
    static QList<int> hours(int windowStart, int windowEnd);
    // The band index lighting an hour, earlier bands winning; none when unlit.
    static std::optional<int> bandAt(const QList<Band>& bands, int hour);
    static QString spoken(const QList<Band>& bands);
    QString accessibleValue() const { return spoken(m_bands); }
    static QStringList scaleTexts(int windowStart, int windowEnd);
    static QString legendText(const Band& band);

private:
    QList<Band> m_bands;
};

} // namespace corvantis
