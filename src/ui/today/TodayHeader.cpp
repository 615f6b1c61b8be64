/*
 * Builds the header band once in the constructor and then repaints it from the store: connected
 * store signals all lead to one refresh, which reads the clock, queue, note and counts afresh and
 * pushes them into the widgets. Nothing is written back to the store. Two small layout widgets
 * settle what depends on width, one picking the widest caption variant there is room for, the
 * other keeping the daypart picture right after the date. While the store holds an error message,
 * the finish time, gauge and week are hidden and keep their old values. The text getters at the
 * end report what is meant to be showing, even when the window itself is not on screen.
 */
#include "ui/today/TodayHeader.h"

#include "ui/task/DayDots.h"
#include "planning/Scheduler.h"
#include "ui/art/Daypart.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Indicators.h"
#include "ui/controls/MetaTags.h"
#include "ui/design/Casing.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/Motion.h"
#include "ui/design/FadePresence.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/task/WrappedText.h"
#include "ui/today/WeekRow.h"

#include <QBoxLayout>
#include <QLocale>
#include <QResizeEvent>

namespace corvantis {

// Shows the first of its candidates that fits the width it is given; the last when none does.
class FirstFit : public QWidget {
public:
    explicit FirstFit(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    void setCandidates(QList<QWidget*> candidates)
    {
        m_candidates = std::move(candidates);
        for (QWidget* c : m_candidates)
            c->setParent(this);
        // Picks at once from the current width, because no resize event follows if the widget
        // already has its final size.
        choose();
        updateGeometry();
    }
    QWidget* shown() const { return m_shown; }
    QSize sizeHint() const override
    {
        QSize s(0, 0);
        for (QWidget* c : m_candidates)
            s = s.expandedTo(c->sizeHint());
        // Asks for the width of the first, preferred candidate but the height of the tallest, so
        // switching candidates does not change the height asked for.
        return m_candidates.isEmpty() ? s : QSize(m_candidates.first()->sizeHint().width(), s.height());
    }
    // The zero minimum width lets a layout squeeze this widget below its first candidate; without
    // it the later candidates would hardly get their turn.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // Must run again whenever a candidate's size may have changed, since it measures size hints
    // and the widget's own width only at the time of the call.
    void choose()
    {
        m_shown = nullptr;
        // Order is preference, not size: with candidates 210, 150 and 70 wide and a width of 160,
        // the second is taken, and the third is not considered.
        for (QWidget* c : m_candidates) {
            if (!m_shown && c->sizeHint().width() <= width())
                m_shown = c;
        }
        if (!m_shown && !m_candidates.isEmpty())
            m_shown = m_candidates.last();
        // The chosen candidate is set against the right edge. If even the last is too wide, say 70
        // in a width of 60, it starts at -10 and loses its left end, not its right.
        for (QWidget* c : m_candidates) {
            c->setVisible(c == m_shown);
            if (c == m_shown) {
                const QSize s = c->sizeHint();
                c->setGeometry(width() - s.width(), 0, s.width(), height());
            }
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { choose(); }

private:
    QList<QWidget*> m_candidates;
    // Points into m_candidates, and is null while that list is empty.
    QWidget* m_shown = nullptr;
};

// The date in dots and, 8 points after the letters actually shown, the picture of the time of
// day. The date takes the largest of its scales that fits beside the picture, so the picture
// follows the date however wide the header is.
class ReadingRow : public QWidget {
public:
    ReadingRow(FittedMatrixReadout* date, DaypartGlyph* art, QWidget* parent)
        : QWidget(parent), m_date(date), m_art(art)
    {
        date->setParent(this);
        art->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        return {m_date->sizeHint().width() + kGap + m_art->sizeHint().width(), kHeight};
    }
    QSize minimumSizeHint() const override
    {
        // Counts the date at its smallest but the picture at full size, as only the date can
        // shrink.
        return {m_date->minimumSizeHint().width() + kGap + m_art->sizeHint().width(), kHeight};
    }
    // Gives the date all the room left of the picture, then puts the picture after the letters,
    // not after that room. In a width of 300 with a picture 34 wide, the room is 258; if the date
    // picked for it is 180 wide, the picture goes to x = 188.
    void place()
    {
        const QSize art = m_art->sizeHint();
        const int room = std::max(0, width() - kGap - art.width());
        m_date->setGeometry(0, 0, room, kHeight);
        // The date chooses its scale when it is resized, which waits while the header is not on
        // screen: the letters' width is taken from the same choice here.
        const int pick = m_date->indexFitting(room);
        // A negative pick means no scale fits; the letters then count as 0 wide and the picture
        // stands at the gap alone, x = 8.
        const int shown = pick >= 0 ? m_date->candidate(pick)->sizeHint().width() : 0;
        m_art->setGeometry(shown + kGap, 0, art.width(), art.height());
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    bool event(QEvent* event) override
    {
        // The date's text or the picture changed size: place them again.
        if (event->type() == QEvent::LayoutRequest) {
            // This widget has no layout of its own, so Qt sends it the children's size changes as
            // this event. They are passed up to the parent layout here and then applied locally.
            updateGeometry();
            place();
            return true;
        }
        return QWidget::event(event);
    }

private:
    static constexpr int kGap = 8;
    // The same 34 as the fixed height of the finish time and "ALL DONE" in the constructor; change
    // them together to keep the two sides of the header level.
    static constexpr int kHeight = 34;
    FittedMatrixReadout* m_date;
    DaypartGlyph* m_art;
};

namespace {

InkLabel* caption(QWidget* parent)
{
    auto* l = new InkLabel(QString(), OV::chalk(), parent);
    l->setFont(Typeface::system(StencilLabel::pointSize(10), QFont::Medium));
    return l;
}

// "doesn't fit": the caution lamp.
QWidget* makeCautionLamp(QWidget* parent)
{
    auto* lamp = new QWidget(parent);
    auto* row = new QHBoxLayout(lamp);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* pip = new GlyphPip(true, DotInk::solid(OV::ignition()), 5, lamp);
    pip->setFixedSize(9, 9);
    row->addWidget(pip, 0, Qt::AlignVCenter);
    row->addWidget(new StencilLabel(QStringLiteral("doesn't fit"), 10, QFont::Medium, OV::ignition(), lamp), 0,
                   Qt::AlignVCenter);
    return lamp;
}

// The hero caption: the label, then the lamp while caution is on.
QWidget* makeHeroCaption(QWidget* parent, InkLabel** label, QWidget** lamp)
{
    // The box belongs to the parent; the label and lamp handed back through the pointers are its
    // children, so the caller keeps them only to update them.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    *label = caption(box);
    *lamp = makeCautionLamp(box);
    row->addWidget(*label, 0, Qt::AlignVCenter);
    row->addWidget(*lamp, 0, Qt::AlignVCenter);
    return box;
}

} // namespace

// The member pointers have no initial values, so every widget must be created here before the
// closing refresh() touches it.
TodayHeader::TodayHeader(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    auto* top = new QHBoxLayout();
    top->setSpacing(0);
    auto* dateColumn = new QVBoxLayout();
    dateColumn->setSpacing(8);
    // The reading row: the date, and beside it the picture of the time of day at the date's scale.
    m_date = new FittedMatrixReadout(QString(), {DayDots::large(), DayDots::medium()}, DotInk::solid(OV::bone()),
                                     std::nullopt, false, 0.45, this);
    m_daypart = new DaypartGlyph(store.now().toLocalTime(), DayDots::large(), this);
    m_reading = new ReadingRow(m_date, m_daypart, this);
    dateColumn->addWidget(m_reading);
    auto* captions = new QHBoxLayout();
    captions->setSpacing(6);
    m_energy = new InkLabel(QString(), OV::chalk(), this);
    m_energy->setFont(Typeface::system(12, QFont::Medium));
    auto* dot = new InkLabel(QStringLiteral("\u00B7"), OV::chalk(), this);
    dot->setFont(Typeface::system(12));
    m_clock = new InkLabel(QString(), OV::chalk(), this);
    m_clock->setFont(Typeface::monospaced(12));
    captions->addWidget(m_energy);
    captions->addWidget(dot);
    captions->addWidget(m_clock);
    captions->addStretch(1);
    dateColumn->addLayout(captions);
    top->addLayout(dateColumn, 1);
    top->addSpacing(20);

    // Holds the finish time, "ALL DONE" and both captions, so a fault can hide them with one call.
    m_hero = new QWidget(this);
    auto* hero = new QVBoxLayout(m_hero);
    hero->setContentsMargins(0, 0, 0, 0);
    hero->setSpacing(8);
    m_finish = new DotMatrixReadout(QString(), DayDots::large(), DotInk::solid(OV::clock()), std::nullopt, true, 0.6, m_hero);
    m_finish->setFixedHeight(34);
    hero->addWidget(m_finish, 0, Qt::AlignRight | Qt::AlignTop);
    m_allDone = new DotMatrixReadout(QStringLiteral("ALL DONE"), DayDots::large(), DotInk::solid(OV::clock()),
                                     std::nullopt, true, 0.7, m_hero);
    m_allDone->setFixedHeight(34);
    hero->addWidget(m_allDone, 0, Qt::AlignRight | Qt::AlignTop);
    m_caption = new FirstFit(m_hero);
    QWidget* withEvents = makeHeroCaption(m_caption, &m_captionEvents, &m_lampEvents);
    QWidget* plain = makeHeroCaption(m_caption, &m_captionPlain, &m_lampPlain);
    // The lamps start hidden and get their fade here, before the first refresh() looks it up
    // through FadePresence::of.
    for (QWidget* lamp : {m_lampEvents, m_lampPlain}) {
        lamp->hide();
        FadePresence::attach(lamp, Motion::crisp(), PresenceLook{0, 8, 0.97}, this);
    }
    m_lampAlone = makeCautionLamp(m_caption);
    // From fullest to barest: caption with the event count, caption without it, then the lamp with
    // no caption.
    m_caption->setCandidates({withEvents, plain, m_lampAlone});
    m_caption->setFixedHeight(18);
    hero->addWidget(m_caption);
    m_emptyCaption = caption(m_hero);
    hero->addWidget(m_emptyCaption, 0, Qt::AlignRight);
    top->addWidget(m_hero, 0, Qt::AlignTop);

    top->addSpacing(20);
    m_gaugeBlock = new QWidget(this);
    m_gaugeBlock->setMinimumWidth(196);
    m_gaugeBlock->setMaximumWidth(250);
    m_gaugeBlock->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* gauge = new QVBoxLayout(m_gaugeBlock);
    gauge->setContentsMargins(0, 6, 0, 0);
    gauge->setSpacing(9);
    m_gauge = new CapsuleGauge(0, 8, m_gaugeBlock);
    gauge->addWidget(m_gauge);
    auto* gaugeCaptions = new QHBoxLayout();
    gaugeCaptions->setSpacing(8);
    m_left = new InkLabel(QString(), OV::chalk(), m_gaugeBlock);
    m_left->setFont(Typeface::system(12));
    m_done = new InkLabel(QString(), OV::chalk(), m_gaugeBlock);
    m_done->setFont(Typeface::system(12));
    gaugeCaptions->addWidget(m_left);
    gaugeCaptions->addStretch(1);
    gaugeCaptions->addWidget(m_done);
    gauge->addLayout(gaugeCaptions);
    top->addWidget(m_gaugeBlock, 0, Qt::AlignTop);
    column->addLayout(top);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(12);
    m_noteBox = new QWidget(this);
    auto* noteLayout = new QVBoxLayout(m_noteBox);
    noteLayout->setContentsMargins(14, 9, 14, 9);
    m_note = new WrappedText(QString(), Typeface::system(13), OV::chalk(), m_noteBox);
    m_note->setMaxLines(2);
    noteLayout->addWidget(m_note);
    Surface::apply(m_noteBox, SurfaceRole::floating);
    bottom->addWidget(m_noteBox, 1, Qt::AlignVCenter);
    // The note fades in and out on the glide spring as it comes and goes.
    m_noteBox->hide();
    FadePresence::attach(m_noteBox, Motion::glide());
    // While the note is shown, its stretch factor of 1 takes the spare width; while it is hidden,
    // this empty stretch does, and the week box stays at the right.
    bottom->addStretch(0);
    m_weekBox = new QWidget(this);
    auto* weekLayout = new QVBoxLayout(m_weekBox);
    weekLayout->setContentsMargins(14, 8, 14, 8);
    m_week = new WeekRow(WeekLoad{}, m_weekBox);
    weekLayout->addWidget(m_week);
    Surface::apply(m_weekBox, SurfaceRole::floating);
    bottom->addWidget(m_weekBox, 0, Qt::AlignVCenter | Qt::AlignRight);
    column->addLayout(bottom);

    Surface::apply(this, SurfaceRole::header);

    // All these signals carry no distinction: each one recomputes the whole header, so refresh()
    // has to stay cheap and repeatable.
    for (auto signal : {&ScheduleStore::nowChanged, &ScheduleStore::queueChanged, &ScheduleStore::contextChanged,
                        &ScheduleStore::errorMessageChanged, &ScheduleStore::completedTodayCountChanged,
                        &ScheduleStore::totalTodayCountChanged, &ScheduleStore::doneLogChanged,
                        &ScheduleStore::calendarChanged})
        connect(&store, signal, this, &TodayHeader::refresh);
    // Fills the empty texts and sets the first visibility, as no signal need arrive before the
    // header is shown.
    refresh();
}

// The clock, energy and note are brought up to date even during a fault; everything after the
// early return is not.
void TodayHeader::refresh()
{
    const QDateTime now = m_store.now().toLocalTime();
    // The C locale gives English names whatever the system language, such as "Tue 3 Mar" in dots
    // and "Tuesday 3 March" for screen readers.
    const QLocale posix = QLocale::c();
    m_date->setText(posix.toString(now, QStringLiteral("ddd d MMM")));
    m_date->setAccessibleName(posix.toString(now, QStringLiteral("dddd d MMMM")));
    m_daypart->setMoment(now);
    // Placed directly as well, because Qt does not post layout requests to a parent that is not
    // visible, and posted ones arrive later.
    m_reading->updateGeometry();
    m_reading->place();
    const EnergyMode mode = DayReadings::energyMode(now.time().hour(), m_store.context().energy);
    m_energy->setText(Casing::sentence(DayReadings::caption(mode)));
    m_clock->setText(posix.toString(now.time(), QStringLiteral("HH:mm")));

    const bool fault = m_store.errorMessage().has_value();
    m_hero->setVisible(!fault);
    m_gaugeBlock->setVisible(!fault);
    m_weekBox->setVisible(!fault);

    const auto note = m_store.dayNote();
    FadePresence::of(m_noteBox)->setShown(note.has_value());
    // A note on its way out keeps its words until it has faded.
    if (note) {
        m_note->setText(note->text);
        m_noteBox->setAccessibleName(QStringLiteral("Today's note: ") + note->text);
    }
    // Hidden readouts keep their last values. When the error clears, its change signal runs this
    // method again, which shows them and fills them in the same pass.
    if (fault)
        return;

    const DayQueue& queue = m_store.queue();
    const bool hasToday = !queue.today.isEmpty();
    if (hasToday) {
        // One flow and one moment feed the time, the day offset and both captions, so they cannot
        // disagree with each other.
        const Commitments::Flow flow = m_store.todayFlow();
        m_finish->setText(Scheduler::wheelsDownReadout(now, flow.finish));
        const int offset = Scheduler::wheelsDownDayOffset(now, flow.finish);
        m_captionEvents->setText(Casing::sentence(Scheduler::wheelsDownLabel(offset, flow.eventsCounted)));
        m_captionPlain->setText(Casing::sentence(Scheduler::wheelsDownLabel(offset, 0)));
        const bool caution = m_store.cautionActive();
        // The lamp beside the caption comes sliding in from the right and goes shrinking toward
        // its leading edge, on the crisp spring; the lamp standing alone, when the caption does
        // not fit, changes with the caption.
        for (QWidget* lamp : {m_lampEvents, m_lampPlain})
            FadePresence::of(lamp)->setShown(caution);
        // choose() below makes its pick visible again, whatever is set here. With caution off, it
        // is the zero width that keeps a picked lone lamp from being seen.
        m_lampAlone->setVisible(caution);
        // The lamp alone says nothing while caution is off.
        m_lampAlone->setFixedWidth(caution ? m_lampAlone->layout()->totalSizeHint().width() : 0);
        // New texts may alter the size hints without resizing the caption, so the choice is made
        // again by hand, after both captions and the lamps are set.
        m_caption->updateGeometry();
        m_caption->choose();
    }
    // "ALL DONE" sweeps in a little slower than a finish time.
    m_finish->setVisible(hasToday);
    // Exactly one of the finish time and "ALL DONE" is visible, each with its own caption,
    // depending on whether today's list is empty.
    m_allDone->setVisible(!hasToday);
    m_caption->setVisible(hasToday);
    m_emptyCaption->setVisible(!hasToday);
    const int completed = m_store.completedTodayCount();
    // With an empty list, 3 completed tasks read "3 done today" and none reads "Nothing
    // scheduled".
    m_emptyCaption->setText(completed < 1 ? QStringLiteral("Nothing scheduled")
                                          : QStringLiteral("%1 done today").arg(completed));

    m_gauge->setProgress(DayReadings::payloadFraction(queue, m_store.context()));
    m_left->setText(DayReadings::leftCaption(queue, m_store.context()));
    m_done->setText(DayReadings::doneCaption(completed, m_store.totalTodayCount(), queue));
    m_week->setWeek(m_store.weekLoad());
}

// Formatted anew from the store's clock, not read back from the dots, so its format has to match
// the one in refresh().
QString TodayHeader::dateText() const
{
    return QLocale::c().toString(m_store.now().toLocalTime(), QStringLiteral("ddd d MMM"));
}

QString TodayHeader::energyCaption() const
{
    return m_energy->text();
}

QString TodayHeader::clockText() const
{
    return m_clock->text();
}

QString TodayHeader::heroText() const
{
    // isVisibleTo asks whether the part would show if the header did, so the answer holds even
    // before the window is opened.
    if (!m_hero->isVisibleTo(this))
        return QString();
    return m_allDone->isHidden() ? m_finish->text() : m_allDone->text();
}

QString TodayHeader::heroCaption() const
{
    if (!m_hero->isVisibleTo(this))
        return QString();
    if (m_emptyCaption->isVisibleTo(this))
        return m_emptyCaption->text();
    // The words follow the candidate that fitted: none for the lone lamp, otherwise the label
    // inside the box on display.
    QWidget* shown = m_caption->shown();
    if (shown == m_lampAlone)
        return QString();
    return (shown && shown->isAncestorOf(m_captionEvents)) ? m_captionEvents->text() : m_captionPlain->text();
}

QString TodayHeader::leftCaption() const
{
    return m_gaugeBlock->isVisibleTo(this) ? m_left->text() : QString();
}

QString TodayHeader::doneCaption() const
{
    return m_gaugeBlock->isVisibleTo(this) ? m_done->text() : QString();
}

// Returns the lamp belonging to the candidate on display, whether or not caution is on; the answer
// can change after a resize.
QWidget* TodayHeader::cautionLamp() const
{
    return m_caption->shown() == m_lampAlone ? m_lampAlone
           : m_lampEvents->parentWidget() == m_caption->shown() ? m_lampEvents
                                                                  : m_lampPlain;
}

QString TodayHeader::dayNoteText() const
{
    // Asks the fade, not the widget's visibility: a note fading out is still on screen with its
    // old words but already counts as gone.
    return FadePresence::of(m_noteBox)->shown() ? m_note->text() : QString();
}

bool TodayHeader::showsReadouts() const
{
    return m_hero->isVisibleTo(this) && m_gaugeBlock->isVisibleTo(this) && m_weekBox->isVisibleTo(this);
}

bool TodayHeader::cautionShown() const
{
    // The check for an empty list is needed because refresh() leaves the lamps as they were when
    // nothing is planned and hides the caption around them.
    return m_hero->isVisibleTo(this) && m_store.cautionActive() && !m_store.queue().today.isEmpty();
}

} // namespace corvantis
