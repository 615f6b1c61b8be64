/*
 * Turns diagram text into a SequenceDiagram one line at a time. Parser::line strips comments,
 * picks a statement by its first word and tries a message last; a line it refuses makes parse give
 * up on the whole text. Steps go to the innermost open block, or to the top list when none is
 * open, and end folds a block into its parent as one step. Names met in messages, notes and
 * activations register themselves, so first mention sets the participant order. finish has to run
 * after the last line, since it refuses blocks that are still open.
 */
#include "diagrams/SequenceDiagramParser.h"

#include "diagrams/DiagramText.h"
#include "diagrams/FlowChartParser.h"
#include "util/Text.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <vector>

namespace corvantis::SequenceDiagramParser {

namespace {

using Step = SequenceDiagram::Step;

struct Arrow {
    const char16_t* token;
    SequenceDiagram::LineStyle style;
    SequenceDiagram::Head head;
};

// The order of the rows does not matter: message sorts its matches by token length, and two
// different tokens of equal length cannot match at the same position.
constexpr std::array<Arrow, 8> arrows{{
    {u"-->>", SequenceDiagram::LineStyle::dotted, SequenceDiagram::Head::filled},
    {u"--x", SequenceDiagram::LineStyle::dotted, SequenceDiagram::Head::cross},
    {u"--)", SequenceDiagram::LineStyle::dotted, SequenceDiagram::Head::open},
    {u"-->", SequenceDiagram::LineStyle::dotted, SequenceDiagram::Head::none},
    {u"->>", SequenceDiagram::LineStyle::solid, SequenceDiagram::Head::filled},
    {u"-x", SequenceDiagram::LineStyle::solid, SequenceDiagram::Head::cross},
    {u"-)", SequenceDiagram::LineStyle::solid, SequenceDiagram::Head::open},
    {u"->", SequenceDiagram::LineStyle::solid, SequenceDiagram::Head::none},
}};

// A block that is still open. label and steps belong to the section being filled; sections holds
// the ones already ended by else, and or option.
struct Frame {
    SequenceDiagram::BlockKind kind;
    QList<SequenceDiagram::Section> sections;
    QString label;
    QList<Step> steps;
};

bool isNameBreaker(QChar c) { return c == u' ' || Text::isLineBreak(c); }

bool holdsNameBreaker(QStringView name)
{
    return std::any_of(name.begin(), name.end(), isNameBreaker);
}

// A statement line with what a message reader needs to test any sender and receiver in
// constant time: where the blanks end and start, and how many characters that may not stand
// in a name lie before every position. Without this a line with many arrow tokens would be
// re-scanned for every candidate, quadratic in its length.
class StatementIndex {
public:
    // The tables have one entry more than the line has characters, so the position just past the
    // end is a valid argument. For "A ->> B", with the arrow at 2, solidEnd(2) is 1 and
    // nextSolid(5) is 6, which cuts out A and B without their blanks.
    explicit StatementIndex(QStringView s)
        : m_s(s)
        , m_bad(size_t(s.size()) + 1, 0)
        , m_nextSolid(size_t(s.size()) + 1, s.size())
        , m_solidEnd(size_t(s.size()) + 1, 0)
    {
        for (qsizetype i = 0; i < s.size(); ++i) {
            m_bad[size_t(i) + 1] = m_bad[size_t(i)] + (isNameBreaker(s[i]) ? 1 : 0);
            m_solidEnd[size_t(i) + 1] = Text::isBlank(s[i]) ? m_solidEnd[size_t(i)] : i + 1;
        }
        // Runs backwards because a blank takes its answer from the position to its right.
        for (qsizetype i = s.size() - 1; i >= 0; --i)
            m_nextSolid[size_t(i)] = Text::isBlank(s[i]) ? m_nextSolid[size_t(i) + 1] : i;
    }
    // First non-blank position at or after i (size when none).
    qsizetype nextSolid(qsizetype i) const { return m_nextSolid[size_t(i)]; }
    // End of the last non-blank character before i (0 when none).
    qsizetype solidEnd(qsizetype i) const { return m_solidEnd[size_t(i)]; }
    // Equal running counts at both ends mean that no space or line break lies in [b, e).
    bool clean(qsizetype b, qsizetype e) const { return m_bad[size_t(e)] == m_bad[size_t(b)]; }
    QStringView view(qsizetype b, qsizetype e) const { return m_s.mid(b, e - b); }
    qsizetype size() const { return m_s.size(); }
    QChar at(qsizetype i) const { return m_s[i]; }

private:
    QStringView m_s;
    std::vector<qsizetype> m_bad;
    std::vector<qsizetype> m_nextSolid;
    std::vector<qsizetype> m_solidEnd;
};

class Parser {
public:
    bool line(QStringView raw);
    std::optional<SequenceDiagram> finish();

private:
    bool add(Step step);
    // The register function for a name already trimmed and known to hold no space or line
    // break: the participant id to use, or nothing when a 17th participant would be needed.
    std::optional<QString> registerClean(QStringView name);
    std::optional<QString> registerName(QStringView name);
    bool declaration(QStringView line, QStringView keyword);
    std::optional<SequenceDiagram::Note> note(QStringView line);
    std::optional<SequenceDiagram::Message> message(QStringView line);

