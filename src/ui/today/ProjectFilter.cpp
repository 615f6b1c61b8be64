/*
 * Shows the day's project choices as a chip row and, while one is chosen, a line giving its share
 * of today. The choice lives in Defaults as text: a click on a chip writes it there, the change
 * signal for that key runs refresh, and refresh reads it back to update the chips and the line.
 * Changes of the store's queue or context run the same refresh. The chip row is rebuilt only when
 * the labels differ, and selectionChanged is sent only when the resolved choice does.
 */
#include "ui/today/ProjectFilter.h"

#include "ui/task/DayDots.h"
#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/controls/ChipRow.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/Typeface.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "ui/today/DayReadings.h"

#include <QBoxLayout>

namespace corvantis {

namespace {

QVariant toVariant(const DeckFilter::Selection& s)
{
    return s.storage();
}

std::optional<DeckFilter::Selection> fromVariant(const std::optional<QVariant>& v)
{
    if (!v)
        return std::nullopt;
    return DeckFilter::Selection::fromStorage(v->toString());
}

} // namespace

QString ProjectFilter::storedText()
{
    return Defaults::shared().string(DeckFilter::settingsKey(), QString());
}

void ProjectFilter::store(const std::optional<DeckFilter::Selection>& selection)
{
    const QString text = DeckFilter::storage(selection);
    // Equal text is not written again. Refresh listens to this key and can itself end here through
    // reconcile, so writing regardless could set off one more refresh each time.
    if (text != storedText())
        Defaults::shared().setValue(DeckFilter::settingsKey(), text);
}

ProjectFilter::ProjectFilter(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_readout = new QWidget(this);
    auto* row = new QHBoxLayout(m_readout);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_figure = new DotMatrixText(QString(), DayDots::small(), DotInk::burnInk(), std::nullopt, false, 1, m_readout);
    m_words = new InkLabel(QString(), OV::smoke(), m_readout);
    m_words->setFont(Typeface::system(11));
    row->addWidget(m_figure, 0, Qt::AlignVCenter);
    row->addWidget(m_words, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addWidget(m_readout);

    connect(&store, &ScheduleStore::queueChanged, this, &ProjectFilter::refresh);
    connect(&store, &ScheduleStore::contextChanged, this, &ProjectFilter::refresh);
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == DeckFilter::settingsKey())
            refresh();
    });
    // m_built is still false here, so this first pass does not rewrite the stored choice.
    refresh();
    m_built = true;
}

QList<QPair<DeckFilter::Selection, QString>> ProjectFilter::options() const
{
    return DeckFilter::selections(m_store.queue(), m_store.context());
}

std::optional<DeckFilter::Selection> ProjectFilter::selection() const
{
    // Parsed and resolved anew on each call, so the answer follows both the setting and the
    // present queue.
    return DeckFilter::resolve(DeckFilter::Selection::fromStorage(storedText()), m_store.queue(), m_store.context());
}

// Writes the resolved choice back over the stored one. Each early return leaves the setting
// untouched: during a store error, in scratch mode, and while there are no options to hold the
// choice against.
void ProjectFilter::reconcile()
{
    if (m_store.errorMessage())
        return;
    if (DebugLaunch::presented(m_store.mode()) == StoreMode::scratch)
        return;
    if (options().isEmpty())
        return;
    store(selection());
}

QString ProjectFilter::readoutText() const
{
    // isVisibleTo ignores whether the filter itself is on screen, so the text can be read before
    // the window shows.
    return m_readout->isVisibleTo(this) ? m_words->text() : QString();
}

QString ProjectFilter::readoutFigure() const
{
    return m_readout->isVisibleTo(this) ? m_figure->text() : QString();
}

void ProjectFilter::refresh()
{
    const auto choices = options();
    QStringList labels;
    for (const auto& [choice, label] : choices)
        labels << label;
    if (labels != m_labels) {
        m_labels = labels;
        if (m_chips) {
            // Refresh can run inside a signal of this very row, so the row is hidden at once and
            // deleted later from the event loop.
            m_chips->hide();
            m_chips->deleteLater();
            m_chips = nullptr;
        }
        // With fewer than two choices m_chips stays null, hence the test before its use below, and
        // the whole filter is hidden.
        if (choices.size() >= 2) {
            ChipRow::Config config;
            config.label = QStringLiteral("Projects");
            for (const auto& [choice, label] : choices) {
                const bool unassigned = choice.kind == DeckFilter::Selection::Kind::unassigned;
                config.options << ChipRow::Option{toVariant(choice), unassigned ? QStringLiteral("No project") : label};
            }
            config.clearable = true;
            config.emptyText = QStringLiteral("none");
            config.wraps = true;
            config.verbatim = true;
            config.inlineLabel = true;
            const ProjectPalette palette = ProjectPalette::of(this);
            config.dot = [palette](const QVariant& v) -> std::optional<Color> {
                const auto s = DeckFilter::Selection::fromStorage(v.toString());
                if (!s || s->kind != DeckFilter::Selection::Kind::project)
                    return std::nullopt;
                // The index is held to 0 to 6: 9 takes the ink at 6, and -1 the ink at 0.
                return OV::projectInks()[std::size_t(std::clamp(palette.index(s->name), 0, 6))];
            };
            m_chips = new ChipRow(config, std::nullopt, this);
            connect(m_chips, &ChipRow::selectionWritten, this,
                    [](std::optional<QVariant> v) { store(fromVariant(v)); });
            // Index 0 puts a rebuilt row back above the readout line.
            static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_chips);
        }
        // The day's projects changed: a stored choice that left the day goes.
        if (m_built)
            reconcile();
    }
    // Read after reconcile, which may just have rewritten the setting.
    const auto chosen = selection();
    if (m_chips)
        m_chips->setSelection(chosen ? std::optional<QVariant>(toVariant(*chosen)) : std::nullopt);
    setVisible(choices.size() >= 2);
    m_readout->setVisible(chosen.has_value());
    if (chosen) {
        const QList<TodoItem>& today = m_store.queue().today;
        const QList<TodoItem> filtered = DeckFilter::apply(today, chosen);
        // With 90 of 240 minutes chosen, the figure reads 1H 30M and the words begin with "of 4h
        // on today". Both sums use the written efforts, so they compare like with like.
        m_figure->setText(DurationParser::format(DayReadings::rawMinutes(filtered)).toUpper());
        m_words->setText(QStringLiteral("of %1 on today \u00B7 %2 of %3 tasks")
                             .arg(DurationParser::format(DayReadings::rawMinutes(today)))
                             .arg(filtered.size())
                             .arg(today.size()));
    }
    if (chosen != m_shown) {
        // Set before the signal, so a listener that causes another refresh does not get the same
        // choice announced twice.
        m_shown = chosen;
        emit selectionChanged();
    }
}

} // namespace corvantis
