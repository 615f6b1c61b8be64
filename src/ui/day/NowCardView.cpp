/*
 * Builds the tray's first card once in the constructor and from then on updates it from the store.
 * The store signals connected there all lead to refresh(), which reads everything afresh and
 * splits on whether today's queue is empty: an empty one shows the all-done readout, any other the
 * finish time and the task up next. Whether the day still fits sets the panel's light and two
 * parts that fade in and out. The methods at the end report largely what the widgets hold, so they
 * are as current as the last refresh().
 */
#include "ui/day/NowCardView.h"

#include "planning/Scheduler.h"
#include "records/DurationParser.h"
#include "records/TaskSteps.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Indicators.h"
#include "ui/controls/MetaTags.h"
#include "ui/day/DayCardKit.h"
#include "ui/design/Casing.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/TechChip.h"
#include "ui/design/Typeface.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/PlainText.h"
#include "ui/design/FadePresence.h"
#include "ui/task/WrappedText.h"
#include "ui/today/DayReadings.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLocale>

namespace corvantis {

namespace {

DotInk finishInk(bool caution)
{
    return caution ? DotInk::solid(OV::ignition()) : DotInk::burnInk();
}

} // namespace

NowCardView::NowCardView(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("nowCard"));
    m_panel = DayCardKit::cardPanel(this, false);
    // The layout goes on the panel, since cardPanel() has already given the card itself one and Qt
    // refuses a second.
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    header->setSpacing(6);
    m_clock = new DotMatrixText(QString(), DayCardKit::smallScale, DotInk::solid(OV::bone()), std::nullopt, false, 1,
                                m_panel);
    header->addWidget(m_clock, 0, Qt::AlignTop);
    header->addStretch(1);
    // The pip takes the scratch ink while the vault is a scratch one; one pip per ink.
    m_pip = new SyncPip(false, DotInk::solid(OV::smoke()), 4, m_panel);
    m_pip->setFixedSize(8, 8);
    header->addWidget(m_pip, 0, Qt::AlignVCenter);
    m_scratchPip = new SyncPip(false, DotInk::solid(OV::ignition()), 4, m_panel);
    m_scratchPip->setFixedSize(8, 8);
    header->addWidget(m_scratchPip, 0, Qt::AlignVCenter);
    m_scratch = new StencilLabel(QStringLiteral("SCRATCH"), 8, QFont::Medium, OV::ignition(), m_panel);
    header->addWidget(m_scratch, 0, Qt::AlignVCenter);
    auto* dot = new InkLabel(QStringLiteral("\u00B7"), OV::whisper(), m_panel);
    dot->setFont(Typeface::monospaced(9.5, QFont::Medium));
    header->addWidget(dot, 0, Qt::AlignVCenter);
    m_energyPip = new GlyphPip(false, DotInk::burnInk(), 4, m_panel);
    m_energyPip->setFixedSize(8, 8);
    header->addWidget(m_energyPip, 0, Qt::AlignVCenter);
    m_energy = new StencilLabel(QString(), 9, QFont::Medium, OV::smoke(), m_panel);
    header->addWidget(m_energy, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_note = new WrappedText(QString(), Typeface::system(11), OV::smoke(), m_panel);
    m_note->setMaxLines(2);
    column->addWidget(m_note);
    // The note fades in and out as it comes and goes.
    FadePresence::attach(m_note, Motion::glide());

    auto* hero = new QVBoxLayout();
    hero->setSpacing(6);
    // m_finish and m_finishCaution need the same scales and the same 0.5 below; otherwise the two
    // copies could settle at different sizes and no longer cover each other.
    const std::vector<DotScale> scales{DayCardKit::largeScale, DayCardKit::smallScale};
    m_allDone = new FittedMatrixReadout(QStringLiteral("ALL DONE"), scales, DotInk::burnInk(), std::nullopt, true, 0.6,
                                        m_panel);
    hero->addWidget(m_allDone);
    m_allDoneCaption = new StencilLabel(QString(), 9, QFont::Medium, OV::smoke(), m_panel);
    hero->addWidget(m_allDoneCaption);
    m_finishBox = new QWidget(m_panel);
    auto* finish = new QVBoxLayout(m_finishBox);
    finish->setContentsMargins(0, 0, 0, 0);
    finish->setSpacing(6);
    // The readout's ink turns from burn to ignition (and back) as the day stops (or starts)
    // fitting: an ignition copy over the burn one fades in and out on the crisp spring.
    auto* inks = new QGridLayout();
    inks->setContentsMargins(0, 0, 0, 0);
    m_finish = new FittedMatrixReadout(QString(), scales, DotInk::burnInk(), std::nullopt, true, 0.5, m_finishBox);
    m_finishCaution = new FittedMatrixReadout(QString(), scales, finishInk(true), std::nullopt, true, 0.5, m_finishBox);
    // Starts hidden, as does m_caution below; after this, refresh() switches both through
    // FadePresence and not with setVisible().
    m_finishCaution->hide();
    // Sharing cell 0,0 lays the two readouts on top of each other. The caution copy was created
    // later, so as the younger sibling it is drawn above.
    inks->addWidget(m_finish, 0, 0);
    inks->addWidget(m_finishCaution, 0, 0);
    finish->addLayout(inks);
    FadePresence::attach(m_finishCaution, Motion::crisp());
    auto* labels = new QHBoxLayout();
    labels->setSpacing(10);
    m_finishLabel = new StencilLabel(QString(), 9, QFont::Medium, OV::smoke(), m_finishBox);
    labels->addWidget(m_finishLabel);
    m_caution = new QWidget(m_finishBox);
    auto* caution = new QHBoxLayout(m_caution);
    caution->setContentsMargins(0, 0, 0, 0);
    caution->setSpacing(5);
    auto* cautionPip = new GlyphPip(true, DotInk::solid(OV::ignition()), 4, m_caution);
    cautionPip->setFixedSize(8, 8);
    caution->addWidget(cautionPip, 0, Qt::AlignVCenter);
    caution->addWidget(new StencilLabel(QStringLiteral("doesn't fit"), 9, QFont::Medium, OV::ignition(), m_caution));
    labels->addWidget(m_caution);
    labels->addStretch(1);
    m_caution->hide();
    FadePresence::attach(m_caution, Motion::crisp());
    finish->addLayout(labels);
    hero->addWidget(m_finishBox);
    column->addLayout(hero);

    auto* gauge = new QVBoxLayout();
    gauge->setSpacing(8);
    m_gauge = new CapsuleGauge(0, 8, m_panel);
    gauge->addWidget(m_gauge);
    auto* texts = new QHBoxLayout();
    texts->setSpacing(8);
    m_left = new InkLabel(QString(), OV::smoke(), m_panel);
    m_left->setFont(Typeface::system(12));
    m_right = new InkLabel(QString(), OV::smoke(), m_panel);
    m_right->setFont(Typeface::system(12));
    texts->addWidget(m_left);
    texts->addStretch(1);
    texts->addWidget(m_right);
    gauge->addLayout(texts);
    column->addLayout(gauge);

    m_upNext = new QWidget(m_panel);
    auto* upNext = new QVBoxLayout(m_upNext);
    upNext->setContentsMargins(0, 0, 0, 0);
    upNext->setSpacing(6);
    upNext->addWidget(new StencilLabel(QStringLiteral("up next"), 9, QFont::Medium, OV::smoke(), m_upNext));
    m_upNextTitle = new WrappedText(QString(), Typeface::system(13, QFont::Medium), OV::chalk(), m_upNext);
    m_upNextTitle->setMaxLines(2);
    m_upNextTitle->setLineSpacing(1);
    upNext->addWidget(m_upNextTitle);
    m_upNextChips = new QWidget(m_upNext);
    auto* chips = new QHBoxLayout(m_upNextChips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(12);
    upNext->addWidget(m_upNextChips);
    column->addWidget(m_upNext);

    // The braced list needs one common pointer type, so a signal with other parameters can't join
    // it and needs a connect of its own. Several signals in a row just repeat a full refresh(),
    // which starts from the store each time.
    for (auto signal : {&ScheduleStore::nowChanged, &ScheduleStore::queueChanged, &ScheduleStore::contextChanged,
                        &ScheduleStore::completedTodayCountChanged, &ScheduleStore::totalTodayCountChanged,
                        &ScheduleStore::vaultActivityChanged, &ScheduleStore::doneLogChanged,
                        &ScheduleStore::calendarChanged})
        connect(&store, signal, this, &NowCardView::refresh);
    // Signals tell only of later changes, so the first fill has to be made here, after all the
    // widgets exist.
    refresh();
}

double NowCardView::progressOf(const ScheduleStore& store)
{
    return DayReadings::payloadFraction(store.queue(), store.context());
}

void NowCardView::refresh()
{
    // A store without a valid time yet falls back to the system clock. The same `now` serves the
    // clock, the energy band and the finish readout, so they can't disagree within one refresh.
    const QDateTime now = m_store.now().isValid() ? m_store.now() : QDateTime::currentDateTime();
    const QDateTime local = now.toLocalTime();
    m_clock->setText(QLocale::c().toString(local.time(), QStringLiteral("HH:mm")));

    const bool scratch = DebugLaunch::presented(m_store.mode()) == StoreMode::scratch;
    // Both pips follow the activity, though just one is visible, so the right one is already up to
    // date when the mode changes.
    m_pip->setActive(m_store.vaultActivity());
    m_scratchPip->setActive(m_store.vaultActivity());
    m_pip->setVisible(!scratch);
    m_scratchPip->setVisible(scratch);
    m_scratch->setVisible(scratch);
    const EnergyMode mode = DayReadings::energyMode(local.time().hour(), m_store.context().energy);
    m_energy->setText(Casing::sentence(DayReadings::caption(mode)));
    m_energyPip->setLit(mode == EnergyMode::deepWork);

    const auto note = m_store.dayNote();
    // A note on its way out keeps its words until it has faded.
    if (note)
        m_note->setText(note->text);
    // The text is set only when there is a note, while this runs either way; clearing the text as
    // well would blank the note in the middle of its fade.
    FadePresence::of(m_note)->setShown(note.has_value());

    const DayQueue& queue = m_store.queue();
    const bool caution = m_store.cautionActive();
    // Set before the split on the queue, so the panel's light follows the caution whether or not
    // anything is left today.
    m_panel->setLit(caution);
    const bool empty = queue.today.isEmpty();
    m_allDone->setVisible(empty);
    m_allDoneCaption->setVisible(empty);
    m_finishBox->setVisible(!empty);
    if (empty) {
        const int done = m_store.completedTodayCount();
        const QString doneText = QString::number(done) + QStringLiteral(" done today");
        // A closed day says so: its empty plan is the person's decision, not a clear day.
        QString caption = done >= 1 ? doneText : QStringLiteral("nothing scheduled");
        // With three tasks done, a closed day reads "day closed · 3 done today" and an open one "3
        // done today". With none done they read "day closed" and "nothing scheduled".
        // Casing::sentence() then has the last word on capitals.
        if (m_store.todayStatus() == Scheduler::Today::closed)
            caption = done >= 1 ? QStringLiteral("day closed \u00B7 ") + doneText : QStringLiteral("day closed");
        m_allDoneCaption->setText(Casing::sentence(caption));
    } else {
        const Commitments::Flow flow = m_store.todayFlow();
        const QString finish = Scheduler::wheelsDownReadout(now, flow.finish);
        m_finish->setText(finish);
        // Both copies get the same words even when just one shows, so a fade changes the ink and
        // not the time.
        m_finishCaution->setText(finish);
        m_finishLabel->setText(Casing::sentence(
            Scheduler::wheelsDownLabel(Scheduler::wheelsDownDayOffset(now, flow.finish), flow.eventsCounted)));
        // The caution branch changes on the crisp spring, keyed by whether the day fits.
        FadePresence::of(m_caution)->setShown(caution);
        // The two fades are switched only in this branch. When the queue runs empty they keep
        // their last state, out of sight inside the hidden m_finishBox.
        FadePresence::of(m_finishCaution)->setShown(caution);
    }

    // Kept as computed, so gaugeProgress() can report more than 1 on an overfull day, whatever the
    // gauge draws.
    m_progress = progressOf(m_store);
    m_gauge->setProgress(m_progress);
    m_left->setText(DayReadings::leftCaption(queue, m_store.context()));
    m_right->setText(QStringLiteral("%1 of %2 done").arg(m_store.completedTodayCount()).arg(m_store.totalTodayCount()));

    m_upNext->setVisible(!empty);
    // Cleared before the check for an empty queue, so no chips of a finished task stay behind.
    // clear() takes the items out of the layout at once, and upNextChips() therefore sees just the
    // new ones even before the old widgets are deleted.
    DayCardKit::clear(m_upNextChips->layout());
    if (!empty) {
        // first() needs a queue that isn't empty, which the check above ensures.
        const TodoItem& next = queue.today.first();
        m_upNextTitle->setText(next.title);
        m_upNextTitle->setToolTip(PlainText::toolTip(next.rationale().value_or(QString())));
        // The cast relies on the constructor having given m_upNextChips a QHBoxLayout; change the
        // two together.
        auto* chips = static_cast<QHBoxLayout*>(m_upNextChips->layout());
        if (next.project)
            chips->addWidget(DayCardKit::projectChip(*next.project, m_upNextChips));
        chips->addWidget(new TechChip(DurationParser::format(next.effortMinutes), OV::whisper(), OV::ash(), false,
                                      std::nullopt, std::nullopt, false, m_upNextChips));
        // The steps are kept among the notes, so they are taken off the count: five notes of which
        // two are steps give a tag of 3. With steps alone there is no tag.
        const qsizetype plain = next.notes.size() - TaskSteps::steps(next.notes).size();
        if (plain > 0)
        {
            auto* tag = new NoteCountTag(int(plain), OV::whisper(), m_upNextChips);
            // upNextChips() reads the number back from this property, so the name must be the same
            // in both places.
            tag->setProperty("count", int(plain));
            chips->addWidget(tag);
        }
        // clear() removed the old stretch along with the chips, so it is added anew each time to
        // keep them to the left.
        chips->addStretch(1);
    }
}

QString NowCardView::clockText() const { return m_clock->text(); }
QString NowCardView::energyText() const { return m_energy->text(); }
bool NowCardView::energyLit() const { return m_energyPip->isLit(); }
// isHidden() looks at the label's own flag, so the answer holds even while the card itself is not
// on screen; isVisible() would then be false.
bool NowCardView::scratchShown() const { return !m_scratch->isHidden(); }
QString NowCardView::heroText() const
{
    // Splits on the same test as refresh(), but on the store's queue as it is now; the finish text
    // comes from the widget.
    return m_store.queue().today.isEmpty() ? QStringLiteral("ALL DONE") : m_finish->candidate(0)->text();
}
QString NowCardView::heroCaption() const
{
    return m_store.queue().today.isEmpty() ? m_allDoneCaption->text() : m_finishLabel->text();
}
bool NowCardView::cautionShown() const
{
    // The fade's state alone is not enough: it may still say shown from before the queue ran
    // empty, so the box around it must be showing too.
    return !m_finishBox->isHidden() && FadePresence::of(m_caution)->shown();
}
QString NowCardView::leftText() const { return m_left->text(); }
QString NowCardView::rightText() const { return m_right->text(); }
// m_upNextTitle keeps the last task's title when the queue empties, hence the check on the box
// around it.
QString NowCardView::upNextTitle() const { return m_upNext->isHidden() ? QString() : m_upNextTitle->text(); }
QString NowCardView::upNextTip() const { return m_upNextTitle->toolTip(); }
QStringList NowCardView::upNextChips() const
{
    QStringList out;
    QLayout* chips = m_upNextChips->layout();
    for (int i = 0; i < chips->count(); ++i) {
        // The stretch at the end has no widget, and qobject_cast gives null for null, so it adds
        // nothing to the list.
        if (auto* chip = qobject_cast<TechChip*>(chips->itemAt(i)->widget()))
            out << chip->shownText();
        else if (auto* notes = qobject_cast<NoteCountTag*>(chips->itemAt(i)->widget()))
            out << NoteCountTag::spoken(notes->property("count").toInt());
    }
    return out;
}
bool NowCardView::isLit() const { return m_panel->isLit(); }
QWidget* NowCardView::noteView() const { return m_note; }
QWidget* NowCardView::cautionReadout() const { return m_finishCaution; }

} // namespace corvantis
