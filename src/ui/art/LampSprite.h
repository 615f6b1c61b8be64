#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace corvantis {

// A small animated pixel picture of a part of the day: a 16 by 16 grid composed from layers
// that wait, slide home, blink, cycle through frames and may hide below a horizon row. Time is
// counted in whole ticks; the caller decides how long a tick lasts.
struct LampSprite {
    static constexpr int side = 16;
    using Grid = std::array<std::array<char, side>, side>;

    // A window of ticks: a blink lasts count × period ticks, a cycle count rounds through the
    // frames, period ticks per frame.
    struct Beat {
        int start = 0;
        int count = 0;
        int period = 1;
        friend bool operator==(const Beat&, const Beat&) = default;
    };

    struct Layer {
        int x = 0;
        int y = 0;
        QList<QStringList> frames; // rows from the top; "." is transparent
        int dx = 0;
        int dy = 0;
        int delay = 0;
        int speed = 1;
        // Written out, so a layer given as {x, y, frames, ...} may stop at any field.
        std::optional<int> clipY = std::nullopt;
        std::optional<Beat> blink = std::nullopt;
        std::optional<Beat> cycle = std::nullopt;
        friend bool operator==(const Layer&, const Layer&) = default;
    };

    QString name;
    QList<Layer> layers;
    friend bool operator==(const LampSprite&, const LampSprite&) = default;

    // The picture at a tick; none asks for the settled picture (every layer home, first frame).
    Grid frame(std::optional<int> tick) const;
    // Ticks the entrance takes; from this tick on every frame is the settled picture.
    int duration() const;
    // First and last row of the settled picture holding a pixel; 0...15 when it is empty.
    std::pair<int, int> settledRows() const;
    // Outlines paper-coloured ("c") pixels with "k" on their transparent neighbours, so they
    // stay visible on light grounds; decisions read the input only.
    static Grid keylined(const Grid& grid);

    static const LampSprite& sunrise();
    static const LampSprite& coffee();
    static const LampSprite& friedEgg();
    static const LampSprite& sun();
    static const LampSprite& sunAndCloud();
    static const LampSprite& noodles();
    static const LampSprite& burger();
    static const LampSprite& icedTea();
    static const LampSprite& sunset();
    static const LampSprite& moon();
    static const LampSprite& shootingStar();
    static const LampSprite& asleep();
    static QList<LampSprite> all();
};

// A grid as 16 strings, top row first (tests and debugging).
QStringList gridRows(const LampSprite::Grid& grid);

} // namespace corvantis
