/*
 * Splits a text body into prose, diagram and code segments in one pass over its lines. Lines
 * gather in a prose or a fence buffer, depending on whether a backtick fence is open, and a buffer
 * becomes a segment when the fence state changes or the text ends. The first word after the
 * opening backticks decides whether a block goes through the diagram parser.
 */
#include "diagrams/IdeaBodyParser.h"

#include "diagrams/DiagramParser.h"
#include "diagrams/DiagramText.h"
#include "util/Text.h"

namespace corvantis::IdeaBodyParser {

namespace {

QString trimmedBlock(const QString& text)
{
    return Text::trimmedBlockView(text).toString();
}

qsizetype leadingBackticks(QStringView s)
{
    qsizetype n = 0;
    while (n < s.size() && s[n] == u'`')
        ++n;
    return n;
}

} // namespace

const QSet<QString>& diagramLanguages()
{
    static const QSet<QString> words{
        QStringLiteral("flow"), QStringLiteral("mermaid"), QStringLiteral("flowchart"),
        QStringLiteral("diagram"), QStringLiteral("sequence"), QStringLiteral("sequencediagram"),
        QStringLiteral("state")};
    return words;
}

QList<IdeaBodySegment> segments(QStringView body)
{
    QList<IdeaBodySegment> out;
    QStringList prose;
    QStringList fence;
    bool inFence = false;
    qsizetype fenceLength = 0;
    std::optional<QString> info;

    auto flushProse = [&] {
        const QString text = trimmedBlock(prose.join(u'\n'));
        // Blank prose, such as an empty line between two fences, produces no segment.
        if (!text.isEmpty())
            out.append({IdeaBodySegment::Prose{text}});
        prose.clear();
    };
    auto closeFence = [&] {
        const QString text = fence.join(u'\n');
        if (info && diagramLanguages().contains(Text::lower(*info)))
            out.append({IdeaBodySegment::DiagramBlock{text, DiagramParser::parse(text)}});
        else
            out.append({IdeaBodySegment::Code{info, text}});
        fence.clear();
        // Cleared so that a following fence without a word does not inherit this language.
        info.reset();
        inFence = false;
    };

    DiagramText::forEachLine(body, true, [&](QStringView line) {
        const QStringView trimmed = Text::trimmedView(line);
        if (!inFence) {
            if (!trimmed.startsWith(u"```")) {
                prose.append(line.toString());
                return true;
            }
            flushProse();
            // The opening length is kept because only a line of at least that many backticks, and
            // nothing else, closes the block. A fence of four can thus contain a line of three.
            fenceLength = leadingBackticks(trimmed);
            const QStringView rest = Text::trimmedView(trimmed.mid(fenceLength));
            const QStringView word = rest.left(rest.indexOf(u' ') < 0 ? rest.size() : rest.indexOf(u' '));
            if (!word.isEmpty())
                info = word.toString();
            inFence = true;
            return true;
        }
        const qsizetype ticks = leadingBackticks(trimmed);
        if (ticks == trimmed.size() && ticks >= fenceLength)
            closeFence();
        else
            fence.append(line.toString());
        return true;
    });
    // A fence still open at the end of the text is emitted as if it had been closed there.
    if (inFence)
        closeFence();
    else
        flushProse();
    return out;
}

} // namespace corvantis::IdeaBodyParser
