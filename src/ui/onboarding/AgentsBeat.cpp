/*
 * Plays a timed search for agents, then offers to connect those it found. The result is known
 * before anything moves: the constructor reads the agents' status into m_found, and begin() only
 * reveals it row by row until m_settled is set. Then the person leaves or presses connect, where
 * wire() attempts the registration and sets m_wired for good. Clock callbacks and wire() change
 * state and call refresh(), which derives rows, panels and controls from it. Without begin() the
 * beat never settles and none of its three ways on appears.
 */
#include "ui/onboarding/AgentsBeat.h"

#include "agentrecords/AgentContract.h"
#include "ui/calls/AgentHookupControl.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/design/AgentMark.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Presence.h"
#include "ui/design/Surface.h"
#include "ui/design/Transition.h"
#include "ui/design/Typeface.h"
#include "ui/onboarding/AgentScan.h"
#include "ui/onboarding/BeatClock.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>

namespace corvantis {

namespace {

QFont techTitle()
{
    return Typeface::system(13, QFont::Medium);
}

QWidget* dotLine(const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto* dot = new GlyphPip(true, DotInk::solid(OV::whisper()), 4, row);
    dot->setFixedHeight(18);
    h->addWidget(dot, 0, Qt::AlignTop);
    auto* label = new InkLabel(text, OV::chalk(), row);
    label->setFont(techTitle());
    h->addWidget(label, 1, Qt::AlignTop);
    // Wrapping text above asks the layout for height by width; a line never gives its own up.
    row->setMinimumHeight(std::max(18, label->sizeHint().height()));
    return row;
}

// Every text a row's label can show; the column is as wide as the longest.
namespace rowLabel {
const QString found = QStringLiteral("found");
const QString notFound = QStringLiteral("not found");
const QString unreadable = QStringLiteral("config unreadable");
const QString scratch = QStringLiteral("not written in a scratch run");
const QString wired = QStringLiteral("wired");
const QString unwritten = QStringLiteral("couldn't write the config");
} // namespace rowLabel

// Measured with the label's own font, so the column follows whatever font is in use. A text added
// to rowLabel belongs in this list as well, or a longer one could push its row's pips out of line.
int labelColumn(const QFontMetrics& metrics)
{
    int widest = 0;
    for (const QString* text : {&rowLabel::found, &rowLabel::notFound, &rowLabel::unreadable, &rowLabel::scratch,
                                &rowLabel::wired, &rowLabel::unwritten})
        widest = std::max(widest, metrics.horizontalAdvance(*text));
    return widest;
}

} // namespace

// Builds every panel and control up front, including those not due yet, and reads the agents'
// status last; the closing refresh() then hides what has to wait. The setup is kept because wire()
// registers with the same one the scan read. The advance callback is called without a test, so it
// must hold something callable.
AgentsBeat::AgentsBeat(AgentIntegration::Setup setup, std::function<void()> advance, QWidget* parent)
    : OnboardingScaffold(searchingTitle(), parent), m_setup(std::move(setup)), m_advance(std::move(advance))
{
    // The list, and under it what the scan and the wiring bring: each of those opens its room
    // (with the content's spacing in it) as it comes.
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    content()->addWidget(body);
    auto* list = new QWidget(body);
    list->setMaximumWidth(420);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    for (const QString& agent : AgentScan::order()) {
        auto* line = new QWidget(list);
        line->setObjectName(QStringLiteral("agent:") + agent);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        Row r;
        // Rows are keyed by the integration's own name, as m_found and m_lit are; the spelled form
        // serves only the screen and the vendor lookup.
        const QString spelled = AgentHookupControl::spelled(agent);
        // An agent without a known vendor gets a row with no mark, which is why refresh() tests
        // the mark before animating it.
        if (const std::optional<AgentVendor> vendor = AgentVendors::fromAgent(spelled)) {
            r.mark = new AgentMark(*vendor, 14, true, line);
            h->addWidget(r.mark, 0, Qt::AlignVCenter);
        }
        r.name = new InkLabel(spelled, OV::smoke(), line);
        r.name->setFont(techTitle());
        h->addWidget(r.name, 0, Qt::AlignVCenter);
        h->addStretch(1);
        // Two pips share one place in the row, differing in ink. refresh() shows the second one
        // instead of the first when the agent's config is unreadable.
        r.pip = new GlyphPip(false, DotInk::burnInk(), 5, line);
        r.badPip = new GlyphPip(false, DotInk::solid(OV::ignition()), 5, line);
        h->addWidget(r.pip, 0, Qt::AlignVCenter);
        h->addWidget(r.badPip, 0, Qt::AlignVCenter);
        r.label = new StencilLabel(QString(), 9, QFont::Medium, OV::smoke(), line);
        // The labels differ in length; a column as wide as the longest keeps every pip in line.
        r.label->setMinimumWidth(labelColumn(r.label->fontMetrics()));
        h->addWidget(r.label, 0, Qt::AlignVCenter);
        rows->addWidget(line);
        m_rows.insert(agent, r);
    }
    column->addWidget(list);

    // Comes fading in while rising 8 points; goes fading out while shrinking towards its leading edge.
    const PresenceLook look{8, 0, 0.97};
    auto* pitchBox = new QWidget(body);
    auto* pitch = new QVBoxLayout(pitchBox);
    pitch->setContentsMargins(0, 0, 0, 0);
    pitch->setSpacing(12);
    pitch->addWidget(OnboardingText::label(
        QStringLiteral("Connecting Corvantis makes your agent better. It arrives already knowing:"), 12, OV::smoke(), pitchBox));
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    for (const QString& line : AgentScan::pitch())
        lines->addWidget(dotLine(line, pitchBox));
    pitch->addLayout(lines);
    // Counted from the instructions themselves, so the figure follows the text when that changes.
    pitch->addWidget(new Hint(AgentScan::charactersReadout(int(AgentContract::instructions().size()))
                                  + QStringLiteral(" characters, shipped inside the app and re-read every time an agent connects."),
                              OV::whisper(), pitchBox));
    m_pitch = new Presence(pitchBox, Motion::crisp(), look, 20, body);
    m_pitch->setObjectName(QStringLiteral("pitch"));
    column->addWidget(m_pitch);

    m_noAgent = new Presence(
        OnboardingText::label(
            QStringLiteral("The app is complete without one. The phone works without one too. Wire an agent later from Settings."),
            12, OV::smoke(), body),
        Motion::crisp(), look, 20, body);
    m_noAgent->setObjectName(QStringLiteral("noAgent"));
    column->addWidget(m_noAgent);

    auto* phraseBox = new QWidget(body);
    auto* phrase = new QVBoxLayout(phraseBox);
    phrase->setContentsMargins(0, 0, 0, 0);
    phrase->setSpacing(8);
    phrase->addWidget(OnboardingText::label(QStringLiteral("Now open Claude Code and say:"), 12, OV::smoke(), phraseBox));
    auto* say = new QHBoxLayout;
    say->setSpacing(12);
    auto* words = new InkLabel(QStringLiteral("\u201c") + AgentHookupControl::phrase() + QStringLiteral("\u201d"), OV::bone(),
                               phraseBox);
    words->setFont(Typeface::monospaced(13));
    words->setTextInteractionFlags(Qt::TextSelectableByMouse);
    words->setContentsMargins(10, 0, 10, 0);
    words->setFixedHeight(30);
    Surface::apply(words, SurfaceRole::well, 10);
    say->addWidget(words);
    m_copy = new TechButton(QStringLiteral("Copy"), TechButton::Tone::secondary, true, false, phraseBox);
    m_copy->setAccessibleName(QStringLiteral("Copy the phrase"));
    say->addWidget(m_copy);
    say->addStretch(1);
    phrase->addLayout(say);
    m_phrase = new Presence(phraseBox, Motion::crisp(), look, 20, body);
    m_phrase->setObjectName(QStringLiteral("phrase"));
    column->addWidget(m_phrase);

    // All four sit in the control row from the start, and refresh() decides which of them show.
    m_scanPip = new GlyphPip(true, DotInk::burnInk(), 5, this);
    m_scanPip->setFixedHeight(30);
    m_notNow = new TechButton(QStringLiteral("not now"), TechButton::Tone::secondary, true, false, this);
    m_connect = new TechButton(QStringLiteral("connect"), TechButton::Tone::primary, true, false, this);
    m_continue = new TechButton(QStringLiteral("continue"), TechButton::Tone::primary, true, false, this);
    for (QWidget* w : {static_cast<QWidget*>(m_scanPip), static_cast<QWidget*>(m_notNow),
                       static_cast<QWidget*>(m_connect), static_cast<QWidget*>(m_continue)})
        controls()->addWidget(w);

    connect(m_notNow, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        m_advance();
    });
    connect(m_connect, &QAbstractButton::clicked, this, &AgentsBeat::wire);
    connect(m_continue, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().confirm();
        m_advance();
    });
    connect(m_copy, &QAbstractButton::clicked, this, &AgentsBeat::copy);

    // The scan: which agents live here, and whether this run may touch their files at all.
    for (const AgentIntegration::AgentState& state : AgentIntegration::agentStatus(m_setup)) {
        // An agent counts as found when its status says wired. Names outside order() have no row
        // and are left out, so the count in the title agrees with the rows that light up. The list
        // keeps the status's order, which is also the order of the reveals, whatever the order on
        // screen.
        if (state.wired && AgentScan::order().contains(state.name))
            m_found.append(state.name);
    }
    // Asked once and kept: label() needs it to tell a run that may not write configs from a write
    // that failed.
    m_scratch = !AgentIntegration::mayTouchAgentConfigs(m_setup.process);
    refresh();
}

