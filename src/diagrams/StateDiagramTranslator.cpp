/*
 * Turns state diagram text into a flowchart in two passes over its lines. The first collects the
 * ids that open a block with "{"; the second feeds each statement to a Translator, and finish()
 * builds the chart from what it gathered. The ids must be known up front because a transition may
 * name a composite before its block opens, and that end must not become a plain node. Open
 * composites sit on a stack, and a new node joins the one on top. A refused statement ends the
 * walk, and the caller gets no chart at all.
 */
#include "diagrams/StateDiagramTranslator.h"

#include "diagrams/DiagramText.h"
#include "diagrams/FlowChartParser.h"
#include "util/Text.h"

#include <QHash>

namespace corvantis::StateDiagramTranslator {

namespace {

QString firstWordLower(QStringView line)
{
    return Text::lower(DiagramText::firstSpaceWord(line));
}


// Streams the statement lines of a text, so that a text is read twice (once for the
// composites, once for the statements) without ever holding all its lines.
template <typename F>
bool forEachMeaningfulLine(QStringView text, F&& f)
{
    // Lives across the lines of one walk. While it is set, lines are swallowed, so a note block
    // that is not closed takes the rest of the text with it without failing the walk.
    bool inNote = false;
    return DiagramText::forEachLine(text, true, [&](QStringView raw) {
        // The limit is tested on the raw line, before comments are cut and inside notes too.
        // Returning false ends the whole walk.
        if (raw.size() > DiagramText::maxLineLength)
            return false;
        const QStringView line = DiagramText::statementText(raw);
        if (line.isEmpty())
            return true;
        const QString lowered = Text::lower(line);
        if (inNote) {
            if (lowered == u"end note")
                inNote = false;
            return true;
        }
        if (lowered == u"note" || lowered.startsWith(u"note ")) {
            // A note with a colon ends on its own line, as in "note right of A: text". One without
            // a colon opens a block that lasts until "end note".
            if (!line.contains(u':'))
                inNote = true;
            return true;
        }
        return f(DiagramText::composed(line));
    });
}

// One side of a transition. When `composite` is set, the id names a composite and not a node, and
// finish() has to swap it for a node inside.
struct Endpoint {
    bool composite = false;
    QString id;
};

struct Transition {
    Endpoint from;
    Endpoint to;
    std::optional<QString> label;
};

// Gathers nodes, composites and transitions statement by statement. It is built with the complete
// set of composite ids, and after a refused statement its state is partly filled and not meant to
// be finished.
class Translator {
public:
    explicit Translator(QSet<QString> composites) : m_composites(std::move(composites)) {}

    bool statement(const QString& line);
    std::optional<FlowChart> finish() const;

private:
    bool createNode(const QString& id, const QString& label, FlowChart::NodeShape shape);
    QString freshId(const char16_t* prefix, int& counter) const;
    bool closeComposite();
    bool stateLine(const QString& line);
    bool transition(const QString& line, qsizetype arrow);
    std::optional<Endpoint> side(QStringView text, bool source);
    bool description(const QString& line);
    std::optional<QString> inside(const QString& composite, bool entering, int depth) const;

