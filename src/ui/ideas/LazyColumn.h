#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractScrollArea;

namespace corvantis {

// A column of many rows of which only those near the visible part of the enclosing scroll area
// are built: a long list costs nothing for the rows nobody scrolled to. Rows are named by keys;
// giving the column a new list keeps the built row of every key that stays (so a row keeps its
// own state across a reload) and refreshes it in place. A row not yet built takes the height of
// the shortest row built so far. Outside a scroll area every row is built.
class LazyColumn : public QWidget {
    Q_OBJECT
public:
    using Make = std::function<QWidget*(int index)>;
    using Refresh = std::function<void(QWidget* row, int index)>;

    explicit LazyColumn(int spacing, QWidget* parent = nullptr);

    // Keys must be unique. `make` builds the row of an index; `refresh` brings a row kept from
    // the previous list up to date with its new index's data.
    void setRows(const QStringList& keys, Make make, Refresh refresh);
    int count() const { return int(m_keys.size()); }
    const QStringList& keys() const { return m_keys; }
    // The row of an index or key when it is built; nullptr otherwise.
    QWidget* row(int index) const;
    QWidget* row(const QString& key) const;
    // Builds the row now, whether it is near the view or not.
    QWidget* build(int index);
    int builtCount() const;
    // A guess for rows never built (points); the shortest built row replaces it.
    void setEstimate(int height) { m_estimate = height; }
    // How far beyond the visible part rows are built ahead of scrolling.
    void setOverscan(int points) { m_overscan = points; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int rowHeight(int index, int width, int guess) const;
    int estimate(int width) const;
    void forgetHeights();
    int totalHeight(int width) const;
    void watchScrollArea();
    QRect visibleArea() const;
    void place();
    void fill();

    QStringList m_keys;
    std::vector<QPointer<QWidget>> m_rows;
    QHash<QString, int> m_indexOf;
    Make m_make;
    int m_spacing;
    int m_estimate = 60;
    int m_overscan = 400;
    bool m_filling = false;
    QPointer<QAbstractScrollArea> m_area;
    int m_lastHeight = -1;
    mutable std::vector<int> m_heights;
    mutable int m_measuredWidth = -1;
};

} // namespace corvantis
