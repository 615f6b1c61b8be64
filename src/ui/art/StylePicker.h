#pragma once

#include "ui/design/AppStyle.h"
#include "ui/design/Color.h"
#include "ui/kit/Animator.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPixmap>
#include <QWidget>

namespace corvantis {

// The colours the style miniatures are painted with.
namespace Mini {
const Color& paperGround();
const Color& paperRail();
const Color& paperCard();
const Color& softGround();
const Color& softRaised();
const Color& softCard();
const Color& softWell();
const Color& glass();
const Color& glassEdge();
const Color& windowCard();
const Color& softHighlight();
const Color& softLowlight();
const Color& softPress();
} // namespace Mini

// A small drawing of the app in one style over the current scenery photo.
namespace StyleMiniature {
// The shared measures of a miniature W × H points.
struct Measures {
    int rail = 0;
    int cardW = 0;
    int cardH = 0;
    int band = 0;         // horizon: the landscape band's height
    int header = 0;       // soft: the header card's height
    QRectF dateLine;      // where the date line sits in this style
    QList<QRectF> cards;  // the three cards, in drawing order
};
Measures measures(AppStyle style, const QSizeF& size);
void paint(QPainter& painter, const QSizeF& size, AppStyle style, Scenery scenery, bool dark);
} // namespace StyleMiniature

// One card of the picker: the miniature, the style's name and its description.
class StyleOption : public QAbstractButton {
    Q_OBJECT
public:
    StyleOption(AppStyle style, QWidget* parent = nullptr);
    AppStyle style() const { return m_style; }
    void setScenery(Scenery scenery);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    static QString title(AppStyle style);
    static QString description(AppStyle style);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Clicking never toggles: the picker decides which card is selected.
    void nextCheckState() override {}
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void follow(Animator& look, double to, const SpringCurve& spring);
    QRectF miniatureRect() const;
    QPixmap miniature(bool dark);

    AppStyle m_style;
    Scenery m_scenery = Scenery::noon;
    bool m_selected = false;
    bool m_hovered = false;
    Animator m_ring{0};
    Animator m_hover{0};
    Animator m_press{1};
    QPixmap m_cache;
    QString m_cacheKey;
};

// The row of three style cards. Clicking a card stores its style under "appStyle" at once, so
// the whole app restyles while the picker stays open; a launch override keeps its own card
// selected.
class StylePicker : public QWidget {
    Q_OBJECT
public:
    explicit StylePicker(const QDateTime& now, QWidget* parent = nullptr);
    void setNow(const QDateTime& now);
    AppStyle current() const;
    StyleOption* option(AppStyle style) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    void pick(AppStyle style);
    void refresh();

    QDateTime m_now;
    QList<StyleOption*> m_options;
};

} // namespace corvantis