    // Ids in order of first mention; m_labels has an entry for each of them, so the two must grow
    // together.
    QStringList m_order;
    QHash<QString, QString> m_labels;
    QSet<QString> m_actors;
    // The innermost open block is last.
    QList<Frame> m_stack;
    QList<Step> m_top;
    std::optional<QString> m_title;
    bool m_headerSeen = false;
    // Counts steps at all depths, with a finished block as one more: a loop round two messages
    // uses 3 of maxSteps.
    qsizetype m_stepCount = 0;
};

bool Parser::add(Step step)
{
    if (m_stepCount >= maxSteps)
        return false;
    ++m_stepCount;
    if (m_stack.isEmpty())
        m_top.append(std::move(step));
    else
        m_stack.back().steps.append(std::move(step));
    return true;
}

// The limit stops only new names, so known participants stay usable when the list is full. The
// comparison is case-sensitive: bob and Bob are two participants. The linear search stays short
// because the list is capped.
std::optional<QString> Parser::registerClean(QStringView name)
{
    for (const QString& id : m_order)
        if (name == id)
            return id;
    if (m_order.size() >= maxParticipants)
        return std::nullopt;
    QString id = name.toString();
    m_order.append(id);
    m_labels.insert(id, id);
    return id;
}

// Trims before testing, so the blanks in a list such as "A , B" do not count as spaces inside a
// name. A blank piece is refused.
std::optional<QString> Parser::registerName(QStringView name)
{
    name = Text::trimmedView(name);
    if (name.isEmpty() || holdsNameBreaker(name))
        return std::nullopt;
    return registerClean(name);
}

// Handles both participant and actor lines. A repeated declaration keeps its place in the order
// and changes the label only when it brings one, so a participant first named in a message can be
// labelled later. The actor mark is only ever added: a later participant line does not remove it.
bool Parser::declaration(QStringView line, QStringView keyword)
{
    const QStringView rest = Text::trimmedView(line.mid(keyword.size()));
    if (rest.isEmpty())
        return false;
    QStringView id = rest;
    std::optional<QString> label;
    const qsizetype as = rest.indexOf(u" as ");
    // The first " as " splits the text, and 4 is its length: "A as Web as B" has the id A and the
    // alias "Web as B".
    if (as >= 0) {
        id = Text::trimmedView(rest.left(as));
        const QStringView alias = Text::trimmedView(rest.mid(as + 4));
        if (id.isEmpty() || alias.isEmpty())
            return false;
        label = FlowChartParser::normalizeLabel(alias);
    }
    // An id may hold spaces only when an alias follows; "participant Web App" alone is refused.
    if (id.isEmpty() || (!label && id.contains(u' ')) || DiagramText::holdsLineBreak(id))
        return false;
    const QString key = id.toString();
    auto known = m_labels.find(key);
    if (known != m_labels.end()) {
        if (label)
            *known = *label;
    } else {
        if (m_order.size() >= maxParticipants)
            return false;
        m_order.append(key);
        m_labels.insert(key, label.value_or(key));
    }
    if (keyword == u"actor")
        m_actors.insert(key);
    return true;
}

// Yields a note only if the line has a colon, a known placement and at least one name that can be
// registered. The first colon ends the head, so later colons stay in the text.
std::optional<SequenceDiagram::Note> Parser::note(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return std::nullopt;
    SequenceDiagram::Note result;
    result.text = FlowChartParser::normalizeLabel(Text::trimmedView(line.mid(colon + 1)));
    // Drops the four letters of "note": "Note over A,B: hi" leaves "over A,B". prefix then skips
    // the placement words, leaving " A,B" to be split.
    const QStringView head = Text::trimmedView(Text::trimmedView(line.left(colon)).mid(4));
    // The lowered copy serves only to recognise the placement; names are cut from head, so they
    // keep their case.
    const QString lowered = Text::lower(head);
    qsizetype prefix = 0;
    if (lowered.startsWith(u"over")) {
        result.placement = SequenceDiagram::NotePlacement::over;
        prefix = 4;
    } else if (lowered.startsWith(u"left of")) {
        result.placement = SequenceDiagram::NotePlacement::left;
        prefix = 7;
    } else if (lowered.startsWith(u"right of")) {
        result.placement = SequenceDiagram::NotePlacement::right;
        prefix = 8;
    } else {
        return std::nullopt;
    }
    // "A,,B" passes because empty pieces are skipped, but one bad name, or a new one beyond the
    // limit, rejects the whole note.
    for (QStringView piece : head.mid(prefix).split(u',', Qt::SkipEmptyParts)) {
        auto id = registerName(piece);
        if (!id)
            return std::nullopt;
        result.participants.append(*id);
    }
    if (result.participants.isEmpty())
        return std::nullopt;
    return result;
}

// Gathers every arrow token found before the first colon, then tries the matches in order until
// one leaves a usable name on both sides. Names may therefore contain token characters: in
// "A-x1->>B" the longer "->>" is tried before "-x", and the sender is "A-x1".
std::optional<SequenceDiagram::Message> Parser::message(QStringView line)
{
    const qsizetype colon = line.indexOf(u':');
    const QStringView statement = colon < 0 ? line : line.left(colon);
    struct Candidate {
        qsizetype start;
        qsizetype length;
        size_t row;
    };
    std::vector<Candidate> candidates;
    for (size_t row = 0; row < arrows.size(); ++row) {
        const QStringView token(arrows[row].token);
        for (qsizetype at = statement.indexOf(token); at >= 0;
             at = statement.indexOf(token, at + 1))
            candidates.push_back({at, token.size(), row});
    }
    // Longest first, then leftmost. "A-->>B" also contains "->>" at 2, which would make the sender
    // "A-"; the length rule picks "-->>" at 1 instead. In "A->B->C" both arrows are equally long,
    // so the left one wins and the receiver is "B->C".
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         return a.length != b.length ? a.length > b.length : a.start < b.start;
                     });

