/*
 * Splits a draft body into segments, keeps the diagram fences that parse and counts those that
 * don't, and words that count as a warning.
 */
#include "ui/ideas/DraftPreview.h"

#include "diagrams/IdeaBodyParser.h"

namespace corvantis {

DraftPreview DraftPreview::of(const QString& body)
{
    DraftPreview preview;
    const QList<IdeaBodySegment> segments = IdeaBodyParser::segments(body);
    // Prose and code advance the position too, so prose, diagram, prose, diagram gives ids 1 and
    // 3.
    for (int position = 0; position < segments.size(); ++position) {
        const auto* block = std::get_if<IdeaBodySegment::DiagramBlock>(&segments[position].value);
        if (!block)
            continue;
        if (block->diagram)
            preview.diagrams.append(DraftDiagram{position, block->source, *block->diagram});
        else
            ++preview.unparsed;
    }
    return preview;
}

std::optional<QString> DraftPreview::warning() const
{
    if (unparsed <= 0)
        return std::nullopt;
    return QString::number(unparsed) + (unparsed == 1 ? QStringLiteral(" fence") : QStringLiteral(" fences"))
           + QStringLiteral(" didn't parse \u2014 shown as text");
}

} // namespace corvantis
