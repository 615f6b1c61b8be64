#pragma once

#include "ui/design/Color.h"
#include "ui/design/PixelIcon.h"

#include <QWidget>
#include <optional>

namespace corvantis {

// A small read-only chip: an optional dot, an optional pixel icon and a text, 18 high.
class TechChip : public QWidget {
    Q_OBJECT
public:
    TechChip(const QString& text, const Color& ink, const Color& border, bool filled,
             std::optional<PixelIcon> icon = std::nullopt, std::optional<Color> dot = std::nullopt,
             bool verbatim = false, QWidget* parent = nullptr);

    // The text as drawn (sentence-cased unless verbatim).
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Color m_ink;
    Color m_border; // accepted from callers; the chip draws no border
    bool m_filled;
    std::optional<PixelIcon> m_icon;
    std::optional<Color> m_dot;
    bool m_verbatim;
};

} // namespace corvantis
