#pragma once

#include "ui/art/LampSprite.h"
#include "ui/design/Color.h"
#include "ui/design/DotFont.h"

#include <QDateTime>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QWidget>
#include <optional>

namespace corvantis {

// Which lamp sprite stands for an hour of the day.
namespace Daypart {
// The candidates for an hour (any hour outside 0 to 23 takes the night row).
QList<LampSprite> arts(int hour);
// The candidate for a moment: by the hour, and by the day of the year where the hour has two
// (even days the first, odd days the second), so the choice only changes at midnight.
LampSprite art(const QDateTime& moment, const QTimeZone& zone = QTimeZone::systemTimeZone());
} // namespace Daypart

// The colours of the sprites' pixel letters; nothing for "." and unknown letters.
namespace LampInk {
std::optional<Color> color(char letter);
} // namespace LampInk

// The sprite's geometry beside a dot-matrix line: the pixel size (whole device pixels) that
// fits the settled rows into the line's height, and the space above them that centres them.
struct DaypartFit {
    double lineHeight = 0;
    double pixel = 0;
    double offset = 0;
    static DaypartFit of(const LampSprite& sprite, const DotScale& scale, double displayScale);
};

// The picture of the time of day beside the Today screen's date. It plays its sprite's
// entrance once whenever the chosen sprite changes, then rests on the settled picture; with
// reduced motion it only ever shows the settled picture.
class DaypartGlyph : public QWidget {
    Q_OBJECT
public:
    DaypartGlyph(const QDateTime& moment, const DotScale& scale, QWidget* parent = nullptr);

    void setMoment(const QDateTime& moment);
    QSize sizeHint() const override;
    LampSprite art() const;
    // The tick drawn now; none means the settled picture.
    std::optional<int> shownTick() const;
    // Whether the entrance is playing now, by the motion clock.
    bool entering() const;

    // Draws a sprite's frame as square pixels (keylined under the light appearance).
    static void paintGrid(QPainter& painter, const LampSprite::Grid& grid, double pixel, bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void beginEntrance();
    void nextFrame();
    void finishEntrance(const QString& name);

    QDateTime m_moment;
    DotScale m_scale;
    struct Entrance {
        QString name;
        double start = 0;
    };
    std::optional<Entrance> m_entrance;
    std::optional<QString> m_settled;
    QTimer m_frames;
};

} // namespace corvantis
