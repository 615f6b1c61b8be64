/*
 * Lets a parent paint the backgrounds of its children, so a shadow can fall outside the child it
 * belongs to. Role, radius, scale and opacity are kept as dynamic properties on the surfaced
 * widget itself. Applying a surface installs a SurfaceHost on the parent as an event filter; it
 * takes over the parent's paint event, reads those properties from each child and hands the result
 * to SurfacePainter. SurfaceBackground is the direct alternative, a widget that paints a given
 * spec in its own rectangle.
 */
#include "ui/design/Surface.h"

#include "ui/design/StyleEnvironment.h"
#include "ui/design/SurfacePainter.h"
#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace corvantis {

namespace {

const char* const kRole = "corvantis.surfaceRole";
const char* const kRadius = "corvantis.surfaceRadius";
const char* const kScale = "corvantis.surfaceScale";
const char* const kOpacity = "corvantis.surfaceOpacity";

// Paints the surfaces of a widget's children after the widget's own paint and before the
// children, in stacking order; repaints the widget when a surfaced child moves or changes.
class SurfaceHost : public QObject {
public:
    // Owned by the widget it serves, so it goes when the widget does.
    explicit SurfaceHost(QWidget* host) : QObject(host), m_host(host)
    {
        setObjectName(QStringLiteral("corvantis.surfaceHost"));
        host->installEventFilter(this);
    }

    static SurfaceHost* ensure(QWidget* host)
    {
        // Found by name because the class declares no Q_OBJECT, so its type alone would not tell
        // it from other child objects.
        if (auto* h = host->findChild<SurfaceHost*>(QStringLiteral("corvantis.surfaceHost"),
                                                    Qt::FindDirectChildrenOnly))
            return h;
        return new SurfaceHost(host);
    }

