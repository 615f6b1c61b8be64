#include "ui/controls/StepDial.h"

#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <limits>

namespace corvantis {

namespace {
constexpr int kReadoutRoom = 104;
} // namespace

DialButton::DialButton(bool plus, QWidget* parent) : PressableButton(parent), m_plus(plus)
{
    setFixedSize(40, 36);
    setAccessibleName(plus ? QStringLiteral("+") : QStringLiteral("-"));
    Surface::apply(this, SurfaceRole::control);
}

void DialButton::paintFace(QPainter& p, bool dark)
{
    const QColor ink = (isEnabled() ? OV::chalk() : OV::ash()).resolve(dark);
    const QPointF c = QRectF(rect()).center();
    QPainterPath glyph;
    glyph.addRoundedRect(QRectF(c.x() - 6, c.y() - 1, 12, 2), 1, 1);
    if (m_plus)
        glyph.addRoundedRect(QRectF(c.x() - 1, c.y() - 6, 2, 12), 1, 1);
    glyph.setFillRule(Qt::WindingFill);
    p.fillPath(glyph.simplified(), ink);
}

DotScale StepDial::largeScale() const
{
    // Dots of two points or less are one pixel of ink in a paler ring: beside a title's they
    // look faint. A prominent readout takes the titles' dots, whole pixels at their middle.
    return m_prominent ? DotScale{3.2, 1.8, 4.4} : DotScale{2.2, 1.3, 3.2};
}

DotScale StepDial::smallScale() const
{
    return m_prominent ? DotScale{2.2, 1.3, 3.2} : DotScale{1.6, 1.0, 2.4};
}

void StepDial::setProminent(bool prominent)
{
    m_prominent = prominent;
    // Centred between the minus and the plus, as a value the two buttons move.
    m_readout->setMinimumWidth(prominent ? 0 : kReadoutRoom);
    refresh();
}

StepDial::StepDial(const QString& label, int value, int lower, int upper, int step,
                   std::function<QString(int)> format, QWidget* parent)
    : QWidget(parent), m_value(value), m_lower(lower), m_upper(upper), m_step(step),
      m_format(std::move(format))
{
    setAccessibleName(label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new StencilLabel(label, 9.5, QFont::Medium, OV::smoke(), this));
    row->addStretch(1);
    row->addSpacing(12 - 8);
    m_minus = new DialButton(false, this);
    m_readout = new DotMatrixText(QString(), largeScale(), DotInk::solid(OV::bone()), std::nullopt, false, 1, this);
    m_readout->setMinimumWidth(kReadoutRoom);
    m_readout->setObjectName(QStringLiteral("dialReadout"));
    m_plus = new DialButton(true, this);
    auto* readoutBox = new QWidget(this);
    auto* readoutLayout = new QHBoxLayout(readoutBox);
    readoutLayout->setContentsMargins(0, 0, 0, 0);
    readoutLayout->addWidget(m_readout, 0, Qt::AlignCenter);
    readoutBox->setMinimumWidth(kReadoutRoom);
    row->addWidget(m_minus);
    row->addWidget(readoutBox);
    row->addWidget(m_plus);
    connect(m_minus, &QAbstractButton::clicked, this, [this] { change(-m_step); });
    connect(m_plus, &QAbstractButton::clicked, this, [this] { change(m_step); });
    refresh();
}

void StepDial::setValue(int value)
{
    m_value = value;
    refresh();
}

void StepDial::change(int amount)
{
    int next = 0;
    if (__builtin_add_overflow(m_value, amount, &next))
        next = amount > 0 ? m_upper : m_lower;
    next = std::max(next, m_lower);
    next = std::min(next, m_upper);
    if (next == m_value)
        return;
    Haptics::shared().tick();
    m_value = next;
    refresh();
    emit committed(next);
}

void StepDial::refresh()
{
    m_minus->setEnabled(m_lower < m_value);
    m_plus->setEnabled(m_value < m_upper);
    const QString text = m_format(m_value).toUpper();
    m_readout->setText(text);
    // The larger lettering when it fits the readout's room, else the smaller.
    const double room = std::max(kReadoutRoom, m_readout->parentWidget()->width());
    m_readout->setScale(DotMatrix::size(text, largeScale()).width() <= room ? largeScale() : smallScale());
}

void StepDial::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    refresh();
}

} // namespace corvantis
