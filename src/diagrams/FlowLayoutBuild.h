#pragma once

// The working model of one flowchart layout run. Internal to the layout engine; the phases
// are split over FlowLayoutSizing.cpp (sizing, ranking, long edges), FlowLayoutOrdering.cpp,
// FlowLayoutPlacement.cpp and FlowLayoutRouting.cpp.
#include "diagrams/FlowLayoutEngine.h"

#include <QHash>
#include <QList>
#include <optional>
#include <vector>

namespace corvantis::FlowLayoutEngine::detail {

struct Vertex {
    std::optional<int> real;
    int rank = 0;
    qreal pos = 0;
    qreal alongOrder = 0;
    qreal alongRank = 0;
    QStringList clusters;
    int selfLoops = 0;
    std::optional<int> labelArc;
};

struct Arc {
    int edge = 0;
    int from = 0;
    int to = 0;
    bool reversed = false;
};

using Rows = std::vector<std::vector<int>>;
using Adjacency = std::vector<std::vector<int>>;

class Build {
public:
    Build(const FlowChart& chart, const Metrics& metrics, const TextMeasure& measure,
          const TextMeasure& measureTitle);

    FlowChartLayout run();

    // Sizing and the subgraph tree.
    void sizeNodes();
    QStringList fill(const QString& text, qreal budget) const;
    QStringList wrap(const QString& text, qreal budget) const;
    QSizeF labelBox(const QStringList& lines) const;
    QSizeF sizeLabel(int arc);
    qreal titleWidth(const FlowChart::Subgraph& subgraph) const;
    QStringList ancestry(const QString& id) const;
    static QStringList sharedAncestry(const QStringList& a, const QStringList& b);
    int ancestryDepth(const FlowChart::Subgraph& subgraph) const;
    // The subgraph's own ancestry, outermost first and ending with its id: the prefix that
    // the cluster list of every vertex inside it starts with.
    QStringList framePath(const FlowChart::Subgraph& subgraph) const;
    static bool startsWith(const QStringList& clusters, const QStringList& path);
    std::vector<int> memberVertices(const FlowChart::Subgraph& subgraph) const;

    // Cycles, ranks and long edges.
    void breakCycles();
    void assignRanks();
    void insertDummies();
    std::optional<int> labelHalfRank(int arc, int from, int to) const;

    // Order within ranks.
    void initialOrder();
    void layered(Adjacency& up, Adjacency& down) const;
    std::vector<int> positions() const;
    long long crossings(const Rows& rows, const Adjacency& down) const;
    void medianSweep(bool downward, const Adjacency& up, const Adjacency& down);
    void transpose(const Adjacency& up, const Adjacency& down);
    std::vector<int> regroup(const std::vector<int>& row, int depth) const;
    void orderRows();

    // Coordinates and assembly.
    std::vector<qreal> placeAlongRank();
    qreal separation(int left, int right) const;
    std::vector<qreal> isotonic(const std::vector<int>& row, const std::vector<qreal>& desired) const;
    qreal straightness() const;
    void placeAlongOrder();
    // Moves vertices along the order axis until every subgraph frame keeps out every vertex
    // that is not its own and frames of unrelated groups keep apart; fixes the frames'
    // order-axis extents for assembly.
    void evictStrangers();
    void normalizeOrderAxis();
    FlowChartLayout assemble(const std::vector<qreal>& bands);

    // Routing.
    QList<std::optional<FlowChartLayout::RoutedEdge>> route(const std::vector<qreal>& bands) const;

    // Axes to view coordinates.
    QPointF mapPoint(qreal order, qreal rank) const;
    QRectF mapBox(qreal order, qreal lengthOrder, qreal rank, qreal lengthRank) const;
    qreal lineHeight() const;

    // Held by value (implicitly shared or small), so a working model never outlives what
    // it reads.
    const FlowChart chart;
    const Metrics metrics;
    const TextMeasure measure;
    const TextMeasure measureTitle;
    const bool vertical;

    std::vector<Vertex> vertices;
    QHash<int, qreal> selfLoopReach;
    QHash<QString, int> index;
    QList<QStringList> lines;
    QList<QSizeF> boxes;
    std::vector<Arc> arcs;
    std::vector<int> selfLoops;
    std::vector<std::vector<int>> chains;
    Rows ranks;
    QHash<int, QStringList> labelLines;
    qreal totalRank = 0;

private:
    QHash<QString, int> m_subgraphById;  // first subgraph with each id
    QHash<QString, int> m_memberOf;      // first subgraph listing each node id
    // Where each subgraph and each vertex stood on average across the rows (fractions of the
    // row) before regrouping; gives the groups one left-to-right order shared by every row.
    QHash<QString, qreal> m_groupKey;
    std::vector<qreal> m_rowFraction;
    // One total order of a row's pieces at one nesting level: a subgraph by its shared key, a
    // vertex standing on its own by its place in the row, ties broken by kind and index, so
    // regrouping the rows and deciding the side of a frame a stranger stands on agree.
    struct PieceKey {
        qreal key = 0;
        int kind = 0;  // 0 subgraph, 1 vertex
        int index = 0;
        QString id;
        bool operator<(const PieceKey& o) const;
    };
    PieceKey groupPiece(const QString& id) const;
    PieceKey vertexPiece(int vertex) const;
    // Order-axis extent of each subgraph's frame (by index in the chart) once strangers have
    // been cleared; empty when the frames were not solved and assembly wraps the members.
    std::vector<std::optional<std::pair<qreal, qreal>>> m_frameSpans;
    mutable std::optional<qreal> m_lineHeight;
};

// The weighted median of sorted neighbour positions (used by sweeps and placement).
qreal weightedMedian(const std::vector<qreal>& sorted);

} // namespace corvantis::FlowLayoutEngine::detail
