#pragma once

#include <QFont>
#include <QRectF>

class QPainter;

namespace corvantis {

// What every chip a person chooses among paints under its own text: the bone face faded in as
// the chip is chosen, and the font and ink its text is set in.
namespace ChipFace {

QFont font();
// Fills `rect` with the bone face at `look` (0 not chosen, 1 chosen) and leaves `painter` set in
// the chip's font with the ink that turns from smoke to knockout as the face comes in.
void paint(QPainter& painter, const QRectF& rect, double look, bool dark);

} // namespace ChipFace

} // namespace corvantis
