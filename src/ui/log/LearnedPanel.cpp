/*
 * Flattens the days of learnings into one list of rows and cuts it at recentRows: the rows before
 * the cut sit in m_rows, those after it in the fold m_more, which gets its content only while it
 * is needed. Data comes in through setLearned and the button's press through toggleAll; both run
 * rebuild, which redraws the count, the recent rows, the button and the ids in m_shown. m_all is
 * the shared state that decides whether the rows past the cut count as shown, and toggleAll,
 * refreshMore and the fold's settled signal keep the fold's content in step with it.
 */
#include "ui/log/LearnedPanel.h"

#include "ui/controls/Buttons.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/FoldBox.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/TechChip.h"
#include "ui/design/Typeface.h"
#include "ui/log/LogStats.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvantis {

namespace {

// Builds one caption and value line of a learning. The fixed, right-aligned caption makes the
// values of consecutive lines start at the same x, and the top alignment keeps a caption beside
// the first line of a value that wraps.
QWidget* detail(const QString& label, const QString& value, const Color& ink, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    auto* caption = new InkLabel(label, OV::whisper(), row);
    caption->setFont(Typeface::system(9.5 + 2, QFont::Medium));
    caption->setFixedWidth(88);
    caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
    line->addWidget(caption, 0, Qt::AlignTop);
    auto* text = new InkLabel(value, ink, row);
    text->setFont(Typeface::system(12));
    text->setWordWrap(true);
    line->addWidget(text, 1);
    return row;
}

} // namespace

LearnedPanel::LearnedPanel(QWidget* parent) : BezelPanel(std::nullopt, OV::carbon(), false, parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new StencilLabel(QStringLiteral("Learned"), 11, QFont::DemiBold, OV::bone(), this), 0, Qt::AlignBaseline);
    header->addWidget(new StencilLabel(QStringLiteral("What turned out to be false"), 9.5, QFont::Medium, OV::whisper(), this),
                      0, Qt::AlignBaseline);
    header->addStretch(1);
    m_count = new DotMatrixText(QStringLiteral("0"), DotScale{1.6, 1.0, 2.4}, DotInk::solid(OV::smoke()), std::nullopt,
                                false, 1, this);
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    column->addLayout(header);
    // The recent rows, then the rest in a fold that adds no gap of its own while folded.
    auto* list = new QVBoxLayout;
    list->setSpacing(0);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    list->addLayout(m_rows);
    m_more = new FoldBox(nullptr, Motion::glide(), false, FoldBox::fadingInPlace, this);
    // The rows must outlive the press that folds them away, so they are dropped only once the fold
    // has settled shut. m_all is tested as well because a second press before that moment wants
    // the content back.
    connect(m_more, &FoldBox::settled, this, [this](bool open) {
        if (!open && !m_all)
            m_more->setContent(nullptr);
    });
    list->addWidget(m_more);
    column->addLayout(list);
    m_button = new TechButton(QString(), TechButton::Tone::secondary, true, true, this);
    connect(m_button, &QAbstractButton::clicked, this, &LearnedPanel::toggleAll);
    column->addWidget(m_button, 0, Qt::AlignLeft);
}

void LearnedPanel::setLearned(const QList<LearnedDay>& learned)
{
    // An empty m_shown always goes through: a first call with an empty list equals the initial
    // m_learned, yet still has to write the count and hide the button.
    if (learned == m_learned && !m_shown.isEmpty())
        return;
    m_learned = learned;
    rebuild();
    refreshMore();
}

// Flips m_all first, since rebuild and the settled handler read it. The fold is filled before it
// opens so that it has rows to unfold; on closing, the content stays in place for the way back.
void LearnedPanel::toggleAll()
{
    Haptics::shared().tap();
    m_all = !m_all;
    // The recent rows stay put; the others unfold below them or fold away.
    if (m_all)
        m_more->setContent(buildMore());
    m_more->setOpen(m_all);
    rebuild();
}

// Keeps the order of m_learned, so the cut at recentRows runs across days: days of 3 and 4 entries
// give 7 rows, of which the last two of the second day end up in the fold.
QList<Learning> LearnedPanel::placedRows() const
{
    QList<Learning> out;
    for (const LearnedDay& day : std::as_const(m_learned)) {
        for (const Learning& learning : day.entries) {
            // The row's day is the section it sits under.
            Learning placed = learning;
            placed.date = day.date;
            out << placed;
        }
    }
    return out;
}

