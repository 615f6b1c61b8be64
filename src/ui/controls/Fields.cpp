/*
 * Builds the small form parts that sheets share: a text field, a menu button, the sheet frame and
 * a status tag. Backgrounds come from Surface, while the code here adds what sits on top, such as
 * the focus ring, the ellipsis and the close cross. The field and the menu button each keep an
 * Animator whose changes trigger repaints, so focus and hover events just set a target. Colours
 * are resolved at paint time, or again before painting, to keep up with light and dark.
 */
#include "ui/controls/Fields.h"

#include "ui/controls/Indicators.h"
#include "ui/design/Color.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

namespace corvantis {

TechField::TechField(const QString& placeholder, double size, bool mono, QWidget* parent)
    : QLineEdit(parent), m_ring(0, this)
{
    setPlaceholderText(placeholder);
    setFrame(false);
    setFont(mono ? Typeface::monospaced(size) : Typeface::system(size));
    setTextMargins(10, 0, 10, 0);
    setFixedHeight(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    Surface::apply(this, SurfaceRole::well, 10.0);
    // Return is passed on as a bare signal; a listener reads the text from the field.
    connect(this, &QLineEdit::returnPressed, this, &TechField::submitted);
    // Each step of the ring's animation asks for a repaint, as paintEvent reads the value afresh.
    connect(&m_ring, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    repaletted();
}

void TechField::repaletted()
{
    paletteForWell(this);
}

void paletteForWell(QWidget* field)
{
    const bool dark = ViewEnvironment::isDarkFor(field);
    QPalette pal = field->palette();
    // A transparent base keeps the line edit from painting its own fill over the well.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, OV::bone().resolve(dark));
    // The placeholder is often a field's only label ("Add a task"); the placeholder token
    // reads at under 2:1 on the field's well, whisper stays readable and still below the text.
    pal.setColor(QPalette::PlaceholderText, OV::whisper().resolve(dark));
    pal.setColor(QPalette::Highlight, OV::afterburner().resolve(dark));
    pal.setColor(QPalette::HighlightedText, OV::knockout().resolve(dark));
    // Setting a palette raises a change event and a repaint. As paintEvent comes through here,
    // setting it unconditionally would make every paint ask for another.
    if (pal != field->palette())
        field->setPalette(pal);
}

void TechField::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // The appearance is looked up for the widget, and a new parent can change the answer.
    if (event->type() == QEvent::ParentChange)
        repaletted();
}

void TechField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    // The target is the ring's opacity, so a focused field settles at a quarter strength.
    m_ring.animateTo(0.25, Motion::crisp());
}

void TechField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_ring.animateTo(0, Motion::crisp());
}

