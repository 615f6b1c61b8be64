/*
 * Chooses the flowchart or sequence drawing for a parsed diagram and forwards sizing, zoom and
 * geometry to it. The static functions need no widget from the caller: they measure a diagram,
 * count its parts, check its layout budget or render it to an image. The screen and the image
 * share makeDrawing, so both come from the same drawing classes.
 */
#include "ui/diagrams/DiagramContent.h"

#include "diagrams/FlowLayoutEngine.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/diagrams/FlowDiagramView.h"
#include "ui/diagrams/SequenceDiagramView.h"
#include "ui/kit/ViewEnvironment.h"

#include <QPainter>
#include <QResizeEvent>
#include <cmath>
#include <memory>
#include <type_traits>

namespace corvantis {

namespace {

QString counted(qsizetype n, const char* noun)
{
    // Any count but 1 takes the plural, so 0 gives "0 links" and 1 gives "1 link".
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(noun)).arg(n == 1 ? QString() : QStringLiteral("s"));
}

// Recurses into the sections of blocks, at any depth. A message followed by a block whose two
// sections hold one and two messages counts 4; the block itself and other kinds of step add
// nothing.
qsizetype messageCount(const QList<SequenceDiagram::Step>& steps)
{
    qsizetype n = 0;
    for (const auto& step : steps) {
        if (std::holds_alternative<SequenceDiagram::Message>(step))
            ++n;
        else if (const auto* block = std::get_if<SequenceDiagram::Block>(&step))
            for (const auto& section : block->sections)
                n += messageCount(section.steps);
    }
    return n;
}

// The result belongs to `parent`. Whatever is not a flowchart must be a sequence diagram, since
// std::get throws on any other alternative.
DiagramViewport* makeDrawing(const Diagram& diagram, std::optional<qreal> cap, std::optional<Color> ground,
                             bool fitsWidth, QWidget* parent)
{
    if (const auto* chart = std::get_if<FlowChart>(&diagram))
        return new FlowDiagramView(*chart, cap, std::move(ground), fitsWidth, parent);
    return new SequenceDiagramView(std::get<SequenceDiagram>(diagram), cap, std::move(ground), fitsWidth, parent);
}

} // namespace

DiagramContent::DiagramContent(const Diagram& diagram, std::optional<qreal> collapsedCap, std::optional<Color> ground,
                               bool fitsWidth, QWidget* parent)
    : QWidget(parent), m_diagram(diagram)
{
    m_drawing = makeDrawing(diagram, collapsedCap, std::move(ground), fitsWidth, this);
    // The policy is copied from the drawing so that a layout treats this wrapper as it would the
    // drawing itself.
    setSizePolicy(m_drawing->sizePolicy());
    // Mouse events pass through to whatever lies beneath or around, such as a card that takes the
    // click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSizeF DiagramContent::naturalSize(const Diagram& diagram)
{
    // The layout engines are asked with the views' own metrics, site and measuring functions, so
    // the size matches what those views would draw.
    if (const auto* chart = std::get_if<FlowChart>(&diagram))
        return FlowLayoutEngine::cached(*chart, FlowDiagramView::metrics(), FlowDiagramView::site(),
                                        &FlowDiagramView::measure, &FlowDiagramView::measureStencil)
            .size;
    return SequenceLayoutEngine::cached(std::get<SequenceDiagram>(diagram), SequenceDiagramView::metrics(),
                                        SequenceDiagramView::site(), &SequenceDiagramView::measure)
        .size;
}

QString DiagramContent::census(const Diagram& diagram)
{
    const QString dot = QStringLiteral(" \u00B7 ");
    if (const auto* chart = std::get_if<FlowChart>(&diagram)) {
        QString out = counted(chart->nodes.size(), "node") + dot + counted(chart->edges.size(), "link");
        // Groups are named only when there are some, while nodes and links are given even at zero.
        if (!chart->subgraphs.isEmpty())
            out += dot + counted(chart->subgraphs.size(), "group");
        return out;
    }
    const auto& d = std::get<SequenceDiagram>(diagram);
    return counted(d.participants.size(), "participant") + dot + counted(messageCount(d.steps), "message");
}

bool DiagramContent::drawable(const Diagram& diagram)
{
    if (const auto* chart = std::get_if<FlowChart>(&diagram))
        return FlowLayoutEngine::withinBudget(*chart);
    return true;
}

QImage DiagramContent::renderImage(const Diagram& diagram, const QColor& ground, bool dark, AppStyle style, qreal scale)
{
    // The drawing is set up as on screen, in an environment that fixes appearance and style.
    QWidget stage;
    ViewEnvironment::install(&stage)->setDarkOverride(dark);
    setAppStyle(&stage, style);
    // The drawing is a child of the stage but is declared after it, so it is deleted first and
    // takes itself off the stage's list of children; in the other order it would be deleted twice.
    std::unique_ptr<DiagramViewport> drawing(makeDrawing(diagram, std::nullopt, Color::fixed(ground), false, &stage));
    const QSizeF natural = drawing->viewportLayout().naturalSize;
    const QSizeF page = natural + QSizeF(48, 48);
    // A natural size of 200 by 100 at scale 2 gives a page of 248 by 148 and an image of 496 by
    // 296 pixels. Rounding up keeps a fractional edge from being cut off.
    const QSize pixels(int(std::ceil(page.width() * scale)), int(std::ceil(page.height() * scale)));
    if (pixels.isEmpty() || !std::isfinite(scale) || scale <= 0)
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // With the ratio set, the painter works in points, so the inset and the drawing below need no
    // scaling of their own.
    image.setDevicePixelRatio(scale);
    image.fill(ground);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(24, 24);
    drawing->paintPicture(p, dark, QRectF(QPointF(0, 0), natural));
    return image;
}

void DiagramContent::setZoom(qreal zoom)
{
    m_drawing->setZoom(zoom);
    // The hints come from the drawing, so the parent layout has to ask for them again after a
    // zoom.
    updateGeometry();
}

QSize DiagramContent::sizeHint() const
{
    return m_drawing->sizeHint();
}

QSize DiagramContent::minimumSizeHint() const
{
    return {0, 0};
}

int DiagramContent::heightForWidth(int width) const
{
    return m_drawing->heightForWidth(width);
}

void DiagramContent::resizeEvent(QResizeEvent* event)
{
    m_drawing->setGeometry(QRect(QPoint(0, 0), event->size()));
}

} // namespace corvantis
