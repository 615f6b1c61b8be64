/*
 * Works out whether the notice about the agent's writing is due, and fades the card in or out to
 * match. Changes of the witness, of the clock and of the two settings keys all lead to refresh(),
 * which asks summary() and shows the card only if it gets one. "Got it" doesn't hide the card
 * itself: it saves the seen flag, and the settings' own signal brings the refresh that does.
 */
#include "ui/day/AgentWitnessCard.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/day/DayCardKit.h"
#include "ui/design/Casing.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/kit/Defaults.h"
#include "ui/design/FadePresence.h"

#include <QBoxLayout>

namespace corvantis {

AgentWitnessCard::AgentWitnessCard(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("agentWitnessCard"));
    auto* panel = DayCardKit::cardPanel(this, true);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto* pip = new GlyphPip(true, DotInk::burnInk(), 5, panel);
    pip->setFixedSize(9, 9);
    row->addWidget(pip, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(
        new StencilLabel(QStringLiteral("Your agent wrote to this list"), 11, QFont::DemiBold, OV::bone(), panel));
    m_line = new StencilLabel(QString(), 9, QFont::Medium, OV::smoke(), panel);
    texts->addWidget(m_line);
    row->addLayout(texts);
    row->addStretch(1);
    auto* gotIt = new TechButton(QStringLiteral("Got it"), TechButton::Tone::accent, true, true, panel);
    gotIt->setAccessibleName(QStringLiteral("Dismiss"));
    connect(gotIt, &QAbstractButton::clicked, this, [] {
        Haptics::shared().tap();
        Defaults::shared().setValue(QLatin1String(seenKey), true);
    });
    m_gotIt = gotIt;
    row->addWidget(gotIt, 0, Qt::AlignVCenter);

    connect(&store, &ScheduleStore::agentWitnessChanged, this, &AgentWitnessCard::refresh);
    // The notice holds for one day only, so the clock alone can end it, with no new witness
    // arriving.
    connect(&store, &ScheduleStore::nowChanged, this, &AgentWitnessCard::refresh);
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(seenKey) || key == QLatin1String(completedOnKey))
            refresh();
    });
    // It comes rising 8 points into place as it fades in, and goes fading out while shrinking
    // toward its leading edge.
    FadePresence::attach(this, Motion::glide(), PresenceLook{8, 0, 0.97});
    // Has to follow the attach above, because refresh() fetches that same presence to set it shown
    // or not.
    refresh();
}

std::optional<AgentWitnessSummary> AgentWitnessCard::summary() const
{
    const Defaults& d = Defaults::shared();
    if (d.boolean(QLatin1String(seenKey), false))
        return std::nullopt;
    if (d.string(QLatin1String(completedOnKey), QString()).isEmpty())
        return std::nullopt;
    const auto& witness = m_store.agentWitness();
    // Compares the days as text, not the moments: a witness from 09:00 still counts at 18:00 but
    // not the next morning. The null test comes first, so the witness is read only if there is
    // one.
    if (!witness || DayCardKit::dayText(witness->at) != DayCardKit::dayText(m_store.now()))
        return std::nullopt;
    return witness;
}

QString AgentWitnessCard::line(const AgentWitnessSummary& summary)
{
    // Counts of zero are left out: 2 new and 1 proposed give "2 new · 1 proposed, waiting for
    // you", 0 and 1 give only the second part, and 0 and 0 give an empty string.
    QStringList parts;
    if (summary.newOpen > 0)
        parts << QString::number(summary.newOpen) + QStringLiteral(" new");
    if (summary.newProposed > 0)
        parts << QString::number(summary.newProposed) + QStringLiteral(" proposed, waiting for you");
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString AgentWitnessCard::countLine() const
{
    // The words before Casing::sentence(), which refresh() applies to the label, so the two may
    // differ in case.
    const auto s = summary();
    return s ? line(*s) : QString();
}

void AgentWitnessCard::refresh()
{
    const auto s = summary();
    FadePresence::of(this)->setShown(s.has_value());
    // Without a summary the old words are left in place, so the line doesn't go blank while the
    // card fades out.
    if (s)
        m_line->setText(Casing::sentence(line(*s)));
}

} // namespace corvantis
