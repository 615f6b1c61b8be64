#pragma once

#include <QLayout>
#include <QList>
#include <optional>
#include <vector>

namespace corvantis {

// Sets its items left to right at their ideal sizes and wraps onto further rows when the width
// runs out; rows are left- and top-aligned. A child wider than the row gets a row of its own.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(double spacing, std::optional<double> lineSpacing = std::nullopt,
                        QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The size the flow needs for a width limit (none: unbounded, one row).
    static QSizeF measure(const std::vector<QSizeF>& sizes, double spacing, double rowGap,
                          std::optional<double> limit);
    // Top-left corners of the items in bounds.
    static std::vector<QPointF> place(const std::vector<QSizeF>& sizes, double spacing,
                                      double rowGap, const QRectF& bounds);

    double rowGap() const { return m_lineSpacing.value_or(m_spacing); }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> sizes() const;

    QList<QLayoutItem*> m_items;
    double m_spacing;
    std::optional<double> m_lineSpacing;
};

} // namespace corvantis