// All the reveals and the settling are scheduled at once, each measured from now, not chained.
// With two agents found the rows light at 0.45 and 0.80 s and the scan settles at 1.20 s; with
// none it settles at 1.05 s without a row having lit.
void AgentsBeat::begin()
{
    for (const auto& [name, at] : AgentScan::timeline(m_found, 0.45, 0.35)) {
        // The name is a binding into the loop's temporary list, so the callback takes its own copy
        // to use after that list is gone.
        BeatClock::after(at, this, [this, name = name] {
            m_lit.insert(name);
            refresh();
        });
    }
    BeatClock::after(AgentScan::settleAt(m_found), this, [this] {
        m_settled = true;
        refresh();
    });
}

// The first case that fits wins. Until the scan settles an unlit row stays blank, as "not found"
// would give the result away early. After connecting, this agent's unreadable config comes before
// m_scratch and m_wrote, which speak for the whole run: one row can read "config unreadable" while
// the others read "wired".
QString AgentsBeat::label(const QString& agent) const
{
    const bool isFound = m_found.contains(agent);
    const bool isLit = m_lit.contains(agent);
    if (!m_settled)
        return isLit ? rowLabel::found : QString();
    if (!isFound)
        return rowLabel::notFound;
    if (!m_wired)
        return rowLabel::found;
    if (AgentIntegration::unreadableConfigs().contains(agent))
        return rowLabel::unreadable;
    if (m_scratch)
        return rowLabel::scratch;
    if (m_wrote)
        return rowLabel::wired;
    return rowLabel::unwritten;
}

