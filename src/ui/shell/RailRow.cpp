#include "ui/shell/RailRow.h"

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
    for (QWidget* w : std::initializer_list<QWidget*>{m_icon, m_title, m_badgeText})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_icon);
    row->addWidget(m_title);
    row->addStretch(1);
    row->addWidget(m_badgeText);
    connect(&m_hover, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
}

void RailRow::setSelected(bool selected)
{
    setChecked(selected);
    m_icon->setLit(selected);
    m_title->setColor(selected ? OV::bone() : OV::chalk());
    update();
}

void RailRow::setBadge(int count)
{
    m_badge = count;
    m_badgeText->setVisible(count >= 1);
    m_badgeText->setText(count >= 1 ? QString::number(count) : QString());
}

double RailRow::surfaceOpacity() const
{
    return isSelected() ? 1.0 : 0.35 * std::clamp(m_hover.value(), 0.0, 1.0);
}

QSize RailRow::sizeHint() const
{
    return QSize(192, 36);
}

void RailRow::enterEvent(QEnterEvent* event)
{
    m_hover.animateTo(1, Motion::crisp());
    QAbstractButton::enterEvent(event);
}

void RailRow::leaveEvent(QEvent* event)
{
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
