#pragma once

#include "diagrams/FlowChart.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// The flowchart text language: a header naming the direction, then one statement per line.
// All or nothing: a text gives a whole chart or no chart, never a partial one.
namespace corvantis::FlowChartParser {

// The characters of one statement as user-perceived characters (a syntax character followed
// by a combining mark is not that syntax character), in composed form, with a read position.
// Boundaries are found once when the cursor is made; every operation after that is a plain
// index walk. An operation that fails leaves the position where it was.
class Cursor {
public:
    explicit Cursor(QStringView statement);

    qsizetype position() const { return m_pos; }
    void setPosition(qsizetype position) { m_pos = position; }
    qsizetype count() const { return m_count; }
    bool atEnd() const { return m_pos >= count(); }

    void skipSpaces();
    bool take(QStringView text);
    std::optional<QString> takeUntil(QStringView text);
    std::optional<QString> takeQuoted();
    std::optional<QString> takeIdentifier();
    bool startsLinkRun(qsizetype offset) const;
    std::optional<QString> takeLinkRun();
    std::optional<FlowChart::Cap> takeCap();
    struct InlineLabel {
        QString label;
        QString closing;
    };
    std::optional<InlineLabel> takeInlineLabel();
    bool trailingIsEmpty() const;

    // Whether the character at `index` is exactly `c` (false past the end).
    bool isAt(qsizetype index, char16_t c) const;
    QString slice(qsizetype from, qsizetype to) const;

private:
    struct Composed {};
    Cursor(QString composedText, Composed);
    friend class State;

    // Start of character i in m_text; plain text (the common case) maps one to one and
    // keeps no table.
    qsizetype start(qsizetype i) const { return m_bounds.empty() ? i : m_bounds[size_t(i)]; }

    QString m_text;
    std::vector<qsizetype> m_bounds;
    qsizetype m_count = 0;
    qsizetype m_pos = 0;
};

struct ShapeBody {
    enum class Kind { body, none, malformed };
    Kind kind = Kind::none;
    QString label;
    FlowChart::NodeShape shape = FlowChart::NodeShape::process;
    bool operator==(const ShapeBody&) const = default;
};

struct ParsedLink {
    FlowChart::LineStyle style = FlowChart::LineStyle::solid;
    FlowChart::Cap head = FlowChart::Cap::none;
    FlowChart::Cap tail = FlowChart::Cap::none;
    int minSpan = 1;
    std::optional<QString> label;
    bool operator==(const ParsedLink&) const = default;
};

ShapeBody shapeBody(Cursor& cursor);
std::optional<QString> interior(Cursor& cursor, QStringView close);
ShapeBody slanted(Cursor& cursor, QChar opener);
ShapeBody finishSlanted(const QString& label, QChar opener, QChar closer);
std::optional<ParsedLink> link(Cursor& cursor);
QString shedQuotes(const QString& text);
// The label clean-up shared by every diagram language.
QString normalizeLabel(QStringView text);

inline constexpr qsizetype maxNodes = 160;
inline constexpr qsizetype maxEdges = 320;
inline constexpr qsizetype maxOpenSubgraphs = 8;
inline constexpr qsizetype maxLabelLength = 2000;

// The working state of one text: created empty, run once, finished once when run succeeded.
class State {
public:
    struct Ref {
        QString id;
        bool shaped = false;
    };
    // What a first statement line says as a header.
    struct Header {
        enum class Kind { none, good, bad };
        Kind kind = Kind::none;
        FlowChart::Direction direction = FlowChart::Direction::down;
    };

    State() = default;

    bool run(QStringView text);
    std::optional<FlowChart> finish() const;

    bool statement(const QString& line);
    static Header headerDirection(QStringView line);
    bool chain(const QString& line);
    bool openSubgraph(const QString& line);
    void registerNode(const QString& id, const std::optional<QString>& label,
                      std::optional<FlowChart::NodeShape> shape);

    FlowChart::Direction direction = FlowChart::Direction::down;
    QStringList order;
    QHash<QString, QString> labels;
    QHash<QString, FlowChart::NodeShape> shapes;
    QSet<QString> declared;
    QSet<QString> claimed;
    QList<FlowChart::Edge> edges;
    QStringList subgraphOrder;
    QHash<QString, QString> subgraphTitles;
    QHash<QString, QStringList> subgraphMembers;
    QHash<QString, QStringList> subgraphChildren;
    QHash<QString, std::optional<QString>> subgraphParent;
    QStringList open;
    int anonymousCount = 0;
    bool sawMeaningfulLine = false;

private:
    std::optional<QList<Ref>> group(Cursor& cursor);
};

std::optional<FlowChart> parse(QStringView text);

} // namespace corvantis::FlowChartParser
