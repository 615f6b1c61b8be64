/*
 * Holds the finished geometry of a sequence diagram: text is already split into lines, and all
 * coordinates share one origin. Lifelines, arrows and notes carry the diagram value they were made
 * from, and the whole compares by value.
 */
#pragma once

#include "diagrams/SequenceDiagram.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <optional>

namespace corvantis {

// A sequence diagram placed in points: origin at the top-left of the drawing, y downward.
struct SequenceLayout {
    struct Lifeline {
        SequenceDiagram::Participant participant;
        QRectF head;
        qreal x = 0;
        QStringList lines;
        bool operator==(const Lifeline&) const = default;
    };
    struct Arrow {
        SequenceDiagram::Message message;
        // Two points for a message between participants, four for one that loops back to its
        // sender.
        QList<QPointF> points;
        // The centre of the label, not a corner.
        QPointF labelAt;
        QStringList labelLines;
        bool operator==(const Arrow&) const = default;
    };
    struct NoteBox {
        SequenceDiagram::Note note;
        QRectF frame;
        QStringList lines;
        bool operator==(const NoteBox&) const = default;
    };
    struct Divider {
        qreal y = 0;
        QString label;
        bool operator==(const Divider&) const = default;
    };
    struct Frame {
        SequenceDiagram::BlockKind kind = SequenceDiagram::BlockKind::loop;
        QRectF rect;
        QString label;
        QList<Divider> dividers;
        // 0 for an outermost block. The engine lists inner frames before the one around them, so
        // nesting shows here.
        int depth = 0;
        bool operator==(const Frame&) const = default;
    };
    struct Activation {
        QRectF rect;
        bool operator==(const Activation&) const = default;
    };

    std::optional<QString> title;
    QList<Lifeline> lifelines;
    QList<Arrow> arrows;
    QList<NoteBox> notes;
    QList<Frame> frames;
    QList<Activation> activations;
    // The bottom edges of all heads share this y.
    qreal lifelineTop = 0;
    qreal lifelineBottom = 0;
    QSizeF size{0, 0};

    bool operator==(const SequenceLayout&) const = default;
};

} // namespace corvantis
