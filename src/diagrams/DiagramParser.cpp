/*
 * Turns diagram text into a Diagram by naming the language first and then handing the whole text,
 * header line included, to that language's parser. State diagrams come back as a FlowChart and so
 * share the flowchart case of the variant. Nothing is kept between calls, and a parser's refusal
 * becomes an empty result.
 */
#include "diagrams/DiagramParser.h"

#include "diagrams/DiagramText.h"
#include "diagrams/FlowChartParser.h"
#include "diagrams/SequenceDiagramParser.h"
#include "diagrams/StateDiagramTranslator.h"
#include "util/Text.h"

namespace corvantis::DiagramParser {

Kind header(QStringView text)
{
    // Every line-break character ends a line here, one by one; only the first meaningful
    // line is looked at, so the scan stops there.
    qsizetype start = 0;
    // Running one step past the last character closes a final line that has no break. A CR LF pair
    // only adds an empty line, which is skipped below.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !Text::isLineBreak(text[i]))
            continue;
        const QStringView line = Text::trimmedView(text.mid(start, i - start));
        start = i + 1;
        if (line.isEmpty() || line.startsWith(u"%%"))
            continue;
        const QString word = Text::lower(DiagramText::firstSpaceWord(line));
        if (word == u"sequencediagram")
            return Kind::sequence;
        if (word == u"statediagram" || word == u"statediagram-v2")
            return Kind::state;
        return Kind::flowchart;
    }
    // Text with no meaningful line ends here; the flowchart parser then refuses it because it
    // names no node.
    return Kind::flowchart;
}

std::optional<Diagram> parse(QStringView text)
{
    switch (header(text)) {
    case Kind::sequence:
        if (auto d = SequenceDiagramParser::parse(text))
            return Diagram{std::move(*d)};
        return std::nullopt;
    case Kind::state:
        if (auto chart = StateDiagramTranslator::flowChart(text))
            return Diagram{std::move(*chart)};
        return std::nullopt;
    case Kind::flowchart:
        break;
    }
    FlowChartParser::State state;
    if (!state.run(text))
        return std::nullopt;
    if (auto chart = state.finish())
        return Diagram{std::move(*chart)};
    return std::nullopt;
}

} // namespace corvantis::DiagramParser
