/*
 * Builds a column of widgets from an idea's text and shows one of its diagrams in a window-modal
 * sheet on request. Construction and each real change of text run rebuild(), which drops the old
 * rows, so row pointers taken earlier must not be kept across setText. In a full view that opens
 * the viewer, drawn cards carry a callback to open(), which holds the subject in m_viewing until
 * the sheet finishes. viewingChanged is emitted at both ends of that span.
 */
#include "ui/diagrams/IdeaBodyView.h"

#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/diagrams/BodyText.h"
#include "ui/diagrams/DiagramCard.h"
#include "ui/diagrams/DiagramContent.h"
#include "ui/diagrams/DiagramViewer.h"

#include <QDialog>
#include <QVBoxLayout>

namespace corvantis {

namespace {
// Applies to each paragraph and code block separately, not to the body as a whole.
constexpr int kCollapsedLines = 4;
}

IdeaBodyView::IdeaBodyView(const QString& text, bool collapsed, bool opensViewer, QWidget* parent)
    : QWidget(parent), m_text(text), m_collapsed(collapsed), m_opensViewer(opensViewer)
{
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    rebuild();
}

void IdeaBodyView::setText(const QString& text)
{
    // Equal text leaves the existing rows, and pointers to them, untouched.
    if (text == m_text)
        return;
    m_text = text;
    rebuild();
}

int IdeaBodyView::rowCount() const
{
    return m_rows->count();
}

QWidget* IdeaBodyView::row(int index) const
{
    QLayoutItem* item = m_rows->itemAt(index);
    // An index out of range gives no item and so a null row.
    return item ? item->widget() : nullptr;
}

// Also stands in for a diagram that is not drawn, showing its source. An empty optional means no
// limit on lines.
QWidget* IdeaBodyView::codeBlock(const QString& code)
{
    auto* well = new QWidget(this);
    Surface::apply(well, SurfaceRole::well, 14.0);
    auto* inset = new QVBoxLayout(well);
    inset->setContentsMargins(8, 8, 8, 8);
    inset->addWidget(new BodyText(code, Typeface::monospaced(11), OV::smoke(), 0, BodyText::Sizing::fitsContent,
                                  m_collapsed ? std::optional<int>(kCollapsedLines) : std::nullopt, well));
    return well;
}

void IdeaBodyView::rebuild()
{
    // The body is cut again at every rebuild; nothing is kept between them.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        // deleteLater keeps a row alive until control returns to the event loop, in case the
        // rebuild was set off from inside one of its own handlers. takeAt hands over the layout
        // item, which must be deleted separately.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    int drawn = 0;
    const QList<IdeaBodySegment> segments = IdeaBodyParser::segments(m_text);
    for (int index = 0; index < segments.size(); ++index) {
        const auto& value = segments[index].value;
        QWidget* row = nullptr;
        if (const auto* prose = std::get_if<IdeaBodySegment::Prose>(&value)) {
            row = new BodyText(prose->text, Typeface::system(12), OV::smoke(), 3, BodyText::Sizing::fitsContent,
                               m_collapsed ? std::optional<int>(kCollapsedLines) : std::nullopt, this);
        } else if (const auto* code = std::get_if<IdeaBodySegment::Code>(&value)) {
            row = codeBlock(code->text);
        } else {
            const auto& block = std::get<IdeaBodySegment::DiagramBlock>(value);
            // Only diagrams that are really drawn use up the allowance; one that cannot be drawn
            // falls through to its source and leaves the count alone.
            if (block.diagram && drawn < maxDrawnDiagrams && DiagramContent::drawable(*block.diagram)) {
                ++drawn;
                std::function<void()> onOpen;
                // Otherwise the card receives an empty function. The callback holds its own copy
                // of the subject, because `segments` is gone once rebuild returns.
                if (m_opensViewer && !m_collapsed)
                    onOpen = [this, subject = ViewerSubject{index, *block.diagram, block.source}] { open(subject); };
                row = new DiagramCard(*block.diagram, m_collapsed, std::move(onOpen), this);
            } else {
                row = codeBlock(block.source);
            }
        }
        m_rows->addWidget(row);
    }
}

void IdeaBodyView::open(ViewerSubject subject)
{
    // m_sheet is a QPointer and turns null when the closed dialog is destroyed, so one sheet is
    // open at a time and further requests are dropped.
    if (m_sheet)
        return;
    m_viewing = std::move(subject);
    auto* sheet = new QDialog(window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    applySheetPaper(sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* viewer = new DiagramViewer(m_viewing->diagram, m_viewing->source, sheet);
    layout->addWidget(viewer);
    connect(viewer, &DiagramViewer::doneRequested, sheet, &QDialog::accept);
    // finished comes for acceptance and rejection alike. The sheet belongs to the window and may
    // outlive this view; naming `this` as context drops the connection if the view goes first.
    connect(sheet, &QDialog::finished, this, [this] {
        m_viewing.reset();
        emit viewingChanged();
    });
    sheet->resize(viewer->sizeHint());
    // Set before the signal, so a listener finds both viewing() and sheet() filled in.
    m_sheet = sheet;
    emit viewingChanged();
    sheet->open();
}

} // namespace corvantis