    void watch(QWidget* child)
    {
        // The host already has this filter from the constructor. Installing it again on the same
        // child does no harm, since Qt keeps one entry per filter object.
        if (child != m_host)
            child->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_host && event->type() == QEvent::Paint && !m_inPaint) {
            auto* paint = static_cast<QPaintEvent*>(event);
            if (Surface::roleOf(m_host) && m_host->isWindow()) {
                // A root paints its own surface first, then itself; a popup is a root too,
                // though it has a parent.
                QPainter p(m_host);
                p.setClipRegion(paint->region());
                if (auto look = Surface::specOf(m_host))
                    SurfacePainter::paint(p, QRectF(m_host->rect()), *look);
            }
            // The painter above must have ended by now, as the widget opens its own on the same
            // device. Calling event() directly does not pass through the event filters; the cast
            // is needed because QWidget makes event() protected. The flag lets a further paint of
            // the host, sent while this one runs, go through untouched.
            m_inPaint = true;
            static_cast<QObject*>(m_host)->event(event);
            m_inPaint = false;
            paintChildren(paint->region());
            // The widget has handled the event already; letting it through would paint it a second
            // time, over the children's surfaces.
            return true;
        }
        if (watched == m_host && event->type() == QEvent::ParentChange && Surface::roleOf(m_host) &&
            m_host->parentWidget()) {
            // A surfaced widget put into a container later: the container paints it from now on.
            ensure(m_host->parentWidget())->watch(m_host);
            m_host->parentWidget()->update();
        }
        if (watched != m_host) {
            switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                // The surface lies on the host's canvas, so the host has to repaint both the place
                // the child left and the one it now takes.
                m_host->update();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    void paintChildren(const QRegion& region)
    {
        QPainter p(m_host);
        p.setClipRegion(region);
        const QRect bounds = region.boundingRect();
        for (QObject* o : m_host->children()) {
            auto* child = qobject_cast<QWidget*>(o);
            // A child window paints its own surface as a root. Visibility is asked relative to the
            // host, so children also count when the host is drawn without being on screen.
            if (!child || child->isWindow() || !child->isVisibleTo(m_host))
                continue;
            const double opacity = Surface::opacityOf(child);
            if (opacity <= 0)
                continue;
            if (auto look = Surface::specOf(child)) {
                // A long list repaints a few rows at a time: surfaces away from the damaged area,
                // shadows included, cost nothing.
                const int reach = int(std::ceil(SurfacePainter::spill(*look))) + 2;
                if (!child->geometry().adjusted(-reach, -reach, reach, reach).intersects(bounds))
                    continue;
                p.setOpacity(opacity);
                const double k = Surface::scaleOf(child);
                QRectF r(child->geometry());
                // Scaling is about the centre: at 0.9 a child of 100 by 40 gets a surface of 90 by
                // 36, inset by 5 and 2, and a radius of 10 becomes 9. The spec is a fresh copy, so
                // the stored radius is unaffected.
                if (k != 1) {
                    const QPointF c = r.center();
                    r = QRectF(c.x() - r.width() * k / 2, c.y() - r.height() * k / 2,
                               r.width() * k, r.height() * k);
                    look->radius *= k;
                }
                SurfacePainter::paint(p, r, *look);
            }
        }
    }

    QWidget* m_host;
    bool m_inPaint = false;
};

} // namespace

namespace Surface {

void apply(QWidget* widget, SurfaceRole role, std::optional<double> radius)
{
    widget->setProperty(kRole, int(role));
    // An empty variant removes the property, which makes specOf use the radius that belongs to the
    // role.
    widget->setProperty(kRadius, radius ? QVariant(*radius) : QVariant());
    QWidget* host = widget->parentWidget() ? widget->parentWidget() : widget;
    SurfaceHost::ensure(host)->watch(widget);
    if (widget->parentWidget())
        SurfaceHost::ensure(widget); // it paints its own surface should it become a root
    host->update();
}

// The event filters stay installed. Without a role specOf returns nothing, so the host passes the
// widget over.
void remove(QWidget* widget)
{
    widget->setProperty(kRole, QVariant());
    widget->setProperty(kRadius, QVariant());
    if (auto* host = widget->parentWidget())
        host->update();
    widget->update();
}

// Changes only the painted surface; the widget's geometry and contents stay as they are. Setting
// the same value again causes no repaint.
void setScale(QWidget* widget, double scale)
{
    if (scaleOf(widget) == scale)
        return;
    widget->setProperty(kScale, scale);
    // The margin of 60 pixels takes in the shadow around the widget; anything painted farther out
    // would not be refreshed by this update.
    if (auto* host = widget->parentWidget())
        host->update(widget->geometry().adjusted(-60, -60, 60, 60));
}

// Fades the surface alone, not the widget's contents. At 0 or below the host skips it entirely.
void setOpacity(QWidget* widget, double opacity)
{
    if (opacityOf(widget) == opacity)
        return;
    widget->setProperty(kOpacity, opacity);
    if (auto* host = widget->parentWidget())
        host->update(widget->geometry().adjusted(-60, -60, 60, 60));
}

double opacityOf(const QWidget* widget)
{
    const QVariant v = widget->property(kOpacity);
    return v.isValid() ? v.toDouble() : 1.0;
}

double scaleOf(const QWidget* widget)
{
    const QVariant v = widget->property(kScale);
    return v.isValid() ? v.toDouble() : 1.0;
}

std::optional<SurfaceRole> roleOf(const QWidget* widget)
{
    const QVariant v = widget->property(kRole);
    if (!v.isValid())
        return std::nullopt;
    return SurfaceRole(v.toInt());
}

// Built anew on each call from the role and the widget's current style and darkness, so a repaint
// is enough to show a change in either. A radius given to apply overrides the role's own.
std::optional<SurfaceSpec> specOf(const QWidget* widget)
{
    const auto role = roleOf(widget);
    if (!role)
        return std::nullopt;
    SurfaceSpec look =
        SurfaceSpec::of(*role, appStyleOf(widget), ViewEnvironment::isDarkFor(widget));
    const QVariant radius = widget->property(kRadius);
    if (radius.isValid())
        look.radius = radius.toDouble();
    return look;
}

} // namespace Surface

SurfaceBackground::SurfaceBackground(const SurfaceSpec& look, QWidget* parent)
    : QWidget(parent), m_spec(look)
{
    // It is only a backdrop: clicks go to whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SurfaceBackground::setSpec(const SurfaceSpec& look)
{
    m_spec = look;
    update();
}

// Painting is confined to the widget's own rectangle, so a shadow reaching past it is cut off,
// unlike one painted by a host.
void SurfaceBackground::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    SurfacePainter::paint(p, QRectF(rect()), m_spec);
}

} // namespace corvantis
