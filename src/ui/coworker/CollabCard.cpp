/*
 * Supplies the pieces of a card: a label that wraps to a limited number of lines, the card with
 * its title and optional count, and the chips that describe a task. ClampedLabel measures and
 * paints through the same linesFor, so the height it asks of a layout matches what it draws at
 * that width. The card sets up an empty content layout under its header. clearLayout empties a
 * layout so that it can be filled again, even from within a click on one of its own widgets.
 */
#include "ui/coworker/CollabCard.h"

#include "records/DurationParser.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/TechChip.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace corvantis {

// --- ClampedLabel ---------------------------------------------------------------------------------

ClampedLabel::ClampedLabel(const QString& text, const QFont& font, const Color& color, int maxLines, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color), m_maxLines(std::max(1, maxLines))
{
    setFont(font);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth, as the number of lines depends on the width given.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

QStringList ClampedLabel::linesFor(int width) const
{
    // Paragraph breaks are kept (a title of three lines shows its first two); each paragraph
    // wraps at the width.
    QStringList out;
    // A widget not yet laid out can have a width of 0; the wrap needs something positive.
    const double w = std::max(width, 1);
    const QFontMetricsF metrics(font());
    const QStringList paragraphs = Text::splitLines(m_text);
    for (qsizetype p = 0; p < paragraphs.size() && out.size() < m_maxLines; ++p) {
        QTextLayout layout(paragraphs[p], font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(w);
            // With a limit of 2, a paragraph that wraps to three lines gives its first line as it
            // is, and the second takes all the remaining text, elided to fit. The break ends this
            // paragraph, and the full list then ends the outer loop.
            if (out.size() == m_maxLines - 1) {
                // The last line shown takes the rest of the text, cut where it runs out.
                QString rest = paragraphs[p].mid(line.textStart());
                const bool more = p + 1 < paragraphs.size();
                // The end of this paragraph may fit the line whole and would then look like the
                // end of the text, so the ellipsis says that more paragraphs follow.
                if (more)
                    rest += QStringLiteral(" \u2026");
                out.append(metrics.elidedText(rest, Qt::ElideRight, w));
                break;
            }
            out.append(paragraphs[p].mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    // At least one line comes back, so an empty text still takes up a line's height and the n - 1
    // in heightForWidth stays at 0 or above.
    if (out.isEmpty())
        out.append(QString());
    return out;
}

int ClampedLabel::heightForWidth(int width) const
{
    const QFontMetricsF metrics(font());
    const qsizetype n = linesFor(width).size();
    // n lines with a gap of 1 between them, the same step that paintEvent moves down by.
    return int(std::ceil(n * metrics.height() + (n - 1) * 1.0));
}

QSize ClampedLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The text on a single line, up to 320 wide; a longer one is capped there and the height is
    // worked out for its wrapped lines.
    const int w = int(std::ceil(std::min(metrics.horizontalAdvance(Text::singleLine(m_text)), 320.0)));
    return {w, heightForWidth(std::max(w, 1))};
}

QSize ClampedLabel::minimumSizeHint() const
{
    // One line high and 40 wide, so a tight layout may squeeze the label below its wrapped height.
    return {40, int(std::ceil(QFontMetricsF(font()).height()))};
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color.resolve(ViewEnvironment::isDarkFor(this)));
    const QFontMetricsF metrics(font());
    double y = 0;
    for (const QString& line : linesFor(width())) {
        p.drawText(QRectF(0, y, width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.height() + 1.0;
    }
}

// --- CollabCard -----------------------------------------------------------------------------------

CollabCard::CollabCard(const QString& title, QWidget* parent) : BezelPanel(std::nullopt, OV::carbon(), false, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new StencilLabel(title, 11, QFont::DemiBold, OV::bone(), this));
    m_readout = new DotMatrixText(QString(), DotScale{1.6, 1.0, 2.4}, DotInk::solid(OV::smoke()), std::nullopt, false, 1,
                                  this);
    // Stays out of sight until setCount brings a number.
    m_readout->hide();
    header->addWidget(m_readout, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    m_content->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_content);
    // Maximum keeps the card from growing taller than its contents, so spare height in a column
    // goes elsewhere.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void CollabCard::setCount(std::optional<int> count)
{
    m_count = count;
    // Zero is a count and shows as "0"; only an absent count hides the readout.
    m_readout->setVisible(count.has_value());
    m_readout->setText(count ? QString::number(*count) : QString());
    m_readout->setAccessibleName(count ? QString::number(*count) : QString());
}

// --- Status chip and meta row ---------------------------------------------------------------------

TechChip* makeStatusChip(TaskStatus status, QWidget* parent)
{
    // Stands for any value outside the four cases. The switch has no default, so a compiler that
    // checks enum switches can point out a status added later.
    const Color* ink = &OV::smoke();
    switch (status) {
    case TaskStatus::delivered: ink = &OV::smoke(); break;
    case TaskStatus::accepted: ink = &OV::bone(); break;
    case TaskStatus::declined: ink = &OV::ignition(); break;
    case TaskStatus::done: ink = &OV::afterburner(); break;
    }
    auto* chip = new TechChip(word(status), *ink, ink->opacity(0.5), false, std::nullopt, std::nullopt, false, parent);
    chip->setAccessibleName(word(status));
    return chip;
}

TaskMetaRow::TaskMetaRow(const SharedTask& task, const std::optional<QString>& from, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    // Chips appear in the order of the calls below: sender, project, priority, effort. A field
    // that is absent adds no chip and leaves no gap.
    auto add = [&](TechChip* chip) {
        m_chips.append(chip);
        row->addWidget(chip);
    };
    if (from)
        add(new TechChip(shownLine(*from), OV::smoke(), OV::ash(), false, std::nullopt, std::nullopt, true, this));
    if (task.project) {
        const int slot = ProjectPalette::of(parent).index(*task.project);
        // The slot indexes a fixed set of inks, so it is held to 0 to 6: a slot of -1 takes the
        // first, and 9 takes the one at 6.
        add(new TechChip(shownLine(*task.project), OV::smoke(), OV::ash(), false, std::nullopt,
                         OV::projectInks()[std::size_t(std::clamp(slot, 0, 6))], true, this));
    }
    if (task.priority) {
        const qint64 p = *task.priority;
        // The label keeps to P1 to P3, so a stored 5 reads "P3".
        add(new TechChip(QStringLiteral("P%1").arg(std::clamp<qint64>(p, 1, 3)), p <= 1 ? OV::ignition() : OV::smoke(),
                         p == 1 ? OV::ignitionStroke() : OV::ash(), false, std::nullopt, std::nullopt, false, this));
    }
    if (task.effortMinutes)
        add(new TechChip(DurationParser::format(*task.effortMinutes), OV::smoke(), OV::ash(), false, std::nullopt,
                         std::nullopt, false, this));
    // Takes up the spare width, which keeps the chips together at the left.
    row->addStretch(1);
}

// --- Helpers --------------------------------------------------------------------------------------

void clearLayout(QLayout* layout)
{
    // Later, not now: the button whose press led here may still be finishing its click.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater waits for the event loop, and until then the old widget would still show
            // among its replacements.
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // Widgets in a nested layout belong to the parent widget, not to the layout, so
            // deleting the layout alone would leave them on screen.
            clearLayout(inner);
        }
        // takeAt hands the item over to the caller. For a widget this frees just the wrapper
        // around it; for a nested layout the item is the layout itself, which by now is empty.
        delete item;
    }
}

QString shownLine(const QString& text)
{
    return Text::singleLine(text);
}

} // namespace corvantis
