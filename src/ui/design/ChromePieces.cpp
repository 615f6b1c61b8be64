/*
 * Draws and shapes small pieces of window chrome: a rule, a panel with a rim, rounded clips, faded
 * scroll edges and a thin scroll bar. Clips and fades are kept by helper objects that are children
 * of the widget they serve; they watch its events and rebuild the mask or gradient, so callers
 * install them and hold nothing. BezelPanel ties a card surface, a ClipKeeper and a Rim child
 * together, and the clip follows the radius of the style in force.
 */
#include "ui/design/ChromePieces.h"

#include "ui/design/Chrome.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <cmath>

namespace corvantis {

namespace {

QRegion roundedRegion(const QRect& rect, double radius)
{
    if (radius <= 0)
        return QRegion(rect);
    // The curve is flattened to a polygon and rounded to whole pixels, so a masked corner has no
    // antialiasing.
    return QRegion(SurfacePainter::outline(QRectF(rect), radius).toFillPolygon().toPolygon());
}

// Keeps a widget's mask in step with a radius that depends on the style, which may change.
class ClipKeeper : public QObject {
public:
    ClipKeeper(QWidget* widget, std::function<double(const QWidget*)> radius)
        : QObject(widget), m_widget(widget), m_radius(std::move(radius))
    {
        widget->installEventFilter(this);
        refresh();
    }

    void refresh()
    {
        const double r = m_radius(m_widget);
        if (r <= 0)
            m_widget->clearMask();
        else
            m_widget->setMask(roundedRegion(m_widget->rect(), r));
        // A new parent can bring another environment, so it is looked up on every refresh.
        // Comparing with m_env keeps each resize from adding one more connection.
        if (auto* env = ViewEnvironment::of(m_widget); env && env != m_env) {
            m_env = env;
            connect(env, &ViewEnvironment::changed, this, [this] { refresh(); });
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
            event->type() == QEvent::ParentChange)
            refresh();
        // False lets the widget go on to handle the event itself.
        return false;
    }

private:
    QWidget* m_widget;
    std::function<double(const QWidget*)> m_radius;
    ViewEnvironment* m_env = nullptr;
};

class Rim : public QWidget {
public:
    Rim(BezelPanel* panel) : QWidget(panel), m_panel(panel)
    {
        // The rim covers the whole panel, so without this it would take the clicks meant for the
        // content.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_panel->isLit())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = ViewEnvironment::isDarkFor(this);
        // A 1 pixel pen is centred on its path. Inset by half a pixel, it fills the outermost ring
        // of pixels instead of losing half its width at the edge; the radius below shrinks by the
        // same 0.5 to keep the corners parallel.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setOpacity(0.35);
        p.setPen(QPen(QBrush(OV::burn().resolve(QRectF(rect()), dark)), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(SurfacePainter::outline(r, std::max(0.0, m_panel->effectiveRadius() - 0.5)));
    }

private:
    BezelPanel* m_panel;
};

double cardRadius(const QWidget* w)
{
    return SurfaceSpec::of(SurfaceRole::card, appStyleOf(w), false).radius;
}

} // namespace

ChromeRule::ChromeRule(double thickness, QWidget* parent) : QWidget(parent), m_thickness(thickness)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A thickness of 0.5 still takes one row of pixels, and 1.5 takes two.
    setFixedHeight(std::max(1, int(std::ceil(thickness))));
}

QSize ChromeRule::sizeHint() const
{
    return {40, int(std::ceil(m_thickness))};
}

void ChromeRule::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // As tall as the thickness, not the widget, and measured on each paint so the bright middle
    // follows the current width.
    const QRectF r(0, 0, width(), m_thickness);
    p.fillRect(r, QBrush(Chrome::rule().resolve(r, ViewEnvironment::isDarkFor(this))));
}

BezelPanel::BezelPanel(std::optional<double> radius, const Color& fill, bool lit, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_fill(fill), m_lit(lit)
{
    // Creating the rim sends ChildAdded to this panel while m_rim is still null, which is why
    // event tests the pointer.
    m_rim = new Rim(this);
    Surface::apply(this, SurfaceRole::card, radius);
    new ClipKeeper(this, [](const QWidget* w) {
        return static_cast<const BezelPanel*>(w)->effectiveRadius();
    });
}

double BezelPanel::effectiveRadius() const
{
    return m_radius.value_or(cardRadius(this));
}

void BezelPanel::setLit(bool lit)
{
    m_lit = lit;
    m_rim->update();
}

bool BezelPanel::event(QEvent* e)
{
    // The rim lies over the content: keep it on top whatever children arrive later.
    if (m_rim && (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished))
        m_rim->raise();
    return QWidget::event(e);
}

void BezelPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The rim is placed by hand here, so it must follow each new size of the panel.
    m_rim->setGeometry(rect());
    m_rim->raise();
}

double laneRadius(const QWidget* widget)
{
    return SurfaceSpec::of(SurfaceRole::lane, appStyleOf(widget), false).radius;
}

void applyLaneClip(QWidget* column)
{
    // Call once per column, as each call adds another keeper.
    new ClipKeeper(column, &laneRadius);
}

namespace {
class FadeKeeper : public QObject {
public:
    FadeKeeper(QWidget* w, double top, double bottom)
        : QObject(w), m_widget(w), m_top(top), m_bottom(bottom),
          m_effect(new QGraphicsOpacityEffect(w))
    {
        // A new opacity effect starts at 0.7, which would dim the whole widget.
        m_effect->setOpacity(1);
        w->setGraphicsEffect(m_effect);
        w->installEventFilter(this);
        refresh();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            refresh();
        return false;
    }

private:
    void refresh()
    {
        // At least 1, so a widget with no height yet does not cause a division by zero.
        const double h = std::max(1, m_widget->height());
        QLinearGradient g(0, 0, 0, h);
        g.setColorAt(0, m_top > 0 ? Qt::transparent : Qt::black);
        // Only alpha counts in the mask: black shows, transparent hides. With height 200, top 20
        // and bottom 40 the stops fall at 0, 0.1, 0.8 and 1. The clamps keep a fade longer than
        // the widget within the gradient's range.
        g.setColorAt(std::min(1.0, m_top / h), Qt::black);
        g.setColorAt(std::max(0.0, 1 - m_bottom / h), Qt::black);
        g.setColorAt(1, m_bottom > 0 ? Qt::transparent : Qt::black);
        m_effect->setOpacityMask(QBrush(g));
    }

    QWidget* m_widget;
    double m_top;
    double m_bottom;
    QGraphicsOpacityEffect* m_effect;
};
} // namespace

void applySoftScrollEdges(QWidget* widget, double top, double bottom)
{
    // With nothing to fade, no effect: the widget stays fully visible and cheap to draw.
    if (top <= 0 && bottom <= 0)
        return;
    new FadeKeeper(widget, top, bottom);
}

void applyThinScrollIndicator(QScrollBar* bar)
{
    // Zero-height line controls take away the arrow buttons, and the minimum height keeps the
    // handle large enough to grab when the content is long.
    static const QString style = QStringLiteral(
        "QScrollBar:vertical { width: 8px; background: transparent; margin: 4px 1px 4px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 120); border-radius: 3px; min-height: 28px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
    bar->setStyleSheet(style);
}

} // namespace corvantis