// Returns null when nothing lies past the cut, which leaves the fold without content. It reads
// m_learned, so that must be up to date before the call.
QWidget* LearnedPanel::buildMore()
{
    const QList<Learning> rows = placedRows();
    if (rows.size() <= recentRows)
        return nullptr;
    auto* more = new QWidget(this);
    auto* list = new QVBoxLayout(more);
    // This top margin equals the spacing in m_rows, so the gap between the fifth and sixth row
    // comes and goes with the fold.
    list->setContentsMargins(0, 8, 0, 0);
    list->setSpacing(8);
    for (qsizetype i = recentRows; i < rows.size(); ++i) {
        QWidget* w = learnedRow(rows[i], more);
        w->setObjectName(rows[i].id());
        list->addWidget(w);
    }
    return more;
}

// Leaves the fold's content to the callers. With 12 learnings the count reads 12, five rows are
// built, and the button says "Show all 12", or "Show recent" while m_all is set.
void LearnedPanel::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Taking an item out of a layout leaves its widget alive under the panel, so the old
            // row is hidden at once and deleted when control returns to the event loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_shown.clear();
    const QList<Learning> rows = placedRows();
    const int total = int(rows.size());
    m_count->setText(QString::number(total));
    for (qsizetype i = 0; i < rows.size() && i < recentRows; ++i) {
        QWidget* w = learnedRow(rows[i], this);
        w->setObjectName(rows[i].id());
        m_rows->addWidget(w);
        m_shown << rows[i].id();
    }
    // The widgets past the cut come from buildMore; only their ids are recorded here.
    if (m_all) {
        for (qsizetype i = recentRows; i < rows.size(); ++i)
            m_shown << rows[i].id();
    }
    const bool offer = total > recentRows;
    m_button->setVisible(offer);
    m_button->setTitle(m_all ? QStringLiteral("Show recent") : QStringLiteral("Show all ") + QString::number(total));
}

void LearnedPanel::refreshMore()
{
    // New learnings while everything is shown: the unfolded part follows them at once.
    if (m_all)
        m_more->setContent(buildMore());
    else if (!m_more->isOpen())
        m_more->setContent(nullptr);
}

QWidget* LearnedPanel::learnedRow(const Learning& learning, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    auto* title = new InkLabel(learning.title, OV::chalk(), row);
    title->setFont(Typeface::system(13, QFont::Medium));
    title->setWordWrap(true);
    top->addWidget(title, 1);
    if (learning.project && !learning.project->isEmpty()) {
        // The slot indexes OV::projectInks() directly, so the palette's range and that table have
        // to agree.
        const int slot = ProjectPalette::of(this).index(*learning.project);
        top->addWidget(new TechChip(*learning.project, OV::smoke(), OV::ash(), false, std::nullopt,
                                    OV::projectInks()[std::size_t(slot)], true, row),
                       0, Qt::AlignTop);
    }
    auto* date = new InkLabel(learning.date, OV::whisper(), row);
    date->setFont(Typeface::system(9.5 + 2, QFont::Medium));
    top->addWidget(date, 0, Qt::AlignTop);
    column->addLayout(top);

    // An absent field and an empty one are treated alike: the line is left out. With all three
    // missing no details layout is added either.
    const auto present = [](const std::optional<QString>& s) { return s && !s->isEmpty(); };
    if (present(learning.believed) || present(learning.turnedOut) || present(learning.soWhat)) {
        auto* details = new QVBoxLayout;
        details->setSpacing(2);
        if (present(learning.believed))
            details->addWidget(detail(QStringLiteral("believed"), *learning.believed, OV::smoke(), row));
        if (present(learning.turnedOut))
            details->addWidget(detail(QStringLiteral("turned out"), *learning.turnedOut, OV::bone(), row));
        if (present(learning.soWhat))
            details->addWidget(detail(QStringLiteral("so"), *learning.soWhat, OV::afterburner(), row));
        column->addLayout(details);
    }
    return row;
}

QStringList LearnedPanel::rowIds() const
{
    return m_shown;
}

QString LearnedPanel::buttonTitle() const
{
    // isVisibleTo asks whether the button would show if the panel did, so the answer also holds
    // while the panel itself is off screen.
    return m_button->isVisibleTo(this) ? m_button->shownTitle() : QString();
}

QWidget* LearnedPanel::row(const QString& id) const
{
    // Searches the whole child tree by object name, so rows inside the fold are found too; null
    // when no row with that id is built.
    return findChild<QWidget*>(id);
}

} // namespace corvantis
