#include "ui/task/GlideBox.h"

#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <QLayout>

#include <cmath>

namespace corvantis {

GlideBox::GlideBox(QWidget* content, const MotionCurve& curve, bool open, QWidget* parent)
    : QWidget(parent), m_content(content), m_curve(curve), m_height(0, this), m_open(open)
{
    m_content->setParent(this);
    m_content->installEventFilter(this);
    m_content->show();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&m_height, &Animator::valueChanged, this, [this] {
        updateGeometry();
        place();
    });
    connect(&m_height, &Animator::finished, this, [this] {
        if (!m_open)
            hide();
        emit settled();
    });
    m_height.jumpTo(open ? contentHeight() : 0);
    setVisible(open);
}

int GlideBox::contentHeight() const
{
    const int w = width() > 0 ? width() : m_content->sizeHint().width();
    if (m_content->hasHeightForWidth() && w > 0)
        return m_content->heightForWidth(w);
    return m_content->sizeHint().height();
}

QSize GlideBox::sizeHint() const
{
    return QSize(m_content->sizeHint().width(), int(std::ceil(std::max(0.0, m_height.value()))));
}

QSize GlideBox::minimumSizeHint() const
{
    return QSize(m_content->minimumSizeHint().width(), sizeHint().height());
}

void GlideBox::setOpen(bool open)
{
    if (open == m_open && !m_height.isRunning() && isHidden() != open)
        return;
    m_open = open;
    // The move starts before the box shows, so the size its first showing brings is not taken
    // for a new content height to jump to.
    follow();
    if (open)
        show();
}

void GlideBox::follow()
{
    const double target = m_open ? contentHeight() : 0;
    const QWidget* parent = parentWidget();
    const bool animate = parent && parent->isVisible() && !ViewEnvironment::reduceMotionFor(this);
    if (animate)
        m_height.animateTo(target, m_curve);
    else
        m_height.jumpTo(target);
    if (!m_height.isRunning()) {
        updateGeometry();
        place();
        if (!m_open)
            hide();
        emit settled();
    }
}

void GlideBox::place()
{
    // The content stands at its full height from the top; the box cuts it off.
    m_content->setGeometry(0, 0, width(), std::max(contentHeight(), 0));
}

void GlideBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can change a wrapped content's height: the box takes it at once, as the text
    // beside it reflows at once.
    if (!m_height.isRunning() && m_open && std::abs(m_height.value() - contentHeight()) >= 1) {
        m_height.jumpTo(contentHeight());
        updateGeometry();
    }
    place();
}

bool GlideBox::event(QEvent* event)
{
    // A content without a layout of its own (a scroll area) asks the box instead.
    if (event->type() == QEvent::LayoutRequest && m_open && std::abs(m_height.target() - contentHeight()) >= 1)
        follow();
    return QWidget::event(event);
}

bool GlideBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        // The content asks for another height: the box glides to it.
        if (m_open && std::abs(m_height.target() - contentHeight()) >= 1)
            follow();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace corvantis