void TechField::paintEvent(QPaintEvent* event)
{
    // Colours follow the appearance, which may have changed since the last paint.
    repaletted();
    QLineEdit::paintEvent(event);
    // setAlphaF accepts 0 to 1, so the animated value is held to that range.
    const double ring = std::clamp(m_ring.value(), 0.0, 1.0);
    if (ring <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = OV::bone().resolve(ViewEnvironment::isDarkFor(this));
    c.setAlphaF(float(ring));
    p.setPen(QPen(c, 1.5));
    // The inset is half the 1.5 pen, which keeps the stroke inside the widget; the radius shrinks
    // by the same amount, from the well's 10 to 9.25, so the curves stay parallel.
    p.drawPath(SurfacePainter::outline(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 9.25));
}

// The menu starts empty and belongs to the button; callers fill it through menu(). It opens with
// its top left at the button's lower left corner.
MoreMenu::MoreMenu(const QString& label, bool bordered, QWidget* parent)
    : PressableButton(parent), m_menu(new QMenu(this)), m_bordered(bordered)
{
    setFixedSize(30, 30);
    setAccessibleName(label);
    if (bordered)
        Surface::apply(this, SurfaceRole::control);
    connect(&m_hover, &Animator::valueChanged, this, [this] { followHover(); });
    connect(this, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
}

void MoreMenu::enterEvent(QEnterEvent* event)
{
    PressableButton::enterEvent(event);
    setHovering(true);
}

void MoreMenu::leaveEvent(QEvent* event)
{
    PressableButton::leaveEvent(event);
    setHovering(false);
}

// The flag is set before the animator moves, because followHover reads it on each value change.
// The call at the end puts the surface up at once on entry, while the look is still 0, rather than
// waiting for the first step.
void MoreMenu::setHovering(bool hovering)
{
    m_hovering = hovering;
    if (ViewEnvironment::reduceMotionFor(this))
        m_hover.jumpTo(hovering ? 1 : 0);
    else
        m_hover.animateTo(hovering ? 1 : 0, Motion::crisp());
    followHover();
}

void MoreMenu::followHover()
{
    // Borderless, the hover surface is there while the pointer is or while it fades out after.
    if (!m_bordered) {
        const double look = std::clamp(m_hover.value(), 0.0, 1.0);
        // After the pointer leaves at a look of 0.4, the surface stays and fades with the value,
        // and is removed once that drops to 0.001 or less.
        if (m_hovering || look > 0.001) {
            // Applied once per hover; later steps change just the opacity.
            if (!Surface::roleOf(this))
                Surface::apply(this, SurfaceRole::selected);
            Surface::setOpacity(this, look);
        } else {
            Surface::remove(this);
        }
    }
    update();
}

void MoreMenu::paintFace(QPainter& p, bool dark)
{
    // The ellipsis brightens from smoke to bone with the hover look.
    const QColor ink = mixColors(OV::smoke().resolve(dark), OV::bone().resolve(dark), m_hover.value());
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const QPointF c = QRectF(rect()).center();
    // In the 30-wide button the dots are centred at 10.5, 15 and 19.5.
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(c.x() + i * 4.5, c.y()), 1.4, 1.4);
}

namespace {
// The widget is the glyph's size rounded up plus 12, which leaves the 6 on each side that
// paintFace starts from. The three dot metrics appear in both places and must stay equal, or the
// cross sits off centre.
class CloseCross : public PressableButton {
public:
    explicit CloseCross(QWidget* parent) : PressableButton(parent)
    {
        setAccessibleName(QStringLiteral("Close"));
        const QSizeF s = DotMatrix::size(QStringLiteral("\u00D7"), {2.2, 1.3, 3.2});
        setFixedSize(int(std::ceil(s.width())) + 12, int(std::ceil(s.height())) + 12);
    }

protected:
    void paintFace(QPainter& p, bool dark) override
    {
        DotMatrix::paint(p, QPointF(6, 6), QStringLiteral("\u00D7"), {2.2, 1.3, 3.2},
                         DotInk::solid(OV::smoke()), std::nullopt, false, dark, 1);
    }
};
} // namespace

SheetScaffold::SheetScaffold(const QString& title, QWidget* content, QWidget* parent, Fit fit)
    : QWidget(parent)
{
    applySheetPaper(this);
    Surface::apply(this, SurfaceRole::page);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(0, 20, 0, 0);
    bar->addWidget(new StencilLabel(title, 15, QFont::DemiBold, OV::bone(), this));
    bar->addStretch(1);
    m_close = new CloseCross(this);
    bar->addWidget(m_close);
    column->addLayout(bar);
    // Filling content takes the stretch itself; otherwise a trailing stretch absorbs the spare
    // height. Null content also takes the second branch, leaving the title bar at the top. Adding
    // the content to the layout makes the sheet its parent, and so its owner.
    if (content && fit == Fit::fill) {
        column->addWidget(content, 1);
    } else {
        if (content)
            column->addWidget(content);
        column->addStretch(1);
    }
    // The cross just reports the wish to close; hiding or deleting the sheet is up to the
    // listener.
    connect(m_close, &QAbstractButton::clicked, this, &SheetScaffold::closeRequested);
}

// Text, light and ink are set at construction, with no setters here, so a changed status needs a
// new tag. The height of 30 matches TechField and MoreMenu, which lets them share a row.
StatusTag::StatusTag(const QString& text, bool lit, const DotInk& ink, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* pip = new GlyphPip(lit, ink, 5, this);
    pip->setFixedSize(9, 9);
    row->addWidget(pip);
    row->addWidget(new StencilLabel(text, 9, QFont::Medium, OV::smoke(), this));
    setFixedHeight(30);
}

} // namespace corvantis
