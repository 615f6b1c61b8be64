/*
 * Draws a rail row whose background comes from two animated values, one for hover and one for
 * selection, each aimed at 0 or 1. Mouse entry and exit and setSelected() drive the animators,
 * their signals trigger repaints, and paintEvent() paints the selected surface at the blend
 * surfaceOpacity() computes; the icon, title and badge are child widgets. A click does not change
 * the checked state by itself, so the owner has to call setSelected().
 */
#include "ui/shell/RailRow.h"

#include "ui/design/Color.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/SurfacePainter.h"
#include "ui/kit/ViewEnvironment.h"

#include <QHBoxLayout>
#include <QPainter>

namespace corvantis {

RailRow::RailRow(const QString& title, const PixelIcon& icon, QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setText(title);
    setAccessibleName(title);
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(12);
    m_icon = new PixelIconView(icon, false, OV::chalk(), this);
    m_title = new StencilLabel(title, 11, QFont::Medium, OV::chalk(), this);
    m_badgeText = new DotMatrixText(QString(), DotScale{1.6, 1, 2.4}, DotInk::burnInk(), std::nullopt, false, 1, this);
    m_badgeText->hide();
    // The icon and labels lie over the button, so they let the mouse through; clicks on them then
    // reach the row.
    for (QWidget* w : std::initializer_list<QWidget*>{m_icon, m_title, m_badgeText})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_badgeText);
    connect(&m_hover, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_select, &Animator::valueChanged, this, &RailRow::followSelection);
    // Once the run has finished, followSelection() takes its other branch and gives the title its
    // plain token.
    connect(&m_select, &Animator::finished, this, &RailRow::followSelection);
}

void RailRow::setSelected(bool selected)
{
    // Returns early only when the checked state and the animation are both at the goal; a call
    // made in mid-animation goes on and retargets it.
    if (selected == isChecked() && m_select.value() == (selected ? 1 : 0))
        return;
    setChecked(selected);
    m_icon->setLit(selected);
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible())
        m_select.jumpTo(selected ? 1 : 0);
    else
        m_select.animateTo(selected ? 1 : 0, Motion::crisp());
    followSelection();
}

void RailRow::followSelection()
{
    // The title brightens along with the surface; at rest it is the token itself, so a change
    // of appearance recolours it.
    if (m_select.isRunning()) {
        const bool dark = ViewEnvironment::isDarkFor(this);
        m_title->setColor(
            Color::fixed(mixColors(OV::chalk().resolve(dark), OV::bone().resolve(dark), m_select.value())));
    } else {
        m_title->setColor(isSelected() ? OV::bone() : OV::chalk());
    }
    update();
}

void RailRow::setBadge(int count)
{
    // The count is kept as given, while anything below 1 shows no badge.
    m_badge = count;
    m_badgeText->setVisible(count >= 1);
    m_badgeText->setText(count >= 1 ? QString::number(count) : QString());
}

double RailRow::surfaceOpacity() const
{
    // Clamping keeps an overshooting spring from pushing the opacity out of 0 to 1. Hover fills
    // only what selection leaves: half selected and fully hovered gives 0.5 + 0.5 * 0.35 = 0.675.
    const double selected = std::clamp(m_select.value(), 0.0, 1.0);
    return selected + (1 - selected) * 0.35 * std::clamp(m_hover.value(), 0.0, 1.0);
}

QSize RailRow::sizeHint() const
{
    return QSize(192, 36);
}

void RailRow::enterEvent(QEnterEvent* event)
{
    if (ViewEnvironment::reduceMotionFor(this))
        m_hover.jumpTo(1);
    else
        m_hover.animateTo(1, Motion::crisp());
    QAbstractButton::enterEvent(event);
}

void RailRow::leaveEvent(QEvent* event)
{
    if (ViewEnvironment::reduceMotionFor(this))
        m_hover.jumpTo(0);
    else
        m_hover.animateTo(0, Motion::crisp());
    QAbstractButton::leaveEvent(event);
}

void RailRow::paintEvent(QPaintEvent*)
{
    const double opacity = surfaceOpacity();
    if (opacity <= 0.001)
        return;
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity);
    SurfacePainter::paint(p, QRectF(rect()), SurfaceSpec::of(SurfaceRole::selected, appStyleOf(this), dark));
}

} // namespace corvantis