// Worked out from the state rather than read off the widgets, so the answer doesn't depend on how
// far a label's blend has come.
QStringList AgentsBeat::rowLabels() const
{
    QStringList out;
    for (const QString& agent : AgentScan::order())
        out.append(label(agent));
    return out;
}

bool AgentsBeat::phraseShown() const
{
    return m_phrase->isShown();
}

bool AgentsBeat::pitchShown() const
{
    return m_pitch->isShown();
}

bool AgentsBeat::noAgentShown() const
{
    return m_noAgent->isShown();
}

// Follows the choice refresh() made between the two pips. A name without a row yields a default
// Row and adds nothing to the map.
GlyphPip* AgentsBeat::rowPip(const QString& agent) const
{
    const Row r = m_rows.value(agent);
    return r.badPip && !r.badPip->isHidden() ? r.badPip : r.pip;
}

// Goes by isHidden(), so a control counts as soon as refresh() wants it, even while the window is
// not on screen. During the scan the list is empty.
QList<TechButton*> AgentsBeat::shownControls() const
{
    QList<TechButton*> out;
    for (TechButton* b : {m_notNow, m_connect, m_continue}) {
        if (!b->isHidden())
            out.append(b);
    }
    return out;
}

// Runs once for each beat. m_wired is set even when the registration fails, so connect gives way
// to continue and nobody is held here; the rows then tell what happened.
void AgentsBeat::wire()
{
    if (m_wired)
        return;
    Haptics::shared().tap();
    // The hookup stays on from now on, whatever this one write manages.
    if (m_setup.defaults)
        m_setup.defaults->setValue(AgentIntegration::uplinkKey, true);
    m_wrote = AgentIntegration::ensureRegistered(m_setup);
    m_wired = true;
    refresh();
}