    QSet<QString> m_composites;
    // Order of creation, which becomes the chart's node order. m_labels and m_shapes have an entry
    // for each id in here.
    QStringList m_nodeOrder;
    QHash<QString, QString> m_labels;
    QHash<QString, FlowChart::NodeShape> m_shapes;
    // Titles of composites. One may be set before the block opens, by a description line or a
    // declaration without a brace.
    QHash<QString, QString> m_titles;
    QHash<QString, QStringList> m_members;
    QHash<QString, QStringList> m_children;
    QHash<QString, std::optional<QString>> m_parent;
    // For each composite, the first "[*]" used as a source inside it; m_end holds the first used
    // as a target. Edges to and from the composite attach there.
    QHash<QString, QString> m_start;
    QHash<QString, QString> m_end;
    QStringList m_subgraphOrder;
    QSet<QString> m_opened;
    // The composites open at this point of the text, innermost last. A composite opened again is
    // pushed again, so each closing line has an entry to pop.
    QStringList m_stack;
    // Kept unresolved until the end, since a composite's start, end and members may follow the
    // transition that names it.
    QList<Transition> m_transitions;
    FlowChart::Direction m_direction = FlowChart::Direction::down;
    bool m_headerSeen = false;
    int m_terminusCount = 0;
    int m_insideCount = 0;
};

QString Translator::freshId(const char16_t* prefix, int& counter) const
{
    // A user may name a state like a generated node; the generated one then takes the next
    // free number, so node ids stay distinct.
    QString id;
    do
        id = QString::fromUtf16(prefix) + QString::number(++counter);
    while (m_labels.contains(id));
    return id;
}

bool Translator::createNode(const QString& id, const QString& label, FlowChart::NodeShape shape)
{
    // Node counts only grow, so the 161st node refuses the text here already rather than
    // after the whole text was read.
    if (m_nodeOrder.size() >= FlowChartParser::maxNodes)
        return false;
    m_nodeOrder.append(id);
    m_labels.insert(id, label);
    m_shapes.insert(id, shape);
    // A node belongs to the composite that is open when it is first named. Mentions elsewhere
    // later do not move it.
    if (!m_stack.isEmpty())
        m_members[m_stack.back()].append(id);
    return true;
}

bool Translator::closeComposite()
{
    if (m_stack.isEmpty())
        return false;
    const QString id = m_stack.back();
    // An empty composite gets one node without a label, so that an edge to it has somewhere to end
    // and finish() does not leave it out. This happens before the pop, because createNode() files
    // the node under the top of the stack.
    if (m_members.value(id).isEmpty() && m_children.value(id).isEmpty()) {
        if (!createNode(freshId(u"__inside", m_insideCount), QString(),
                        FlowChart::NodeShape::rounded))
            return false;
    }
    m_stack.removeLast();
    return true;
}

bool Translator::stateLine(const QString& line)
{
    const auto decl = stateDeclaration(line);
    if (!decl)
        return false;
    if (decl->opensComposite) {
        // A second block of the same composite adds to the first. Its parent and its place in the
        // order stay as they were, and only a label given here replaces the title.
        if (m_opened.contains(decl->id)) {
            if (decl->label)
                m_titles[decl->id] = *decl->label;
        } else {
            m_opened.insert(decl->id);
            m_subgraphOrder.append(decl->id);
            if (decl->label)
                m_titles[decl->id] = *decl->label;
            else if (!m_titles.contains(decl->id))
                m_titles[decl->id] = decl->id;
            m_members.insert(decl->id, {});
            m_children.insert(decl->id, {});
            std::optional<QString> parent;
            if (!m_stack.isEmpty()) {
                parent = m_stack.back();
                m_children[*parent].append(decl->id);
            }
            m_parent.insert(decl->id, parent);
        }
        m_stack.append(decl->id);
        return true;
    }
    // Naming a composite without a brace makes no node, even ahead of its block; only a label has
    // an effect.
    if (m_composites.contains(decl->id)) {
        if (decl->label)
            m_titles[decl->id] = *decl->label;
        return true;
    }
    // The node may exist already from a transition. It keeps its place and shape, and a
    // declaration without a label leaves the text alone.
    if (auto known = m_labels.find(decl->id); known != m_labels.end()) {
        if (decl->label)
            *known = *decl->label;
        return true;
    }
    return createNode(decl->id, decl->label.value_or(decl->id), decl->shape);
}

// Resolves one side of an arrow, creating the node on its first mention. Nothing comes back for a
// name that is no identifier or when the node limit is reached.
std::optional<Endpoint> Translator::side(QStringView text, bool source)
{
    if (text == u"[*]") {
        // Each "[*]" gets a node of its own, so two start arrows in one composite draw two
        // markers. Only the first of each direction is recorded below.
        const QString id = freshId(u"__terminus", m_terminusCount);
        if (!createNode(id, QString(), FlowChart::NodeShape::terminus))
            return std::nullopt;
        if (!m_stack.isEmpty()) {
            auto& record = source ? m_start : m_end;
            if (!record.contains(m_stack.back()))
                record.insert(m_stack.back(), id);
        }
        return Endpoint{false, id};
    }
    const QString id = text.toString();
    if (m_composites.contains(id))
        return Endpoint{true, id};
    if (!isIdentifier(id))
        return std::nullopt;
    if (!m_labels.contains(id) && !createNode(id, id, FlowChart::NodeShape::rounded))
        return std::nullopt;
    return Endpoint{false, id};
}

bool Translator::transition(const QString& line, qsizetype arrow)
{
    const QStringView source = Text::trimmedView(QStringView(line).left(arrow));
    // With "A --> B : go" the arrow is at 2, so the target starts as " B : go". The colon at 3
    // splits it into the target "B" and the label "go".
    QStringView target = QStringView(line).mid(arrow + 3);
    std::optional<QString> label;
    const qsizetype colon = target.indexOf(u':');
    if (colon >= 0) {
        QString text = FlowChartParser::normalizeLabel(Text::trimmedView(target.mid(colon + 1)));
        if (!text.isEmpty())
            label = std::move(text);
        target = target.left(colon);
    }
    target = Text::trimmedView(target);
    if (source.isEmpty() || target.isEmpty())
        return false;
    // The source is resolved first, so new nodes enter the order as the text reads, left to right.
    const auto from = side(source, true);
    if (!from)
        return false;
    const auto to = side(target, false);
    if (!to)
        return false;
    // Every transition is one edge; the 321st refuses the text at once.
    if (m_transitions.size() >= FlowChartParser::maxEdges)
        return false;
    m_transitions.append({*from, *to, label});
    return true;
}

// Handles "name : text" and is the last form statement() tries. A line without a colon, or with
// something other than an identifier before it, therefore refuses the whole text. Later colons
// belong to the text.
bool Translator::description(const QString& line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return false;
    const QString name = Text::trimmed(QStringView(line).left(colon));
    if (!isIdentifier(name))
        return false;
    const QString text = FlowChartParser::normalizeLabel(Text::trimmedView(QStringView(line).mid(colon + 1)));
    if (m_composites.contains(name)) {
        m_titles[name] = text;
        return true;
    }
    if (auto known = m_labels.find(name); known != m_labels.end()) {
        *known = text;
        return true;
    }
    return createNode(name, text, FlowChart::NodeShape::rounded);
}

bool Translator::statement(const QString& line)
{
    // There is at least one word, because the walk drops empty lines before they get here.
    const auto words = DiagramText::spaceWords(line);
    const QString first = Text::lower(words.front());
    // The header is optional and accepted once. A second one falls through to description(), which
    // refuses it for want of a colon.
    if (!m_headerSeen && (first == u"statediagram" || first == u"statediagram-v2")) {
        m_headerSeen = true;
        return true;
    }
    if (words.size() == 2 && first == u"direction") {
        if (auto d = FlowChart::directionFromToken(words[1])) {
            // There is one direction for the whole chart: the last such line wins, inside a
            // composite too.
            m_direction = *d;
            return true;
        }
    }
    if ((words.size() == 1 && first == u"end") || line == u"}")
        return closeComposite();
    if (first == u"state")
        return stateLine(line);
    // Must be tried before description(), since a labelled transition has a colon as well.
    if (const qsizetype arrow = line.indexOf(u"-->"); arrow >= 0)
        return transition(line, arrow);
    return description(line);
}

// Picks the node that stands in for a composite at the end of an edge. Entering prefers the
// recorded start, then the first member, then the first nested composite that yields a node;
// leaving mirrors this with the recorded end and the last ones.
std::optional<QString> Translator::inside(const QString& composite, bool entering, int depth) const
{
    // Depths 0 to 15 are searched. Nesting below that yields nothing, and finish() then gives no
    // chart.
    if (depth > 15)
        return std::nullopt;
    if (entering) {
        if (auto s = m_start.find(composite); s != m_start.end())
            return *s;
        const QStringList members = m_members.value(composite);
        if (!members.isEmpty())
            return members.front();
        for (const QString& child : m_children.value(composite))
            if (auto found = inside(child, true, depth + 1))
                return found;
    } else {
        if (auto e = m_end.find(composite); e != m_end.end())
            return *e;
        const QStringList members = m_members.value(composite);
        if (!members.isEmpty())
            return members.back();
        const QStringList children = m_children.value(composite);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (auto found = inside(*it, false, depth + 1))
                return found;
    }
    return std::nullopt;
}

std::optional<FlowChart> Translator::finish() const
{
    // A composite still open at the end of the text refuses it, as does a text that made no node.
    if (!m_stack.isEmpty() || m_nodeOrder.isEmpty())
        return std::nullopt;
    FlowChart chart;
    chart.direction = m_direction;
    for (const Transition& t : m_transitions) {
        // An edge out of a composite leaves from its end, hence `false` for the source and `true`
        // for the target.
        const auto from = t.from.composite ? inside(t.from.id, false, 0) : t.from.id;
        const auto to = t.to.composite ? inside(t.to.id, true, 0) : t.to.id;
        if (!from || !to)
            return std::nullopt;
        chart.edges.append({*from, *to, t.label, FlowChart::LineStyle::solid,
                            FlowChart::Cap::arrow, FlowChart::Cap::none, 1});
    }
    if (m_nodeOrder.size() > FlowChartParser::maxNodes
        || chart.edges.size() > FlowChartParser::maxEdges)
        return std::nullopt;
    for (const QString& id : m_nodeOrder)
        chart.nodes.append({id, m_labels.value(id), m_shapes.value(id)});
    for (const QString& id : m_subgraphOrder) {
        FlowChart::Subgraph sg{id, m_titles.value(id), m_members.value(id), m_children.value(id),
                               m_parent.value(id)};
        if (sg.members.isEmpty() && sg.children.isEmpty())
            continue;
        chart.subgraphs.append(std::move(sg));
    }
    return chart;
}

} // namespace

// Accepts ASCII letters, digits and underscores, with a digit allowed in front. An empty text
// fails, and so do names with spaces, dashes or accents.
bool isIdentifier(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
              || c == u'_'))
            return false;
    }
    return true;
}

