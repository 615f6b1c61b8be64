#include "ui/design/FoldBox.h"

#include "ui/design/PresenceEffect.h"
#include "ui/kit/ViewEnvironment.h"

#include <QEvent>
#include <algorithm>
#include <cmath>

namespace corvantis {

const FoldManner FoldBox::fadingInPlace{.fadeContent = true, .glideContent = false, .hideFolded = false};

FoldBox::FoldBox(QWidget* content, const MotionCurve& curve, bool open, FoldManner manner, QWidget* parent)
    : QWidget(parent), m_curve(curve), m_manner(manner), m_open(open), m_fold(open ? 1 : 0, this), m_height(0, this)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(hasHeightForWidth());
    setSizePolicy(policy);
    connect(&m_fold, &Animator::valueChanged, this, &FoldBox::follow);
    connect(&m_height, &Animator::valueChanged, this, &FoldBox::follow);
    connect(&m_fold, &Animator::finished, this, &FoldBox::rest);
    connect(&m_height, &Animator::finished, this, &FoldBox::rest);
    setContent(content);
    if (m_manner.hideFolded)
        setVisible(open);
}

void FoldBox::setContent(QWidget* content)
{
    if (m_content == content)
        return;
    if (m_content) {
        m_content->removeEventFilter(this);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_fade = nullptr;
    if (m_content) {
        m_content->setParent(this);
        // A content without a layout of its own (a scroll area) asks the box for room; one with
        // a layout asks itself, and the box listens.
        m_content->installEventFilter(this);
        if (m_manner.hideFolded)
            m_content->show();
        m_height.jumpTo(contentHeight());
        follow();
    }
    updateGeometry();
}

bool FoldBox::animates() const
{
    // A box moves only where a person could see it: the screen around it is shown. A view still
    // being built, or put away, changes at once.
    const QWidget* parent = parentWidget();
    return parent && parent->isVisible() && !ViewEnvironment::reduceMotionFor(this);
}

void FoldBox::setOpen(bool open)
{
    // A hiding box that stands otherwise than its state says (hidden or shown from outside) is
    // set right even when asked for what it already is.
    if (open == m_open && !(m_manner.hideFolded && isHidden() == open))
        return;
    m_open = open;
    // It opens to the content's height as it stands now.
    if (open && !m_height.isRunning())
        m_height.jumpTo(contentHeight());
    // The move starts before the box shows, so the size its first showing brings is not taken
    // for a new content height to jump to.
    if (animates())
        m_fold.animateTo(open ? 1 : 0, m_curve);
    else
        m_fold.jumpTo(open ? 1 : 0);
    follow();
    if (!m_fold.isRunning())
        rest();
    if (open && m_manner.hideFolded)
        show();
}

void FoldBox::tick()
{
    m_fold.tick();
    m_height.tick();
}

int FoldBox::contentHeight(int width) const
{
    if (!m_content)
        return 0;
    const int wanted = m_content->hasHeightForWidth() && width > 0 ? m_content->heightForWidth(width)
                                                                   : m_content->sizeHint().height();
    return std::clamp(std::max(0, wanted), m_content->minimumHeight(), m_content->maximumHeight());
}

int FoldBox::contentHeight() const
{
    return contentHeight(width() > 0 ? width() : (m_content ? m_content->sizeHint().width() : 0));
}

double FoldBox::shownHeight() const
{
    const double open = std::max(0.0, m_fold.value());
    return (m_manner.glideContent ? m_height.value() : contentHeight()) * open;
}

int FoldBox::heightForWidth(int width) const
{
    if (m_manner.glideContent)
        return sizeHint().height();
    return int(std::lround(contentHeight(width) * std::max(0.0, m_fold.value())));
}

QSize FoldBox::sizeHint() const
{
    const int w = m_content ? m_content->sizeHint().width() : 0;
    if (m_manner.glideContent)
        return {w, int(std::ceil(std::max(0.0, shownHeight())))};
    return {w, heightForWidth(std::max(1, width() > 0 ? width() : w))};
}

QSize FoldBox::minimumSizeHint() const
{
    // Across, the content is laid out at the box's width: it takes no less than the content does.
    const int w = m_content ? m_content->minimumSizeHint().width() : 0;
    return {std::max(0, w), m_manner.glideContent ? sizeHint().height() : 0};
}

void FoldBox::follow()
{
    if (m_content) {
        // Folded away the content is not there at all: nothing of it can take the focus or a click.
        if (!m_manner.hideFolded)
            m_content->setVisible(m_fold.value() > 0.001 || m_open);
        if (m_manner.fadeContent) {
            const double opacity = std::clamp(m_fold.value(), 0.0, 1.0);
            if (opacity < 1 && m_content->isVisible()) {
                if (!m_fade && !m_content->graphicsEffect()) {
                    m_fade = new PresenceEffect(m_content);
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
    }
    updateGeometry();
    place();
}

void FoldBox::rest()
{
    if (moving())
        return;
    if (!m_open && m_manner.hideFolded)
        hide();
    emit settled(m_open);
}

void FoldBox::contentChanged()
{
    // The content asks for another height: a gliding box glides to it, the other takes it.
    if (m_manner.glideContent && m_open && m_content && std::abs(m_height.target() - contentHeight()) >= 1) {
        if (animates())
            m_height.animateTo(contentHeight(), m_curve);
        else
            m_height.jumpTo(contentHeight());
        if (!m_height.isRunning())
            rest();
    }
    updateGeometry();
    place();
}

void FoldBox::place()
{
    // The content stands at its full height from the top; the box cuts it off.
    if (m_content)
        m_content->setGeometry(0, 0, width(), contentHeight(width()));
}

bool FoldBox::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest)
        contentChanged();
    return QWidget::event(event);
}

bool FoldBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        contentChanged();
    return QWidget::eventFilter(watched, event);
}

void FoldBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width can change a wrapped content's height: the box takes it at once, as the text
    // beside it reflows at once.
    if (m_manner.glideContent && !m_height.isRunning() && m_open && std::abs(m_height.value() - contentHeight()) >= 1) {
        m_height.jumpTo(contentHeight());
        updateGeometry();
    }
    place();
}

} // namespace corvantis
