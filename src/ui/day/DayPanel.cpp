/*
 * Connects the day views to the rest of the app. makePanel() builds the tray's content at once,
 * while registerWithToday() hands over factories that build a card for whatever store and parent
 * they are called with.
 */
#include "ui/day/DayPanel.h"

#include "ui/day/AgentWitnessCard.h"
#include "ui/day/BriefingCardView.h"
#include "ui/day/PostflightView.h"
#include "ui/day/PreflightCardView.h"
#include "ui/day/ProposalsView.h"
#include "ui/day/ScheduleView.h"
#include "ui/today/TodayView.h"

namespace corvantis::DayPanel {

QWidget* makePanel(ScheduleStore& store, std::function<void()> openMainWindow, const TaskServices& services,
                   QWidget* parent)
{
    auto* panel = new ScheduleView(store, std::move(openMainWindow), parent);
    // Attached after the constructor has returned, so code that runs inside that constructor comes
    // before the services are there.
    TaskServices::put(panel, services);
    return panel;
}

void registerWithToday()
{
    using Card = TodayParts::Card;
    TodayParts::setCard(Card::agentWitness,
                        [](ScheduleStore& s, QWidget* parent) { return new AgentWitnessCard(s, parent); });
    TodayParts::setCard(Card::preflight,
                        [](ScheduleStore& s, QWidget* parent) { return new PreflightCardView(s, parent); });
    TodayParts::setCard(Card::briefing,
                        [](ScheduleStore& s, QWidget* parent) { return new BriefingCardView(s, true, parent); });
    TodayParts::setCard(Card::proposals, [](ScheduleStore& s, QWidget* parent) {
        auto* card = new ProposalsView(s, parent);
        // The Today screen scrolls as one.
        card->setDeckScrolls(true);
        return card;
    });
    // Unlike the cards, the sheet is made without a parent, so the receiver must place it. It
    // calls `dismiss` after a successful close or when its close button is used.
    TodayParts::setCloseOut(
        [](ScheduleStore& s, std::function<void()> dismiss) { return new PostflightView(s, std::move(dismiss)); });
}

} // namespace corvantis::DayPanel
