/*
 * Wraps a DiagramContent drawing in a clickable card with a fading tag laid over it. Sizing is
 * handed straight to the drawing, while the card itself handles the pointer: hover drives one
 * animator, whose value the tag reads when it paints, and a left click runs the open callback.
 * Whether that callback is set decides if the card reacts at all.
 */
#include "ui/diagrams/DiagramCard.h"

#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/StencilText.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/SurfacePainter.h"
#include "ui/diagrams/DiagramContent.h"
#include "ui/kit/ViewEnvironment.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace corvantis {

namespace {

// The "Open" tag: a small caption on the control surface in the card's top-trailing corner. It
// is only a picture; the whole card takes the click.
class OpenTag : public QWidget {
public:
    OpenTag(const Animator& opacity, QWidget* parent) : QWidget(parent), m_opacity(opacity)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Room around the tag for the control surface's shadows in every style.
        for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft})
            for (bool dark : {false, true})
                m_margin = std::max(m_margin, SurfacePainter::spill(SurfaceSpec::of(SurfaceRole::control, style, dark)));
        // The widest spill over the styles and both appearances is taken once, so the tag keeps
        // its size and place when either changes.
        m_margin = std::ceil(m_margin);
        const qreal text = QFontMetricsF(StencilText::font(8, QFont::Medium)).horizontalAdvance(QStringLiteral("Open"));
        // The tag is the text plus 8 points on each side, 22 high, with the margin around it. A
        // text of 20.4 and a margin of 6 give 48.4, rounded up to 49 wide, and 34 high.
        resize(int(std::ceil(text + 16 + 2 * m_margin)), int(22 + 2 * m_margin));
    }
    // Where the tag itself sits in the widget.
    qreal margin() const { return m_margin; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The tag widget is never hidden; at zero opacity it just draws nothing.
        if (m_opacity.value() <= 0)
            return;
        const bool dark = ViewEnvironment::isDarkFor(this);
        QPainter p(this);
        p.setOpacity(std::clamp(m_opacity.value(), 0.0, 1.0));
        SurfaceSpec look = SurfaceSpec::of(SurfaceRole::control, appStyleOf(this), dark);
        look.radius = 6;
        const QRectF tag = QRectF(rect()).adjusted(m_margin, m_margin, -m_margin, -m_margin);
        SurfacePainter::paint(p, tag, look);
        StencilText::draw(p, tag, QStringLiteral("Open"), 8, QFont::Medium, OV::chalk().resolve(dark), Qt::AlignCenter);
    }

private:
    const Animator& m_opacity;
    qreal m_margin = 0;
};

} // namespace

DiagramCard::DiagramCard(const Diagram& diagram, bool collapsed, std::function<void()> onOpen, QWidget* parent)
    : QWidget(parent), m_onOpen(std::move(onOpen)), m_tag(0, this)
{
    m_content = new DiagramContent(diagram, collapsed ? std::optional<qreal>(collapsedCap) : std::nullopt,
                                   std::nullopt, true, this);
    m_tagView = new OpenTag(m_tag, this);
    m_tagView->raise();
    // The tag holds only a reference to the animator, so without this repaint on each change the
    // fade would not show.
    connect(&m_tag, &Animator::valueChanged, m_tagView, qOverload<>(&QWidget::update));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (canOpen())
        setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Diagram, ") + DiagramContent::census(diagram));
}

QSize DiagramCard::sizeHint() const
{
    return m_content->sizeHint();
}

QSize DiagramCard::minimumSizeHint() const
{
    return {0, heightForWidth(0)};
}

int DiagramCard::heightForWidth(int width) const
{
    return m_content->heightForWidth(width);
}

void DiagramCard::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void DiagramCard::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void DiagramCard::setHovering(bool hovering)
{
    // A card that cannot open never reacts to the pointer.
    if (!canOpen() || hovering == m_hovering)
        return;
    m_hovering = hovering;
    // A jump sets the end value at once under reduced motion; otherwise the fade glides to the
    // same value.
    if (ViewEnvironment::reduceMotionFor(this))
        m_tag.jumpTo(hovering ? 1 : 0);
    else
        m_tag.animateTo(hovering ? 1 : 0, Motion::glide());
}

void DiagramCard::mousePressEvent(QMouseEvent* event)
{
    // Taking the press is what brings the release here; a card that cannot open lets it pass.
    if (canOpen() && event->button() == Qt::LeftButton)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void DiagramCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the card and released outside does not count as a click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()) || !canOpen()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    Haptics::shared().tap();
    // The callback comes last and nothing here touches the card after it, which matters if opening
    // the diagram replaces the view that holds the card.
    m_onOpen();
}

void DiagramCard::resizeEvent(QResizeEvent*)
{
    m_content->setGeometry(rect());
    // The cast holds because the constructor puts nothing but an OpenTag in m_tagView.
    const int margin = int(static_cast<OpenTag*>(m_tagView)->margin());
    // The margin is taken back out so that the visible tag, not its shadow room, sits 4 points
    // from the top and right edges. With a card 300 wide, a tag widget 49 wide and a margin of 6,
    // x is 253, and the visible tag ends at 253 + 49 - 6 = 296.
    m_tagView->move(width() - 4 - m_tagView->width() + margin, 4 - margin);
}

} // namespace corvantis
