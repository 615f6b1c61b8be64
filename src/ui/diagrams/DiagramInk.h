#pragma once

#include "diagrams/FlowChart.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// The ink of the diagrams. Lines are rows of small dots and their ends are built of dots too;
// these helpers add the dots to one path per ink, so however many wires there are, each ink is
// filled once. Fills and strokes go through here as well, so a zoomed picture stays fast.
namespace corvantis::DiagramInk {

qreal length(const QList<QPointF>& points);
// The smallest rectangle holding every point.
QRectF bounds(const QList<QPointF>& points);
// The point at an arc length along the polyline (segments of zero length are skipped).
QPointF pointAt(const QList<QPointF>& points, qreal arc);
void appendDisc(QPainterPath& path, QPointF centre, qreal diameter);
// Discs at arc lengths first, first + spacing, ... while at most `last`; with `within`, only
// those that fall inside it (a long wire mostly off screen costs only what shows).
void appendDots(QPainterPath& path, const QList<QPointF>& points, qreal first, qreal spacing, qreal last,
                qreal diameter, const QRectF& within = QRectF());
// The dots of one end cap at `tip`, for a wire arriving from `from`: an arrow of `rows` rows,
// a cross of five dots or a ring of eight; nothing for none or when the two points coincide.
void appendCap(FlowChart::Cap cap, QPointF tip, QPointF from, qreal dot, int rows, QPainterPath& path);
// Fills a path of many dots. Filled under a scaling transform, a path of many small curves is
// rasterized an order of magnitude slower than the same path mapped to the device first (a
// zoomed canvas took 13 ms for 80 dots), so it is mapped first, its brush with it.
void fill(QPainter& painter, const QPainterPath& dots, const QBrush& brush);
// A path stroked the same way, its pen widened by the transform's scale (the diagrams are only
// ever scaled evenly). A dashed pen on a path much larger than `exposed` strokes only the runs
// of the outline near it, keeping the dashes where they would fall on the whole path: a frame
// at 600 % is tens of thousands of dashes long.
void stroke(QPainter& painter, const QPainterPath& path, const QPen& pen, const QRectF& exposed = QRectF());
// The colour of a group's dashed border: ash, at 0.6 for a group nested in another.
QColor groupLine(int depth, bool dark);
// A group's panel, as flowchart containers and sequence blocks share it: a rounded rectangle of
// radius 18 in the grouping fill under a dashed border, 3 on and 4 off.
void paintGroupPanel(QPainter& painter, const QRectF& rect, int depth, bool dark, const QRectF& exposed);

} // namespace corvantis::DiagramInk

// The monospaced lettering of the diagrams, sized in design points, and its measure: the text's
// advance and line height, each rounded up to a whole point.
namespace corvantis::DiagramType {
QFont label();      // node labels, participant heads, notes: 11, regular
QFont wireLabel();  // labels on wires and messages, frame labels: 9.5, medium
QFont stencil();    // container titles and frame tags: 9, medium, tracked 1.62
QFont title();      // a sequence diagram's title: 13, medium
QFont mono(qreal points, QFont::Weight weight = QFont::Normal);
QSizeF measure(const QFont& font, const QString& text);
} // namespace corvantis::DiagramType
