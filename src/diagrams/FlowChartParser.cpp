// The statement level of the flowchart text language.
#include "diagrams/DiagramText.h"
#include "diagrams/FlowChartParser.h"

#include "util/Text.h"

namespace corvantis::FlowChartParser {

// run() collects the lines into a State, and finish() checks the result as a whole and builds the
// chart. The State is new for each call because run() does not clear what an earlier text left in
// it.
std::optional<FlowChart> parse(QStringView text)
{
    State state;
    if (!state.run(text))
        return std::nullopt;
    return state.finish();
}

bool State::run(QStringView text)
{
    return DiagramText::forEachLine(text, true, [this](QStringView raw) {
        // The length is taken from the raw line, before any trimming or composing is paid for.
        // Returning false stops forEachLine at once, so one refused line fails the whole text.
        if (raw.size() > DiagramText::maxLineLength)
            return false;
        const QStringView line = DiagramText::statementText(raw);
        if (line.isEmpty())
            return true;
        // Composed once per line; every reader below works on this text.
        return statement(DiagramText::composed(line));
    });
}

// Tells three cases apart: a good header sets the direction, a bad one fails the chart, and any
// other line is left for the statement reader. "graph" alone gives down, "graph LR" gives right,
// and "graph LR A" is bad.
State::Header State::headerDirection(QStringView line)
{
    const QStringView firstWord = DiagramText::firstSpaceWord(line);
    if (firstWord.size() > 9)
        return {};
    const QString first = Text::lower(firstWord);
    if (first != u"flowchart" && first != u"graph")
        return {};
    const auto words = DiagramText::spaceWords(line);
    if (words.size() == 1)
        return {Header::Kind::good, FlowChart::Direction::down};
    if (words.size() == 2) {
        if (auto d = FlowChart::directionFromToken(words[1]))
            return {Header::Kind::good, *d};
    }
    return {Header::Kind::bad, FlowChart::Direction::down};
}

bool State::statement(const QString& line)
{
    // Only the first meaningful line can be a header. When it is not one, it falls through and is
    // read as an ordinary statement, so a chart may start without a header.
    if (!sawMeaningfulLine) {
        sawMeaningfulLine = true;
        const Header header = headerDirection(line);
        if (header.kind == Header::Kind::good) {
            direction = header.direction;
            return true;
        }
        if (header.kind == Header::Kind::bad)
            return false;
    }
    // No keyword is longer than nine characters; longer first words go straight to the
    // chain reader without being lower-cased.
    const QStringView first = DiagramText::firstSpaceWord(line);
    if (first.size() > 9)
        return chain(line);
    const QString keyword = Text::lower(first);
    if (keyword == u"subgraph")
        return openSubgraph(line);
    if (keyword == u"end") {
        if (DiagramText::spaceWords(line).size() != 1 || open.isEmpty())
            return false;
        open.removeLast();
        return true;
    }
    // The direction is checked for form but not stored, so the chart keeps the one it already has.
    if (keyword == u"direction") {
        const auto words = DiagramText::spaceWords(line);
        return words.size() == 2 && FlowChart::directionFromToken(words[1]).has_value();
    }
    // Lines starting with these words are accepted without storing anything, so a chart that
    // carries styling or click lines still parses.
    static const QSet<QString> ignored{QStringLiteral("classdef"), QStringLiteral("class"),
                                       QStringLiteral("style"), QStringLiteral("linkstyle"),
                                       QStringLiteral("click"), QStringLiteral("accdescr"),
                                       QStringLiteral("acctitle")};
    if (ignored.contains(keyword))
        return true;
    return chain(line);
}

// Reads one side of a link, such as "A & B[Text]", and registers its nodes on the way. A failure
// part way leaves the earlier nodes registered, so the State must then be dropped, as parse()
// does.
std::optional<QList<State::Ref>> State::group(Cursor& cursor)
{
    QList<Ref> refs;
    for (;;) {
        auto id = cursor.takeIdentifier();
        if (!id)
            return std::nullopt;
        const ShapeBody body = shapeBody(cursor);
        if (body.kind == ShapeBody::Kind::malformed)
            return std::nullopt;
        if (cursor.take(u":::") && !cursor.takeIdentifier())
            return std::nullopt;
        // The limit applies only to new ids, so a full chart can still link the nodes it already
        // has.
        if (labels.size() >= maxNodes && !labels.contains(*id))
            return std::nullopt;
        const bool shaped = body.kind == ShapeBody::Kind::body;
        if (shaped)
            registerNode(*id, body.label, body.shape);
        else
            registerNode(*id, std::nullopt, std::nullopt);
        refs.append({*id, shaped});
        cursor.skipSpaces();
        if (!cursor.take(u"&"))
            return refs;
        cursor.skipSpaces();
    }
}

bool State::chain(const QString& line)
{
    Cursor cursor(line, Cursor::Composed{});
    cursor.skipSpaces();
    auto left = group(cursor);
    if (!left)
        return false;
    cursor.skipSpaces();
    // A statement without a link must be a single node with a shape body or inside an open
    // subgraph: "A[Start]" passes anywhere, a bare "A" only within a subgraph, and "A & B" fails.
    if (cursor.atEnd())
        return left->size() == 1 && (left->front().shaped || !open.isEmpty());
    while (!cursor.atEnd()) {
        const auto parsed = link(cursor);
        if (!parsed)
            return false;
        cursor.skipSpaces();
        auto right = group(cursor);
        if (!right)
            return false;
        // Both sides are multiplied out: "A & B --> C & D" adds A to C, A to D, B to C and B to D.
        // The limit is tested per edge because one short line can add many.
        for (const Ref& from : *left) {
            for (const Ref& to : *right) {
                if (edges.size() >= maxEdges)
                    return false;
                edges.append({from.id, to.id, parsed->label, parsed->style, parsed->head,
                              parsed->tail, parsed->minSpan});
            }
        }
        // The right side becomes the next left side, so "A --> B --> C" links A to B and then B to
        // C.
        left = std::move(right);
        cursor.skipSpaces();
    }
    return true;
}

// A node may be mentioned before its body is written. With "A --> B" followed by "B[Save]", B
// first gets its id as label and the process shape, and the body then replaces them; `declared`
// records that this has happened.
void State::registerNode(const QString& id, const std::optional<QString>& label,
                         std::optional<FlowChart::NodeShape> shape)
{
    const bool given = label.has_value() || shape.has_value();
    auto known = labels.find(id);
    if (known == labels.end()) {
        order.append(id);
        labels.insert(id, label.value_or(id));
        shapes.insert(id, shape.value_or(FlowChart::NodeShape::process));
        if (given)
            declared.insert(id);
    } else if (given && !declared.contains(id)) {
        // The first body written for a node wins; later bodies are ignored.
        if (label)
            *known = *label;
        if (shape)
            shapes[id] = *shape;
        declared.insert(id);
    }
    // A node joins at most one subgraph: the innermost one open when it is first mentioned inside
    // any. An earlier mention outside does not claim it.
    if (!open.isEmpty() && !claimed.contains(id)) {
        subgraphMembers[open.back()].append(id);
        claimed.insert(id);
    }
}

bool State::openSubgraph(const QString& line)
{
    if (open.size() >= maxOpenSubgraphs)
        return false;
    const QString rest = Text::trimmed(QStringView(line).mid(8));
    QString id;
    QString title;
    if (rest.isEmpty()) {
        ++anonymousCount;
        id = QStringLiteral("__sg") + QString::number(anonymousCount);
    } else {
        // The text is first tried as an identifier with an optional shape body that supplies the
        // title. If that leaves anything over, the whole text becomes the id and, through
        // shedQuotes(), the title.
        Cursor cursor(rest, Cursor::Composed{});
        bool named = false;
        if (auto ident = cursor.takeIdentifier()) {
            cursor.skipSpaces();
            const ShapeBody body = shapeBody(cursor);
            if (body.kind != ShapeBody::Kind::malformed && cursor.trailingIsEmpty()) {
                named = true;
                id = *ident;
                title = body.kind == ShapeBody::Kind::body ? body.label : *ident;
            }
        }
        if (!named) {
            id = rest;
            title = shedQuotes(rest);
        }
    }
    const QString first = id;
    // The new id must differ from the nodes and subgraphs seen so far: if "api" is taken, "api__2"
    // is tried, then "api__3".
    for (int n = 2; labels.contains(id) || subgraphTitles.contains(id); ++n)
        id = first + QStringLiteral("__") + QString::number(n);

    subgraphOrder.append(id);
    subgraphTitles.insert(id, title);
    subgraphMembers.insert(id, {});
    subgraphChildren.insert(id, {});
    std::optional<QString> parent;
    if (!open.isEmpty()) {
        parent = open.back();
        subgraphChildren[*parent].append(id);
    }
    subgraphParent.insert(id, parent);
    open.append(id);
    return true;
}

std::optional<FlowChart> State::finish() const
{
    // A subgraph still open at the end fails the chart, as does text that named no node, such as a
    // lone header.
    if (labels.isEmpty() || labels.size() > maxNodes || edges.size() > maxEdges
        || !open.isEmpty())
        return std::nullopt;
    FlowChart chart;
    chart.direction = direction;
    chart.nodes.reserve(order.size());
    // `order` lists the ids by first mention, which gives the chart a fixed node order; equality
    // and hashing depend on it.
    for (const QString& id : order)
        chart.nodes.append({id, labels.value(id), shapes.value(id, FlowChart::NodeShape::process)});
    chart.edges = edges;
    for (const QString& id : subgraphOrder) {
        FlowChart::Subgraph sg{id, subgraphTitles.value(id), subgraphMembers.value(id),
                               subgraphChildren.value(id), subgraphParent.value(id)};
        if (sg.members.isEmpty() && sg.children.isEmpty())
            continue;
        chart.subgraphs.append(std::move(sg));
    }
    return chart;
}

} // namespace corvantis::FlowChartParser
