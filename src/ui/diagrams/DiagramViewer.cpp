/*
 * Shows one diagram in a scrolling canvas that can be swapped for its source text, and copies it
 * as an image. Zoom steps, pinches and control-wheel turns end in applyZoom, which scales the
 * content by m_zoom times m_live and has placeCanvas size the page around it. m_zoom is the
 * committed value, m_live the factor of a gesture under way, 1 at rest. While m_showSource is set,
 * the calls that would change the zoom return early. Fitting to the area runs from the event loop,
 * so that pending layout work can settle the canvas size first.
 */
#include "ui/diagrams/DiagramViewer.h"

#include "ui/controls/Buttons.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/Transition.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/diagrams/BodyText.h"
#include "ui/diagrams/DiagramContent.h"
#include "ui/diagrams/DiagramViewport.h"
#include "ui/diagrams/DiagramGround.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/kit/WaitClock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace corvantis {

const std::vector<qreal>& DiagramViewer::steps()
{
    static const std::vector<qreal> s{0.5, 0.65, 0.8, 1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
    return s;
}

// Scans upwards for the first larger step or downwards for the first smaller one, so a fitted zoom
// between two steps lands on one: 0.72 goes up to 0.8 and down to 0.65. A direction of 0 counts as
// down.
qreal DiagramViewer::stepped(qreal zoom, int direction)
{
    const auto& s = steps();
    if (direction >= 1) {
        // The margin of 0.001 keeps a zoom that equals a step up to rounding from getting that
        // same step back: from 1.0 the answer is 1.25.
        for (qreal v : s)
            if (v > zoom + 0.001)
                return v;
        return s.back();
    }
    for (auto it = s.rbegin(); it != s.rend(); ++it)
        if (*it < zoom - 0.001)
            return *it;
    return s.front();
}

// Adds 48 to both sides before comparing them, and drops below 2 once the longer one passes 4096:
// a natural width of 8144 makes 8192 and so a scale of 1.
qreal DiagramViewer::copyScale(QSizeF natural)
{
    const qreal m = std::max(natural.width() + 48, natural.height() + 48);
    if (m > 0 && std::isfinite(m) && 8192 / m < 2)
        return 8192 / m;
    return 2;
}

// Both panes are built at once and the source pane is merely hidden. applyZoom comes last because
// it uses the label, the content, the page and the canvas, which must all exist by then.
DiagramViewer::DiagramViewer(const Diagram& diagram, const QString& source, QWidget* parent)
    : QWidget(parent), m_diagram(diagram), m_source(source), m_natural(DiagramContent::naturalSize(diagram)),
      m_zoomStrength(1, this)
{
    connect(&m_zoomStrength, &Animator::valueChanged, this, &DiagramViewer::zoomStrengthMoved);
    // A glide to the dimmed opacity finishes here too, and then the effect has to stay. At full
    // strength it is taken off, which also deletes it.
    connect(&m_zoomStrength, &Animator::finished, this, [this] {
        if (m_zoomStrength.value() >= 1)
            m_zoomControls->setGraphicsEffect(nullptr);
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(24, 12, 24, 12);
    bar->setSpacing(8);
    auto* title = new QVBoxLayout();
    title->setSpacing(2);
    title->addWidget(new FittedMatrixReadout(QStringLiteral("DIAGRAM"), {{2.2, 1.3, 3.2}, {1.6, 1.0, 2.4}},
                                             DotInk::solid(OV::bone()), std::nullopt, false, 0.45, this));
    title->addWidget(new StencilLabel(caption(), 8, QFont::Medium, OV::whisper(), this));
    bar->addLayout(title);
    bar->addStretch(1);

    m_sourceButton = new TechButton(QStringLiteral("Source"), TechButton::Tone::secondary, true, false, this);
    connect(m_sourceButton, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tick();
        toggleSource();
    });
    bar->addWidget(m_sourceButton);
    m_copyButton = new TechButton(QStringLiteral("Copy image"), TechButton::Tone::secondary, true, false, this);
    m_copiedButton = new TechButton(QStringLiteral("Copied"), TechButton::Tone::accent, true, false, this);
    m_copiedButton->hide();
    for (TechButton* b : {m_copyButton, m_copiedButton}) {
        connect(b, &QAbstractButton::clicked, this, &DiagramViewer::copyImage);
        bar->addWidget(b);
    }

    m_zoomControls = new QWidget(this);
    auto* zoomRow = new QHBoxLayout(m_zoomControls);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    zoomRow->setSpacing(4);
    auto* out = new TechButton(QStringLiteral("\u2212"), TechButton::Tone::secondary, true, true, m_zoomControls);
    out->setAccessibleName(QStringLiteral("Zoom out"));
    connect(out, &QAbstractButton::clicked, this, [this] { step(-1); });
    m_zoomLabel = new StencilLabel(zoomText(), 8, QFont::Medium, OV::smoke(), m_zoomControls);
    m_zoomLabel->setFixedWidth(40);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    auto* in = new TechButton(QStringLiteral("+"), TechButton::Tone::secondary, true, true, m_zoomControls);
    in->setAccessibleName(QStringLiteral("Zoom in"));
    connect(in, &QAbstractButton::clicked, this, [this] { step(1); });
    auto* fitButton = new TechButton(QStringLiteral("Fit"), TechButton::Tone::secondary, true, true, m_zoomControls);
    connect(fitButton, &QAbstractButton::clicked, this, &DiagramViewer::fit);
    zoomRow->addWidget(out);
    zoomRow->addWidget(m_zoomLabel);
    zoomRow->addWidget(in);
    zoomRow->addWidget(fitButton);
    bar->addWidget(m_zoomControls);

    auto* done = new TechButton(QStringLiteral("Done"), TechButton::Tone::primary, true, false, this);
    connect(done, &QAbstractButton::clicked, this, &DiagramViewer::doneRequested);
    bar->addWidget(done);
    column->addLayout(bar);

    // Shortcuts: control stands in for the command key; they belong to the zoom controls and
    // go quiet with them while the source shows.
    const auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, action);
        m_zoomShortcuts.push_back(s);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { step(-1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { step(1); });
    // On many keyboards plus is the shifted equals key, so the unshifted press zooms in as well.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { step(1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { fit(); });
    // Escape is kept out of m_zoomShortcuts, so it still works while toggleSource has the others
    // switched off.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &DiagramViewer::doneRequested);

    m_canvas = new QScrollArea(this);
    m_canvas->setFrameShape(QFrame::NoFrame);
    // placeCanvas sets the page's size itself; a resizable widget would be sized by the scroll
    // area instead.
    m_canvas->setWidgetResizable(false);
    m_canvas->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_canvas->viewport()->setAutoFillBackground(false);
    // The page the canvas scrolls: at least as large as the visible area, the diagram centred
    // in it with 24 points to spare on every side.
    m_page = new QWidget(m_canvas);
    m_content = new DiagramContent(diagram, std::nullopt, std::nullopt, false, m_page);
    m_content->drawing()->setGround(std::nullopt, SurfaceRole::page);
    m_canvas->setWidget(m_page);
    // The scroll area fills what it holds with the window colour; the viewer's page ground
    // shows through instead.
    m_page->setAutoFillBackground(false);
    // The filter goes in after m_page and m_content are made, since a resize of the viewport runs
    // placeCanvas, which uses both.
    m_canvas->viewport()->installEventFilter(this);
    m_canvas->viewport()->grabGesture(Qt::PinchGesture);
    column->addWidget(m_canvas, 1);

    m_sourcePane = new QWidget(this);
    auto* paneMargin = new QVBoxLayout(m_sourcePane);
    paneMargin->setContentsMargins(24, 24, 24, 24);
    auto* well = new QWidget(m_sourcePane);
    Surface::apply(well, SurfaceRole::well, 14.0);
    auto* wellInset = new QVBoxLayout(well);
    wellInset->setContentsMargins(12, 12, 12, 12);
    m_sourceText = new BodyText(source, Typeface::monospaced(11), OV::smoke(), 0, BodyText::Sizing::scrolls,
                                std::nullopt, well);
    wellInset->addWidget(m_sourceText);
    paneMargin->addWidget(well);
    m_sourcePane->hide();
    column->addWidget(m_sourcePane, 1);

    setMinimumSize(720, 480);
    applyZoom();
}

QString DiagramViewer::caption() const
{
    QString kind = QStringLiteral("sequence");
    if (const auto* chart = std::get_if<FlowChart>(&m_diagram))
        kind = chart->subgraphs.isEmpty() ? QStringLiteral("flowchart") : QStringLiteral("flowchart \u00B7 grouped");
    return kind + QStringLiteral(" \u00B7 ") + DiagramContent::census(m_diagram);
}

// Leaves m_live out, so the figure stands still during a pinch and changes when endPinch commits.
// A fitted 0.6613 reads 66%.
QString DiagramViewer::zoomText() const
{
    return QString::number(std::lround(m_zoom * 100)) + u'%';
}

void DiagramViewer::step(int direction)
{
    if (m_showSource)
        return;
    Haptics::shared().tick();
    m_zoom = stepped(m_zoom, direction);
    applyZoom();
}

void DiagramViewer::fit()
{
    if (m_showSource || !(m_natural.width() > 0 && m_natural.height() > 0))
        return;
    m_zoom = 1.0;
    applyZoom();
}

void DiagramViewer::toggleSource()
{
    m_showSource = !m_showSource;
    m_sourceButton->setTitle(m_showSource ? QStringLiteral("Diagram") : QStringLiteral("Source"));
    m_zoomControls->setEnabled(!m_showSource);
    dimZoomControls(m_showSource);
    for (QShortcut* s : m_zoomShortcuts)
        s->setEnabled(!m_showSource);
    // The panes cross-fade on the glide spring: the one going leaves a picture of itself fading
    // over the one coming in.
    QWidget* going = m_showSource ? static_cast<QWidget*>(m_canvas) : m_sourcePane;
    QWidget* coming = m_showSource ? m_sourcePane : static_cast<QWidget*>(m_canvas);
    Transition::swap(going, coming, Motion::glide());
    // The canvas comes back as if new: it fits the diagram again, the earlier zoom is gone.
    if (!m_showSource) {
        // If the source is showing again when the timer fires, fitToArea returns early and
        // m_fitted stays false.
        m_fitted = false;
        QTimer::singleShot(0, this, &DiagramViewer::fitToArea);
    }
    update();
}

// Reaches the target at once with reduced motion or while hidden, otherwise by a glide whose
// values arrive through zoomStrengthMoved. A toggle in mid-glide keeps the effect and gives the
// animator a new target.
void DiagramViewer::dimZoomControls(bool dim)
{
    // Dimmed while they do nothing, gliding there and back; the effect is only there while the
    // controls are not at full strength.
    const double target = dim ? dimmedZoomControls : 1.0;
    // A new effect starts at the strength the animator has now, so putting it on causes no jump.
    if (!m_zoomControls->graphicsEffect()) {
        auto* effect = new QGraphicsOpacityEffect(m_zoomControls);
        effect->setOpacity(m_zoomStrength.value());
        m_zoomControls->setGraphicsEffect(effect);
    }
    if (ViewEnvironment::reduceMotionFor(this) || !isVisible()) {
        // The opacity is set and the effect removed right here, so this branch does not depend on
        // the animator's signals.
        m_zoomStrength.jumpTo(target);
        zoomStrengthMoved(target);
        if (target >= 1)
            m_zoomControls->setGraphicsEffect(nullptr);
        return;
    }
    m_zoomStrength.animateTo(target, Motion::glide());
}

// A value that arrives when no effect is installed is dropped. The clamp holds a spring that runs
// past 1 to full opacity.
void DiagramViewer::zoomStrengthMoved(double strength)
{
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_zoomControls->graphicsEffect()))
        effect->setOpacity(std::clamp(strength, 0.0, 1.0));
}

