/*
 * Builds the shared pieces of the settings pages: the page column, captioned cards, setting rows,
 * scroll areas and the refusal line. A panel first calls panelColumn, then section or bare for
 * each block; both find the panel through the column's parent widget and wrap the content in a
 * card. Content passed in is reparented, so the new container owns it.
 */
#include "ui/settings/SettingsLayout.h"

#include "ui/controls/Indicators.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvantis::SettingsLayout {

// "Energy Blocks" gives "section:energy blocks". Callers that look a caption up should build the
// name here, so the case always agrees.
QString anchor(const QString& caption)
{
    return QStringLiteral("section:") + caption.toLower();
}

QScrollArea* scroll(QWidget* content, bool indicators, QWidget* parent)
{
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so it needs no horizontal bar; content with a wider
    // minimum would be cut off at the side.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(indicators ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    // setWidget gives the content a filled background; the page's surface must show instead.
    content->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
    return area;
}

QWidget* card(QWidget* content, QWidget* parent)
{
    auto* card = new QWidget(parent);
    Surface::apply(card, SurfaceRole::panel);
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(16, 16, 16, 16);
    inner->setSpacing(0);
    content->setParent(card);
    inner->addWidget(content);
    return card;
}

QVBoxLayout* panelColumn(QWidget* panel)
{
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(gutter, shadowRoom, gutter, 0);
    column->setSpacing(0);
    return column;
}

namespace {

// The first block gets no extra gap, because the column's top margin already makes room above it.
void spaceAfterPrevious(QVBoxLayout* column)
{
    if (column->count() > 0)
        column->addSpacing(20);
}

} // namespace

QWidget* section(QVBoxLayout* column, const QString& caption, QWidget* content)
{
    spaceAfterPrevious(column);
    // The column must already be installed on a widget, as panelColumn does; label and card become
    // direct children of that panel.
    QWidget* panel = column->parentWidget();
    auto* label = new StencilLabel(caption, 11, QFont::DemiBold, OV::bone(), panel);
    // Two sections of one panel with the same caption would share this name, and a lookup by it
    // could not tell them apart.
    label->setObjectName(anchor(caption));
    label->setContentsMargins(4, 0, 0, 0);
    column->addWidget(label);
    column->addSpacing(8);
    column->addWidget(card(content, panel));
    return label;
}

QWidget* bare(QVBoxLayout* column, QWidget* content)
{
    spaceAfterPrevious(column);
    QWidget* c = card(content, column->parentWidget());
    column->addWidget(c);
    return c;
}

// The layout is handed out through the pointer, which may be null when the caller does not need
// it. The widget owns the layout.
QWidget* column(int spacing, QVBoxLayout** layout, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    if (layout)
        *layout = l;
    return w;
}

// Leading view, text and control are all aligned to the top, so icon and control stay beside the
// title when a long hint wraps onto more lines. Either widget may be null and is then left out.
QWidget* settingRow(const QString& title, const std::optional<QString>& hint, QWidget* leading, QWidget* control,
                    QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    // A control at the row's end keeps room for its own shadow.
    line->setContentsMargins(0, 0, shadowRoom / 2, shadowRoom / 2);
    line->setSpacing(12);
    if (leading) {
        auto* frame = new QWidget(row);
        // The same 30 points as the text's minimum height, so a smaller icon is centred in a band
        // as tall as a row without a hint.
        frame->setFixedHeight(30);
        auto* f = new QHBoxLayout(frame);
        f->setContentsMargins(0, 0, 0, 0);
        leading->setParent(frame);
        f->addWidget(leading, 0, Qt::AlignCenter);
        line->addWidget(frame, 0, Qt::AlignTop);
    }
    auto* text = new QWidget(row);
    text->setMinimumHeight(30);
    auto* t = new QVBoxLayout(text);
    t->setContentsMargins(0, 0, 0, 0);
    t->setSpacing(4);
    t->addWidget(new StencilLabel(title, 10, QFont::Medium, OV::bone(), text));
    if (hint) {
        auto* h = new InkLabel(*hint, OV::whisper(), text);
        h->setFont(Typeface::system(11));
        h->setWordWrap(true);
        t->addWidget(h);
    }
    // The stretch of 1 gives the text all spare width, which pushes the control to the row's end.
    line->addWidget(text, 1, Qt::AlignTop);
    line->addSpacing(8);
    if (control) {
        control->setParent(row);
        line->addWidget(control, 0, Qt::AlignTop);
    }
    return row;
}

} // namespace corvantis::SettingsLayout

namespace corvantis {

// The row holds no state and neither shows nor hides itself; that is left to its owner. The hint
// takes the width beside the pip.
WriteFaultRow::WriteFaultRow(QWidget* parent) : QWidget(parent)
{
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new GlyphPip(true, DotInk::solid(OV::ignition()), 5, this), 0, Qt::AlignVCenter);
    line->addWidget(new Hint(text(), OV::ignition(), this), 1, Qt::AlignVCenter);
}

} // namespace corvantis