    const StatementIndex index(statement);
    const qsizetype senderStart = index.nextSolid(0);
    const qsizetype receiverEnd = index.solidEnd(index.size());
    for (const Candidate& c : candidates) {
        const qsizetype senderEnd = index.solidEnd(c.start);
        qsizetype receiverStart = index.nextSolid(c.start + c.length);
        bool activates = false;
        bool deactivates = false;
        // A sign after the arrow is a mark, not part of the name, and blanks on either side of it
        // are skipped. The bounds test has to come first, because at needs a position inside the
        // statement.
        if (receiverStart < receiverEnd && index.at(receiverStart) == u'+') {
            activates = true;
            receiverStart = index.nextSolid(receiverStart + 1);
        } else if (receiverStart < receiverEnd && index.at(receiverStart) == u'-') {
            deactivates = true;
            receiverStart = index.nextSolid(receiverStart + 1);
        }
        // An empty side, as in "->>B", rules out this match only; the remaining ones still get
        // their turn.
        if (senderEnd <= senderStart || receiverEnd <= receiverStart)
            continue;
        if (!index.clean(senderStart, senderEnd))
            continue;
        const auto from = registerClean(index.view(senderStart, senderEnd));
        if (!from || !index.clean(receiverStart, receiverEnd))
            continue;
        const auto to = registerClean(index.view(receiverStart, receiverEnd));
        if (!to)
            continue;
        SequenceDiagram::Message result;
        result.from = *from;
        result.to = *to;
        if (colon >= 0)
            result.text = FlowChartParser::normalizeLabel(Text::trimmedView(line.mid(colon + 1)));
        result.style = arrows[c.row].style;
        result.head = arrows[c.row].head;
        result.activatesTarget = activates;
        result.deactivatesSource = deactivates;
        return result;
    }
    return std::nullopt;
}

