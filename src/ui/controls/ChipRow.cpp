/*
 * Builds a row of chips from a list of value and text options and keeps at most one value
 * selected. A click runs activate, which updates the stored selection, has refresh pass it on to
 * the chips and then emits selectionWritten; setSelection takes the same path without the signal.
 * The row's m_selection is the source of truth, and each chip only holds its own copy of whether
 * it is chosen. Chips and options share one order, so an index fits both lists.
 */
#include "ui/controls/ChipRow.h"

#include "ui/controls/ChipFace.h"

#include "ui/controls/FlowLayout.h"
#include "ui/design/Casing.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"

#include <QAccessible>
#include <QBoxLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {
// How far the chip surface's drop shadows reach beyond a chip in the widest-casting style.
int chipShadowReach()
{
    // Takes the largest spill over the listed styles in both appearances, so the room reserved at
    // construction still suffices after a switch between them. Rounded up: 6.2 reserves 7.
    double reach = 0;
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true})
            reach = std::max(reach,
                             SurfacePainter::spill(SurfaceSpec::of(SurfaceRole::chip, style, dark)));
    }
    return int(std::ceil(reach));
}
} // namespace

// m_selected starts as the opposite of what is asked, so that the setSelected call below sees a
// change and sets up the surface. Started equal, an unselected chip would return early and never
// get one.
ChoiceChip::ChoiceChip(const QString& text, bool selected, std::optional<Color> dot, bool verbatim,
                       QWidget* parent)
    : PressableButton(parent), m_text(text), m_selected(!selected), m_dot(std::move(dot)),
      m_verbatim(verbatim), m_look(selected ? 1 : 0, this)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&m_look, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    setSelected(selected);
}

void ChoiceChip::setSelected(bool selected, bool animated)
{
    // Runs before the early return, so a repeated call with the same state can still finish a fade
    // by jumping to its end.
    if (animated)
        m_look.animateTo(selected ? 1 : 0, Motion::snap());
    else
        m_look.jumpTo(selected ? 1 : 0);
    if (selected == m_selected)
        return;
    m_selected = selected;
    QAccessible::State changed;
    // Names the flag that changed, not its new value. Listeners read the value back through
    // isSelected(), so m_selected has to be written before the event goes out.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    // Selected chips draw their own bone fill; the others stand on the style's chip surface.
    if (selected)
        Surface::remove(this);
    else
        Surface::apply(this, SurfaceRole::chip, 8.0);
    update();
}

void ChoiceChip::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

QString ChoiceChip::shownText() const
{
    return m_verbatim ? m_text : Casing::sentence(m_text);
}

QSize ChoiceChip::sizeHint() const
{
    // Ten points of padding on each side, plus 13 for a dot and its gap. Text 40.3 wide with a dot
    // gives 73.3, so 74.
    double w = 20 + QFontMetricsF(ChipFace::font()).horizontalAdvance(shownText());
    if (m_dot)
        w += 7 + 6;
    return {int(std::ceil(w)), 24};
}

void ChoiceChip::paintFace(QPainter& p, bool dark)
{
    // The value serves as an opacity and a mixing share, so an overshoot of the animation must not
    // get through.
    const double look = std::clamp(m_look.value(), 0.0, 1.0);
    ChipFace::paint(p, QRectF(rect()), look, dark);
    double x = 10;
    if (m_dot) {
        // ChipFace::paint leaves the text ink in the pen. The dot is drawn without an outline, so
        // the ink is put aside and restored for the text.
        const QPen ink = p.pen();
        p.setPen(Qt::NoPen);
        p.setBrush(m_dot->resolve(dark));
        p.drawEllipse(QRectF(x, height() / 2.0 - 3.5, 7, 7));
        p.setPen(ink);
        // Matches the 13 points sizeHint adds: the dot covers 10 to 17 and the text starts at 23.
        x += 13;
    }
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft,
               shownText());
}

ChipRow::ChipRow(Config config, std::optional<QVariant> selection, QWidget* parent)
    : QWidget(parent), m_config(std::move(config)), m_selection(std::move(selection))
{
    // The casts give both branches one type; the conditional operator cannot find the common base
    // of two different layout pointers by itself.
    QBoxLayout* outer = m_config.inlineLabel
                            ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                            : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(8);
    outer->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    if (!m_config.label.isEmpty()) {
        auto* caption = new StencilLabel(m_config.label, 9.5, QFont::Medium, OV::smoke(), this);
        if (m_config.inlineLabel) {
            caption->setFixedHeight(24);
            caption->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        }
        outer->addWidget(caption, 0, Qt::AlignTop);
    }
    if (m_config.options.isEmpty()) {
        outer->addWidget(
            new StencilLabel(m_config.emptyText, 9.5, QFont::Medium, OV::whisper(), this), 0,
            Qt::AlignTop);
        // Without options m_chips stays empty, so later refresh calls have nothing to loop over.
        return;
    }
    QWidget* holder = new QWidget(this);
    QLayout* chipLayout = nullptr;
    if (m_config.wraps) {
        chipLayout = new FlowLayout(6, std::nullopt, holder);
        outer->addWidget(holder, 1);
    } else {
        // A scroll area clips whatever it holds, so the strip keeps room for the chips'
        // shadows below and past the last chip. The chips themselves stay flush with the top
        // and leading edges, in line with an inline caption.
        const int bleed = chipShadowReach();
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, bleed, bleed);
        row->setSpacing(6);
        row->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        chipLayout = row;
        auto* scroll = new QScrollArea(this);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setStyleSheet(QStringLiteral("background: transparent"));
        // The height of a chip plus the shadow room below it; a reach of 7 gives 31.
        scroll->setFixedHeight(24 + bleed);
        scroll->setWidget(holder);
        outer->addWidget(scroll, 1);
    }
    for (int i = 0; i < m_config.options.size(); ++i) {
        const Option& option = m_config.options.at(i);
        std::optional<Color> dot;
        if (m_config.dot)
            dot = m_config.dot(option.first);
        // Each chip starts unselected; the refresh at the end of the constructor lights the chosen
        // one.
        auto* chip = new ChoiceChip(option.second, false, dot, m_config.verbatim, holder);
        chip->setAccessibleName(m_config.label.isEmpty() ? option.second
                                                         : m_config.label + u' ' + option.second);
        // The index is captured by value, since i is gone by the time a click arrives.
        connect(chip, &QAbstractButton::clicked, this, [this, i] { activate(i); });
        chipLayout->addWidget(chip);
        m_chips << chip;
    }
    refresh();
}

void ChipRow::setSelection(std::optional<QVariant> selection)
{
    m_selection = std::move(selection);
    refresh();
}

void ChipRow::refresh(bool animated)
{
    // An empty selection, or one that matches no option, turns them all off. Options with equal
    // values light up together.
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setSelected(m_selection && *m_selection == m_config.options.at(i).first,
                                   animated);
}

// A new value replaces the selection. Clicking the chosen chip again clears it if the row is
// clearable; otherwise it returns with no refresh and no signal.
void ChipRow::activate(int index)
{
    Haptics::shared().tick(); // on every activation, also when nothing changes
    const QVariant& value = m_config.options.at(index).first;
    const bool selected = m_selection && *m_selection == value;
    if (!selected) {
        m_selection = value;
    } else if (m_config.clearable) {
        m_selection.reset();
    } else {
        return;
    }
    // Comes before the signal, so the chips have already been given the new choice when listeners
    // run.
    refresh(true);
    emit selectionWritten(m_selection);
}

} // namespace corvantis