double DiagramViewer::zoomControlsOpacity() const
{
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_zoomControls->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Renders the diagram afresh at copyScale, on the page's ground and in the present style, so
// neither the zoom nor the scroll position affects the image.
void DiagramViewer::copyImage()
{
    Haptics::shared().confirm();
    const bool dark = ViewEnvironment::isDarkFor(this);
    const QImage image =
        DiagramContent::renderImage(m_diagram, pageGround(), dark, appStyleOf(this), copyScale(m_natural));
    // Checked before the clipboard is touched: without an image its earlier contents stay, and the
    // button does not turn to "Copied".
    if (image.isNull())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(image);
    setCopied(true);
    // Every copy schedules its own reset; a second copy does not put off the first one's.
    WaitClock::after(copiedFor, this, [this] { setCopied(false); });
}

void DiagramViewer::setCopied(bool copied)
{
    m_copied = copied;
    m_copyButton->setVisible(!copied);
    m_copiedButton->setVisible(copied);
}

// Replaces m_live instead of multiplying it, so callers pass the total since the last commit. The
// test turns away NaN as well as zero and negative factors. The zoom limits are not applied until
// endPinch.
void DiagramViewer::pinch(qreal magnification)
{
    if (m_showSource || !(magnification > 0))
        return;
    m_live = magnification;
    applyZoom();
}

void DiagramViewer::endPinch()
{
    if (m_showSource)
        return;
    // The product is taken before m_live returns to 1, so the picture keeps its scale on release
    // unless a limit cuts in: 4.0 times 2 is 8, committed as 6.
    m_zoom = std::clamp(m_zoom * m_live, minimumZoom, maximumZoom);
    m_live = 1;
    applyZoom();
}

void DiagramViewer::fitToArea()
{
    if (m_showSource || !(m_natural.width() > 0 && m_natural.height() > 0))
        return;
    // This is the area as if no scroll bars showed, so bars left from an earlier zoom do not
    // shrink the fit.
    const QSize area = m_canvas->maximumViewportSize();
    const qreal w = std::max<qreal>(area.width() - 48, 1);
    const qreal h = std::max<qreal>(area.height() - 48, 1);
    // The tighter side wins, and 1.0 prevents enlarging. A 1500 by 600 diagram in an area of 1040
    // by 600 gives 992 / 1500 = 0.66 and 552 / 600 = 0.92, so the zoom is 0.66.
    m_zoom = std::min({1.0, w / m_natural.width(), h / m_natural.height()});
    m_fitted = true;
    applyZoom();
}

// Has to follow each change to m_zoom or m_live, or the label, the picture and the page fall out
// of step.
void DiagramViewer::applyZoom()
{
    m_zoomLabel->setText(zoomText());
    m_content->setZoom(m_zoom * m_live);
    placeCanvas();
}

void DiagramViewer::placeCanvas()
{
    const qreal scale = m_zoom * m_live;
    const QSize picture(int(std::ceil(m_natural.width() * scale)), int(std::ceil(m_natural.height() * scale)));
    const QSize area = m_canvas->maximumViewportSize();
    // At 200 % a 500 by 300 diagram is 1000 by 600; in an area of 1040 by 560 the page becomes
    // 1048 by 648 and the picture sits at 24, 24. With a small picture the page keeps the area's
    // size.
    const QSize page(std::max(area.width(), picture.width() + 48), std::max(area.height(), picture.height() + 48));
    m_page->resize(page);
    m_content->setGeometry(QRect(QPoint((page.width() - picture.width()) / 2, (page.height() - picture.height()) / 2),
                                 picture));
}

QColor DiagramViewer::pageGround() const
{
    return DiagramGround::of(SurfaceRole::page, appStyleOf(this), ViewEnvironment::isDarkFor(this));
}

bool DiagramViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_canvas->viewport()) {
        switch (event->type()) {
        // A resize leaves the zoom alone and only sizes the page and centres the picture again.
        case QEvent::Resize: placeCanvas(); break;
        case QEvent::NativeGesture: {
            // A touchpad pinch: the value of each update is the change since the last one.
            auto* gesture = static_cast<QNativeGestureEvent*>(event);
            if (gesture->gestureType() == Qt::ZoomNativeGesture) {
                // pinch wants the total, so each change is multiplied onto m_live: two updates of
                // 0.1 give 1.1 and then 1.21.
                pinch(m_live * (1 + gesture->value()));
                return true;
            }
            if (gesture->gestureType() == Qt::EndNativeGesture && m_live != 1) {
                endPinch();
                return true;
            }
            break;
        }
        case QEvent::Wheel: {
            // Control and the wheel zoom about as a pinch does, committed at each notch.
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                // A usual notch is 120 units, and 1.0015 to the power of 120 is about 1.2, so a
                // notch up enlarges by roughly a fifth. Returning true keeps the canvas from
                // scrolling as well.
                pinch(std::pow(1.0015, wheel->angleDelta().y()));
                endPinch();
                return true;
            }
            break;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DiagramViewer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), pageGround());
}

void DiagramViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once fitted, a viewer that is hidden and shown again keeps the zoom it had.
    if (!m_fitted)
        QTimer::singleShot(0, this, &DiagramViewer::fitToArea);
}

} // namespace corvantis
