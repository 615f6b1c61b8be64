#pragma once

#include "diagrams/SequenceLayout.h"
#include "diagrams/SequenceLayoutEngine.h"
#include "ui/design/Color.h"
#include "ui/diagrams/DiagramViewport.h"

#include <QPainterPath>
#include <optional>

namespace corvantis {

// One sequence diagram in the flowchart's instrument-panel look: block frames as dashed panels
// with tags, participant heads as bordered boxes (actors as capsules with a pip above),
// lifelines and messages as rows of dots with dot-built heads, activation bars, label plates,
// notes and the title. Laid out once, at creation, through the shared layout memo.
class SequenceDiagramView : public DiagramViewport {
    Q_OBJECT
public:
    // `ground` fills the plates under message, frame and divider labels; none is the card
    // ground of the style the view is shown in.
    SequenceDiagramView(const SequenceDiagram& diagram, std::optional<qreal> collapsedCap,
                        std::optional<Color> ground, bool fitsWidth, QWidget* parent = nullptr);

    static const SequenceLayoutEngine::Metrics& metrics();
    // The monospaced font at a point size, regular, rounded up to whole points.
    static QSizeF measure(const QString& text, qreal size);
    static QString site() { return QStringLiteral("sequence-card"); }
    // The upper-case tag of a block kind; empty for a plain rectangle.
    static QString tag(SequenceDiagram::BlockKind kind);
    // The dots one message adds to its ink: the row along it, kept clear of its end by the
    // head, and the head in full-size dots. Empty for a message of fewer than two points.
    static QPainterPath messageDots(const SequenceLayout::Arrow& arrow, const QRectF& within = QRectF());

    const SequenceDiagram& diagram() const { return m_diagram; }
    const SequenceLayout& laid() const { return m_laid; }

    void paintPicture(QPainter& painter, bool dark, const QRectF& exposed) const override;

private:
    SequenceDiagramView(const SequenceDiagram& diagram, SequenceLayout laid, std::optional<qreal> collapsedCap,
                        std::optional<Color> ground, bool fitsWidth, QWidget* parent);
    void paintFrames(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintLifelines(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintActivations(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintMessages(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintHeads(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintNotes(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintMessageLabels(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintFrameTags(QPainter& p, bool dark, const QRectF& exposed) const;
    void paintTitle(QPainter& p, bool dark) const;

    SequenceDiagram m_diagram;
    SequenceLayout m_laid;
};

} // namespace corvantis