// Returns false for a line that must fail the whole text, and true for one that was used or may be
// passed over. The order of the tests matters: a keyword wins over a message that starts with the
// same word.
bool Parser::line(QStringView raw)
{
    if (raw.size() > DiagramText::maxLineLength)
        return false;
    QStringView trimmed = Text::trimmedView(raw);
    const QStringView kept = DiagramText::beforeComment(trimmed);
    // Cutting off a comment can expose blanks at the new end, so the rest is trimmed again.
    if (kept.size() != trimmed.size())
        trimmed = Text::trimmedView(kept);
    if (trimmed.isEmpty())
        return true;
    // line is only a view into this string, which therefore has to live as long as the method
    // runs.
    const QString composedLine = DiagramText::composed(trimmed);
    const QStringView line = composedLine;
    const auto words = DiagramText::spaceWords(line);
    const QString keyword = Text::lower(words.front());

    // Taken as the header once, whatever else stands on its line; a repeat runs on to the later
    // tests.
    if (keyword == u"sequencediagram" && !m_headerSeen) {
        m_headerSeen = true;
        return true;
    }
    static const QSet<QString> ignored{
        QStringLiteral("autonumber"), QStringLiteral("box"), QStringLiteral("links"),
        QStringLiteral("link"), QStringLiteral("properties"), QStringLiteral("details"),
        QStringLiteral("accdescr"), QStringLiteral("acctitle")};
    if (ignored.contains(keyword))
        return true;
    // The last title wins; 5 is the length of the keyword.
    if (keyword == u"title") {
        m_title = Text::trimmed(line.mid(5));
        return true;
    }
    if (keyword == u"participant" || keyword == u"actor")
        return declaration(line, keyword);
    if (keyword == u"activate" || keyword == u"deactivate") {
        if (words.size() != 2 || DiagramText::holdsLineBreak(words[1]))
            return false;
        const auto id = registerName(words[1]);
        if (!id)
            return false;
        return keyword == u"activate" ? add(SequenceDiagram::Activate{*id})
                                      : add(SequenceDiagram::Deactivate{*id});
    }
    static const QHash<QString, SequenceDiagram::BlockKind> blocks{
        {QStringLiteral("loop"), SequenceDiagram::BlockKind::loop},
        {QStringLiteral("alt"), SequenceDiagram::BlockKind::alt},
        {QStringLiteral("opt"), SequenceDiagram::BlockKind::opt},
        {QStringLiteral("par"), SequenceDiagram::BlockKind::par},
        {QStringLiteral("critical"), SequenceDiagram::BlockKind::critical},
        {QStringLiteral("break"), SequenceDiagram::BlockKind::breakOut},
        {QStringLiteral("rect"), SequenceDiagram::BlockKind::rect}};
    // Opening a block adds no step yet. With maxOpenBlocks at 6, a seventh block inside six open
    // ones is refused, which also bounds the recursion of code that walks the tree.
    if (auto kind = blocks.find(keyword); kind != blocks.end()) {
        if (m_stack.size() >= maxOpenBlocks)
            return false;
        Frame frame{*kind, {}, {}, {}};
        // Words after rect are dropped, so its first section keeps an empty label.
        if (*kind != SequenceDiagram::BlockKind::rect)
            frame.label = Text::trimmed(line.mid(keyword.size()));
        m_stack.append(std::move(frame));
        return true;
    }
    // Any of the three words divides the innermost block, whatever its kind. The section so far is
    // stored with its old label before the label is replaced and the steps are cleared.
    if (keyword == u"else" || keyword == u"and" || keyword == u"option") {
        if (m_stack.isEmpty())
            return false;
        Frame& frame = m_stack.back();
        frame.sections.append({frame.label, frame.steps});
        frame.label = Text::trimmed(line.mid(keyword.size()));
        frame.steps.clear();
        return true;
    }
    if (keyword == u"end") {
        if (words.size() != 1 || m_stack.isEmpty())
            return false;
        // The frame leaves the stack before add runs, so the block lands in its parent. The last
        // section is still held in label and steps and has to be stored first: alt, a message,
        // else, a message, end gives one block with two sections.
        Frame frame = m_stack.takeLast();
        frame.sections.append({frame.label, frame.steps});
        return add(SequenceDiagram::Block{frame.kind, frame.sections});
    }
    if (keyword == u"note") {
        auto n = note(line);
        return n && add(std::move(*n));
    }
    // Whatever no keyword claimed must be a message, so an unknown word without an arrow fails the
    // text.
    auto m = message(line);
    return m && add(std::move(*m));
}

// Gives nothing for a text that names no participant, such as one with only a title.
std::optional<SequenceDiagram> Parser::finish()
{
    if (!m_stack.isEmpty() || m_order.isEmpty())
        return std::nullopt;
    SequenceDiagram diagram;
    diagram.title = m_title;
    for (const QString& id : m_order)
        diagram.participants.append({id, m_labels.value(id), m_actors.contains(id)});
    diagram.steps = m_top;
    return diagram;
}

} // namespace

std::optional<SequenceDiagram> parse(QStringView text)
{
    Parser parser;
    if (!DiagramText::forEachLine(text, false, [&](QStringView l) { return parser.line(l); }))
        return std::nullopt;
    return parser.finish();
}

} // namespace corvantis::SequenceDiagramParser
