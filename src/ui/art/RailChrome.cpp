/*
 * Turns the current style into the rail's look. One function gives the numbers for a style; a
 * helper object owned by the rail applies them to a plate widget and to the layout's margins,
 * again after a style change, a resize or a layout request. The scenery tile and the account
 * footer follow the style by the same means, the tile by hiding itself, the footer by gaining or
 * losing a surface.
 */
#include "ui/art/RailChrome.h"

#include "ui/art/EnvironmentFollower.h"
#include "ui/art/Scenery.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"

#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>

namespace corvantis {

RailChrome::Geometry RailChrome::geometry(AppStyle style)
{
    // The window style gives inset 12, top 34 and content margins 24, 0, 12, 24; the others give
    // no inset and margins 12, 0, 12, 12.
    const int e = style == AppStyle::window ? 12 : 0;
    const int t = style == AppStyle::window ? 34 : 0;
    return {e, t, QMargins(e + 12, 0, 12, e + 12)};
}

namespace {

// The rail surface, inset from the rail's column as the style asks; it follows the column's
// size and stays behind the rail's content.
class RailPlate : public QObject {
public:
    explicit RailPlate(QWidget* rail) : QObject(rail), m_rail(rail)
    {
        m_plate = new QWidget(rail);
        m_plate->setObjectName(QStringLiteral("corvantis.railPlate"));
        m_plate->setAttribute(Qt::WA_TransparentForMouseEvents);
        Surface::apply(m_plate, SurfaceRole::rail);
        m_plate->lower();
        rail->installEventFilter(this);
        EnvironmentFollower::follow(rail, [this] { refresh(); });
    }

    void refresh()
    {
        const RailChrome::Geometry g = RailChrome::geometry(appStyleOf(m_rail));
        QMargins content = g.content;
        // The window may keep extra room at the top of the content (no title bar to clear).
        content.setTop(content.top() + m_rail->property("corvantis.railTopInset").toInt());
        // Changed margins bring a LayoutRequest back through the event filter; leaving equal ones
        // alone lets that settle.
        if (QLayout* layout = m_rail->layout(); layout && layout->contentsMargins() != content)
            layout->setContentsMargins(content);
        // In the window style a rail of 216 by 800 gets a plate at (12, 34) measuring 204 by 754.
        m_plate->setGeometry(QRect(g.inset, g.top, m_rail->width() - g.inset,
                                   m_rail->height() - g.top - g.inset));
        m_plate->lower();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_rail && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            refresh();
        return false;
    }

private:
    QWidget* m_rail;
    QWidget* m_plate;
};

} // namespace

void RailChrome::apply(QWidget* rail)
{
    rail->setFixedWidth(width);
    rail->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // The rail owns this object as its parent; a second call for the same rail would add a second
    // plate.
    new RailPlate(rail);
}

RailOutside::RailOutside(const QDateTime& now, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tile = new SceneryTile(now, this);
    layout->addWidget(m_tile);
    EnvironmentFollower::follow(this, [this] {
        // Hidden widgets take no room in the rail's column.
        setVisible(appStyleOf(this) == AppStyle::soft);
    });
}

void RailOutside::setNow(const QDateTime& now)
{
    m_tile->setNow(now);
}

void RailAccountPlate::apply(QWidget* footer)
{
    EnvironmentFollower::follow(footer, [footer] {
        const AppStyle style = appStyleOf(footer);
        // A switch between window and soft keeps the control surface already there.
        if (style == AppStyle::horizon)
            Surface::remove(footer);
        else if (Surface::roleOf(footer) != SurfaceRole::control)
            Surface::apply(footer, SurfaceRole::control);
    });
}

} // namespace corvantis
