#include "ui/settings/CapacityEnergySections.h"

#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/controls/DayBandStrip.h"
#include "ui/controls/StepDial.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Transition.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/kit/WaitClock.h"
#include "ui/settings/WriteFault.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvantis {

namespace {

QString hourText(int hour)
{
    return QString::asprintf("%02d:00", hour);
}

// The dial with the highlight the ordering rule leaves on a dial it pushed: a soft ignition
// wash reaching two points beyond the dial.
class NudgeFrame : public QWidget {
public:
    NudgeFrame(QWidget* dial, QWidget* parent) : QWidget(parent)
    {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(2, 2, 2, 2);
        dial->setParent(this);
        l->addWidget(dial);
        connect(&m_wash, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    }
    // The wash comes on with the crisp spring and goes with the glide.
    void setLit(bool lit)
    {
        if (m_lit == lit)
            return;
        m_lit = lit;
        if (ViewEnvironment::reduceMotionFor(this) || !isVisible())
            m_wash.jumpTo(lit ? 1 : 0);
        else
            m_wash.animateTo(lit ? 1 : 0, lit ? Motion::crisp() : Motion::glide());
        update();
    }
    bool isLit() const { return m_lit; }
    double wash() const { return m_wash.value(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const double shown = std::clamp(m_wash.value(), 0.0, 1.0);
        if (shown <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor wash = OV::ignition().resolve(ViewEnvironment::isDarkFor(this));
        wash.setAlphaF(float(0.18 * shown));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(path, wash);
    }

private:
    bool m_lit = false;
    Animator m_wash{0};
};

const EnergyDial kDials[] = {EnergyDial::deepStart, EnergyDial::deepEnd, EnergyDial::lightEnd,
                             EnergyDial::adminEnd};

QString dialLabel(EnergyDial d)
{
    switch (d) {
    case EnergyDial::deepStart:
        return QStringLiteral("deep work from");
    case EnergyDial::deepEnd:
        return QStringLiteral("deep work until");
    case EnergyDial::lightEnd:
        return QStringLiteral("light until");
    case EnergyDial::adminEnd:
        return QStringLiteral("admin until");
    }
    return {};
}

} // namespace

CapacitySection::CapacitySection(ScheduleStore& store, WriteFaultState& faults, QWidget* parent)
    : QWidget(parent), m_store(store), m_faults(faults)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_dial = new StepDial(QStringLiteral("per day"), int(MemoryContext::defaultCapacityMinutes), 30, 720, 30,
                          [](int minutes) { return DurationParser::format(minutes); }, this);
    column->addWidget(m_dial);
    column->addWidget(faults.line(WriteFault::capacity, this));
    connect(m_dial, &StepDial::committed, this, &CapacitySection::commit);
    syncFromStore();
}

void CapacitySection::syncFromStore()
{
    const qint64 minutes = m_store.context().dailyCapacityMinutes;
    m_dial->setValue(int(std::clamp<qint64>(minutes, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

void CapacitySection::commit(int minutes)
{
    if (m_store.setCapacity(minutes)) {
        m_faults.set(std::nullopt);
        return;
    }
    syncFromStore();
    Haptics::shared().confirm();
    m_faults.set(WriteFault::capacity);
}

EnergySection::EnergySection(ScheduleStore& store, WriteFaultState& faults, QWidget* parent)
    : QWidget(parent), m_store(store), m_faults(faults), m_shown(store.context().energy)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* stripHost = new QWidget(this);
    m_stripBox = new QVBoxLayout(stripHost);
    m_stripBox->setContentsMargins(0, 0, 0, 0);
    column->addWidget(stripHost);
    auto* dials = new QVBoxLayout;
    dials->setSpacing(4);
    for (EnergyDial d : kDials) {
        const EnergyRule::Range r = EnergyRule::range(d);
        auto* dial = new StepDial(dialLabel(d), EnergyRule::valueOf(m_shown, d), r.lower, r.upper, 1, hourText);
        auto* frame = new NudgeFrame(dial, this);
        m_dials.insert(d, dial);
        m_frames.insert(d, frame);
        dials->addWidget(frame);
        connect(dial, &StepDial::committed, this, [this, d](int value) { commit(d, value); });
    }
    column->addLayout(dials);
    column->addWidget(faults.line(WriteFault::energy, this));
    show(m_shown);
}

void EnergySection::syncFromStore()
{
    // The store announces the hours a commit wrote while the write is still under way: they are
    // the commit's, and move.
    if (m_committing)
        showMoving(m_store.context().energy);
    else
        show(m_store.context().energy);
}

void EnergySection::show(const EnergyBlocks& blocks)
{
    m_shown = blocks;
    for (EnergyDial d : kDials)
        m_dials.value(d)->setValue(EnergyRule::valueOf(blocks, d));
    rebuildStrip();
}

void EnergySection::showMoving(const EnergyBlocks& blocks)
{
    // The hours the ordering settled on come on the glide spring: every dial whose hour changes
    // (the one moved, when it sprang back, and those it pushed) and the strip cross-fade from
    // what they showed to the new hours.
    for (EnergyDial d : kDials) {
        if (m_dials.value(d)->value() != EnergyRule::valueOf(blocks, d))
            Transition::crossFade(m_frames.value(d), Motion::glide());
    }
    if (!(blocks == m_shown))
        Transition::crossFade(m_stripBox->parentWidget(), Motion::glide());
    show(blocks);
}

void EnergySection::rebuildStrip()
{
    const QList<DayBandStrip::Band> bands{
        {QStringLiteral("deep"), m_shown.deepWorkStart, m_shown.deepWorkEnd, DotInk::burnInk()},
        {QStringLiteral("light"), m_shown.deepWorkEnd, m_shown.lightEnd, DotInk::solid(OV::bone())},
        {QStringLiteral("admin"), m_shown.lightEnd, m_shown.adminEnd, DotInk::solid(OV::smoke())}};
    if (m_strip)
        m_strip->deleteLater();
    m_strip = new DayBandStrip(bands, 0, 24, 10, 0.34, true, true, m_stripBox->parentWidget());
    m_strip->setObjectName(QStringLiteral("energyTimeline"));
    m_stripBox->addWidget(m_strip);
}

void EnergySection::commit(EnergyDial moved, int value)
{
    // The rule runs on the hours memory.md holds at the moment of the write, not on what the
    // dials last showed: a boundary the person did not move is written only when the rule
    // pushed it, so an hour changed elsewhere meanwhile (by an agent, by sync) is never undone.
    std::optional<EnergyRule::Outcome> outcome;
    m_committing = true;
    const bool written = m_store.changeEnergy([&](const EnergyBlocks& held) {
        outcome = EnergyRule::apply(held, moved, value);
        return outcome->blocks;
    });
    m_committing = false;
    if (written) {
        showMoving(m_store.context().energy);
        if (outcome)
            flashNudge(outcome->nudged);
        m_faults.set(std::nullopt);
        return;
    }
    showMoving(m_store.context().energy);
    Haptics::shared().confirm();
    m_faults.set(WriteFault::energy);
}

void EnergySection::flashNudge(const QSet<EnergyDial>& dials)
{
    if (dials.isEmpty())
        return;
    m_nudged = dials;
    for (EnergyDial d : kDials)
        static_cast<NudgeFrame*>(m_frames.value(d))->setLit(m_nudged.contains(d));
    // Each flash clears on its own wait; an earlier one ending first also ends a later one.
    WaitClock::after(nudgeMs / 1000.0, this, [this] {
        m_nudged.clear();
        for (EnergyDial d : kDials)
            static_cast<NudgeFrame*>(m_frames.value(d))->setLit(false);
    });
}

} // namespace corvantis
