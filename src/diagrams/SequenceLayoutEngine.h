#pragma once

#include "diagrams/DiagramLayoutMemo.h"
#include "diagrams/SequenceLayout.h"

#include <QSizeF>
#include <QString>
#include <functional>

// Lays a sequence diagram out in columns (one per participant) and rows (one per step).
// Text is measured only through the callback the caller hands in.
namespace corvantis::SequenceLayoutEngine {

// Layout constants in points; the defaults are those the diagram cards use.
struct Metrics {
    qreal headPadH = 12;
    qreal headPadV = 7;
    qreal headMinWidth = 64;
    qreal columnGap = 44;
    qreal topGap = 26;
    qreal messageGap = 34;
    qreal selfLoopHeight = 36;
    qreal selfLoopWidth = 34;
    qreal notePad = 9;
    qreal noteGap = 12;
    qreal noteMaxWidth = 220;
    qreal frameHeader = 24;
    qreal framePadTop = 10;
    qreal framePadBottom = 14;
    qreal framePadX = 14;
    qreal barWidth = 9;
    qreal bottomGap = 24;
    qreal titleHeight = 26;
    qreal actorPip = 9;
    qreal lineGap = 2;
    qreal labelPadH = 16;
    qreal bodySize = 11;
    qreal labelSize = 9.5;
};

// The size of one line of text at a font size in points.
using Measure = std::function<QSizeF(const QString& text, qreal size)>;

// Every field with its value, as one text: the metrics' part of a cache key.
QString describe(const Metrics& metrics);

SequenceLayout layout(const SequenceDiagram& diagram, const Metrics& metrics,
                      const Measure& measure);

// Lines of a note text wrapped to the note width.
QStringList wrapNote(const QString& text, const Metrics& metrics, const Measure& measure);

struct MemoKey {
    SequenceDiagram diagram;
    QString metrics;
    QString site;
    // Sizes the measure gives for a few probe texts: a change of font or pixel ratio
    // changes them, so a layout measured with other text sizes is never served.
    QString measureFingerprint;
    bool operator==(const MemoKey&) const = default;
};
size_t qHash(const MemoKey& key, size_t seed = 0);

// Holds at most 64 layouts and about 8 MB of them.
DiagramLayoutMemo<MemoKey, SequenceLayout>& memo();
inline constexpr qsizetype memoByteBudget = 8 * 1024 * 1024;

// The layout for (diagram, metrics, site, measure fingerprint) from the memo, computed and
// stored on a miss.
SequenceLayout cached(const SequenceDiagram& diagram, const Metrics& metrics,
                      const QString& site, const Measure& measure);

} // namespace corvantis::SequenceLayoutEngine
