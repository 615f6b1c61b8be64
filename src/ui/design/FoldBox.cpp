#include "ui/design/FoldBox.h"

#include "ui/design/Motion.h"
#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <algorithm>
#include <cmath>

namespace corvantis {

FoldBox::FoldBox(QWidget* content, bool open, QWidget* parent)
    : QWidget(parent), m_open(open), m_progress(open ? 1 : 0, this)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&m_progress, &Animator::valueChanged, this, &FoldBox::follow);
    connect(&m_progress, &Animator::finished, this, [this] { emit settled(m_open); });
    setContent(content);
}

void FoldBox::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_fade = nullptr;
    if (m_content) {
        m_content->setParent(this);
        follow(m_progress.value());
    }
    updateGeometry();
}

void FoldBox::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible()) {
        m_progress.jumpTo(open ? 1 : 0);
        follow(m_progress.value());
        emit settled(m_open);
        return;
    }
    m_progress.animateTo(open ? 1 : 0, Motion::glide());
}

int FoldBox::contentHeight(int width) const
{
    if (!m_content)
        return 0;
    const int wanted = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    return std::clamp(std::max(0, wanted), m_content->minimumHeight(), m_content->maximumHeight());
}

int FoldBox::heightForWidth(int width) const
{
    const double shown = std::max(0.0, m_progress.value());
    return int(std::lround(contentHeight(width) * shown));
}

QSize FoldBox::sizeHint() const
{
    const int w = m_content ? m_content->sizeHint().width() : 0;
    return {w, heightForWidth(std::max(1, width() > 0 ? width() : w))};
}

void FoldBox::follow(double progress)
{
    if (m_content) {
        // Folded away the content is not there at all: nothing of it can take the focus or a click.
        m_content->setVisible(progress > 0.001 || m_open);
        const double opacity = std::clamp(progress, 0.0, 1.0);
        if (opacity < 1 && m_content->isVisible()) {
            if (!m_fade && !m_content->graphicsEffect()) {
                m_fade = new QGraphicsOpacityEffect(m_content);
                m_content->setGraphicsEffect(m_fade);
            }
            if (m_fade)
                m_fade->setOpacity(opacity);
        } else if (m_fade) {
            // At rest the content draws straight onto the window again.
            m_content->setGraphicsEffect(nullptr);
            m_fade = nullptr;
        }
    }
    updateGeometry();
    place();
}

void FoldBox::place()
{
    if (m_content)
        m_content->setGeometry(0, 0, width(), contentHeight(width()));
}

bool FoldBox::event(QEvent* event)
{
    // The content asked for a new size: the box's own follows it.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
        return true;
    }
    return QWidget::event(event);
}

void FoldBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

} // namespace corvantis