std::optional<QStringList> meaningfulLines(QStringView text)
{
    QStringList lines;
    if (!forEachMeaningfulLine(text, [&](QString line) {
            lines.append(std::move(line));
            return true;
        }))
        return std::nullopt;
    return lines;
}

// The line must begin with the word "state" in whatever case: five characters are cut unchecked,
// and callers test the word first. The rest is peeled from the right, brace before stereotype,
// then read as a quoted label or a bare id. `state "Waiting" as W {` gives the label Waiting, the
// id W and an opened composite.
std::optional<StateDeclaration> stateDeclaration(QStringView line)
{
    StateDeclaration decl;
    QStringView rest = Text::trimmedView(line.mid(5));
    if (rest.endsWith(u'{')) {
        decl.opensComposite = true;
        rest = Text::trimmedView(rest.chopped(1));
    }
    static const std::pair<const char16_t*, FlowChart::NodeShape> stereotypes[] = {
        {u"<<choice>>", FlowChart::NodeShape::decision},
        {u"<<fork>>", FlowChart::NodeShape::flag},
        {u"<<join>>", FlowChart::NodeShape::flag}};
    for (const auto& [suffix, shape] : stereotypes) {
        if (rest.endsWith(QStringView(suffix))) {
            rest = Text::trimmedView(rest.chopped(QStringView(suffix).size()));
            decl.shape = shape;
            break;
        }
    }
    if (rest.startsWith(u'"')) {
        const qsizetype close = rest.indexOf(u'"', 1);
        if (close < 0)
            return std::nullopt;
        decl.label = FlowChartParser::normalizeLabel(rest.mid(1, close - 1));
        const auto after = DiagramText::spaceWords(Text::trimmedView(rest.mid(close + 1)));
        // After the closing quote exactly two words must follow, "as" and the id. A quoted label
        // alone declares nothing.
        if (after.size() != 2 || Text::lower(after[0]) != u"as")
            return std::nullopt;
        decl.id = after[1].toString();
    } else {
        decl.id = rest.toString();
    }
    if (!isIdentifier(decl.id))
        return std::nullopt;
    return decl;
}

// Collects the same ids as the first pass of flowChart(), but from lines already held in a list.
QSet<QString> compositeIds(const QStringList& lines)
{
    QSet<QString> ids;
    for (const QString& line : lines) {
        if (firstWordLower(line) != u"state")
            continue;
        if (auto decl = stateDeclaration(line); decl && decl->opensComposite)
            ids.insert(decl->id);
    }
    return ids;
}

std::optional<FlowChart> flowChart(QStringView text)
{
    QSet<QString> composites;
    // A declaration that does not parse is passed over here and refused in the second pass. The
    // callback accepts each line, so only the walk itself can fail, on a line that is too long.
    const bool readable = forEachMeaningfulLine(text, [&](const QString& line) {
        if (firstWordLower(line) == u"state") {
            if (auto decl = stateDeclaration(line); decl && decl->opensComposite)
                composites.insert(decl->id);
        }
        return true;
    });
    if (!readable)
        return std::nullopt;
    Translator translator(std::move(composites));
    if (!forEachMeaningfulLine(text, [&](const QString& line) { return translator.statement(line); }))
        return std::nullopt;
    return translator.finish();
}

} // namespace corvantis::StateDiagramTranslator