void AgentsBeat::copy()
{
    // The clipboard gets the bare phrase; the curly quotes around it are added only for the label
    // on screen.
    QApplication::clipboard()->setText(AgentHookupControl::phrase());
    Haptics::shared().tick();
    ++m_copies;
    m_copy->setTitle(QStringLiteral("Copied"));
    BeatClock::after(copiedFor, this, [this] {
        // Each copy runs its own clock; the first to end turns the button back.
        m_copy->setTitle(QStringLiteral("Copy"));
    });
}

// Called after construction, at each reveal, at the settling and after wire(). It works everything
// out anew from the state, so the order in which the flags changed doesn't matter.
void AgentsBeat::refresh()
{
    // Every change here moves on the crisp spring: a row lighting up, the labels settling, what
    // the scan and the wiring bring, and the controls that replace one another.
    const SpringCurve& crisp = Motion::crisp();
    // Until then the title given at construction stays, so the count isn't shown ahead of the
    // rows.
    if (m_settled)
        setTitle(AgentScan::foundTitle(int(m_found.size())));
    // Fetched on each call and not kept, because the registration in wire() may have changed the
    // set since the last one.
    const QSet<QString>& unreadable = AgentIntegration::unreadableConfigs();
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        const bool isLit = m_lit.contains(it.key());
        const bool bad = unreadable.contains(it.key());
        if (it->mark)
            it->mark->animateDimmed(!isLit, crisp);
        it->name->blendTo(it->name->text(), isLit ? OV::chalk() : OV::smoke(), crisp);
        it->pip->setVisible(!bad);
        it->badPip->setVisible(bad);
        // Both pips are animated though one is hidden, so whichever one a later refresh() shows is
        // already lit or unlit as the row needs.
        it->pip->animateLit(isLit, crisp);
        it->badPip->animateLit(isLit, crisp);
        // The colour and the words are chosen apart. An unreadable config turns the label to the
        // ignition colour before anything is connected, while label() still says "found" until
        // m_wired is set.
        it->label->blendTo(label(it.key()), bad ? OV::ignition() : OV::smoke(), crisp);
    }
    // A control that comes fades in; one that goes, goes at once: a picture of it left behind
    // would stay put while the card grows and the row moves away from it.
    const bool anyFound = !m_found.isEmpty();
    // When isHidden() and the wanted state differ, the control already stands as asked: a visible
    // one gives false against true. Without this test each refresh() would fade in again a control
    // that is already there.
    const auto swap = [&crisp](QWidget* control, bool shown) {
        if (control->isHidden() != shown)
            return;
        if (shown)
            Transition::swap(nullptr, control, crisp);
        else
            control->hide();
    };
    // By cases: during the scan only the pip shows; once settled with agents found, "not now" and
    // connect; after connecting, or with none found, continue alone.
    swap(m_scanPip, !m_settled);
    swap(m_notNow, m_settled && anyFound && !m_wired);
    swap(m_connect, m_settled && anyFound && !m_wired);
    swap(m_continue, m_settled && (!anyFound || m_wired));
    // The pitch and the panel for no agents exclude each other, and neither opens before the scan
    // settles. The pitch stays open after connecting.
    m_pitch->setShown(m_settled && anyFound);
    m_noAgent->setShown(m_settled && !anyFound);
    // A run that may not write configs still shows the phrase after connect; a failed write in any
    // other run leaves it closed.
    m_phrase->setShown(m_wired && (m_wrote || m_scratch));
}

} // namespace corvantis
