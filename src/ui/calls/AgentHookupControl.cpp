/*
 * Lets a person connect the coding agents on this computer with one switch, and lists the agents
 * found with a state word each. A click stores the new choice in the settings, registers or
 * unregisters the server, reads the agents' status again and rebuilds the rows from it. Changes of
 * the same setting reported by the watched Defaults join that path after the storing step. The
 * stored setting decides whether the hookup is on; the tick box only displays it, and
 * m_lastApplied remembers the value last acted on, so that a repeated report does no work twice.
 */
#include "ui/calls/AgentHookupControl.h"

#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/controls/TickBox.h"
#include "ui/design/AgentMark.h"
#include "ui/design/Casing.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/kit/Defaults.h"
#include "ui/kit/ViewEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace corvantis {
namespace {

constexpr int kCopiedMs = 1400;

// The phrase: selectable, so a person can also copy part of it, in the bone ink of the
// current appearance.
class PhraseLabel : public QLabel {
public:
    // Plain text is forced so that a phrase holding markup characters is shown as written, where
    // QLabel would otherwise guess at rich text.
    PhraseLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }

protected:
    // The ink is resolved on each paint, so a switch between light and dark is picked up without a
    // signal. The palette is set only when the ink differs, because setPalette itself asks for a
    // repaint and would otherwise keep the label painting forever.
    void paintEvent(QPaintEvent* event) override
    {
        const QColor ink = OV::bone().resolve(ViewEnvironment::isDarkFor(this));
        if (palette().color(QPalette::WindowText) != ink) {
            QPalette p = palette();
            p.setColor(QPalette::WindowText, ink);
            p.setColor(QPalette::Text, ink);
            setPalette(p);
        }
        QLabel::paintEvent(event);
    }
};

// Reads the switch from a store that may hand back a bool or text, as QSettings does with its text
// formats. "true" and "TRUE" count as on; a missing key gives empty text and so off, as do a null
// store and text such as "1".
bool storedOn(QSettings* s)
{
    if (!s)
        return false;
    const QVariant v = s->value(AgentIntegration::uplinkKey);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return v.toString().compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

} // namespace

DotToggle::DotToggle(const QString& title, const QString& detail, QWidget* parent)
    : QAbstractButton(parent)
    , m_box(new TickBox(false, 0, OV::smoke().opacity(0.85), TickBox::Tone::ink, this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(m_box, 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* heading = new StencilLabel(title, 10, QFont::Medium, OV::bone(), this);
    auto* sub = new InkLabel(detail, OV::whisper(), this);
    sub->setFont(Typeface::system(11));
    sub->setWordWrap(true);
    m_detail = sub;
    // The children let mouse events through to the button beneath them; without this, a press on
    // the box or on either line would not reach the toggle as a click.
    for (QWidget* w : {static_cast<QWidget*>(m_box), static_cast<QWidget*>(heading), static_cast<QWidget*>(sub)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->addWidget(heading);
    text->addWidget(sub);
    row->addLayout(text, 1);
    setAccessibleName(title);
    // The button keeps no checked state of its own. A click only emits clicked(), and the owner
    // decides what follows and calls setOn(), so the box can't run ahead of the stored setting.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
}

// Changes the display only and emits nothing, so the owner can call it while handling a click or a
// settings change without starting a loop. The accessible description carries the state, since a
// button that isn't checkable reports none.
void DotToggle::setOn(bool on)
{
    m_on = on;
    m_box->setChecked(on);
    m_box->setFill(on ? 1 : 0);
    setAccessibleDescription(on ? QStringLiteral("selected") : QString());
}

void DotToggle::setDetail(const QString& detail)
{
    m_detail->setText(detail);
}

QString DotToggle::detail() const
{
    return m_detail->text();
}

QSize DotToggle::sizeHint() const
{
    return layout()->sizeHint();
}

// Looks the name up in lower case, so the case it arrives in doesn't matter. A name not in the
// table goes to Casing::sentence as it was given, not lowered. The table is built on the first
// call and kept.
QString AgentHookupControl::spelled(const QString& agent)
{
    static const QHash<QString, QString> spellings{{AgentIntegration::claudeCode, QStringLiteral("Claude Code")},
                                                   {AgentIntegration::claudeDesktop, QStringLiteral("Claude Desktop")},
                                                   {AgentIntegration::cursor, QStringLiteral("Cursor")},
                                                   {AgentIntegration::codex, QStringLiteral("Codex")}};
    const auto it = spellings.constFind(agent.toLower());
    return it != spellings.constEnd() ? *it : Casing::sentence(agent);
}

AgentHookupControl::AgentHookupControl(AgentIntegration::Setup setup, Defaults* watch, QWidget* parent)
    : QWidget(parent)
    , m_setup(std::move(setup))
    , m_toggle(new DotToggle(QStringLiteral("Connect agents on this computer"),
                             QStringLiteral("Writes the Corvantis server into the configs below, nothing else"), this))
    , m_rows(new QVBoxLayout)
    , m_copy(new TechButton(QStringLiteral("Copy"), TechButton::Tone::secondary, true, false, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(m_toggle);
    column->addSpacing(4);
    m_rows->setSpacing(12);
    // m_rows was made without a parent; adding it here gives it to the column, which owns it from
    // then on.
    column->addLayout(m_rows);
    column->addSpacing(4);

    auto* phraseRow = new QHBoxLayout;
    phraseRow->setSpacing(12);
    auto* phraseText = new PhraseLabel(QStringLiteral("\u201C") + phrase() + QStringLiteral("\u201D"), this);
    phraseText->setFont(Typeface::monospaced(13));
    phraseText->setContentsMargins(10, 0, 10, 0);
    phraseText->setFixedHeight(30);
    Surface::apply(phraseText, SurfaceRole::well, 10);
    phraseRow->addWidget(phraseText);
    m_copy->setToolTip(QStringLiteral("Copy the phrase"));
    m_copy->setAccessibleName(QStringLiteral("Copy the phrase"));
    phraseRow->addWidget(m_copy);
    phraseRow->addStretch(1);
    column->addLayout(phraseRow);

    // The new value is the opposite of the stored one, not of the drawn one, so a click is right
    // even if the setting has changed since the last repaint.
    connect(m_toggle, &QAbstractButton::clicked, this, [this] { setEnabled(!enabled()); });
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(phrase());
        m_copy->setTitle(QStringLiteral("Copied"));
        // The control is the timer's context object, so the reset is dropped if the control is
        // destroyed before the time is up.
        QTimer::singleShot(kCopiedMs, this, [this] { m_copy->setTitle(QStringLiteral("Copy")); });
    });
    if (watch) {
        connect(watch, &Defaults::changed, this, [this](const QString& key) {
            // Only a value that differs from the last one applied is acted on. If the setting
            // turns true while m_lastApplied is false, apply(true) runs; a second report of true
            // then does nothing.
            if (key == AgentIntegration::uplinkKey && enabled() != m_lastApplied)
                apply(enabled());
        });
    }
    // The starting state is shown without going through apply(), so merely opening the control
    // neither registers nor unregisters anything.
    m_lastApplied = enabled();
    m_toggle->setOn(m_lastApplied);
    refresh();
}

bool AgentHookupControl::enabled() const
{
    return storedOn(m_setup.defaults);
}

// The choice is stored before it is applied, because apply() ends in rebuildRows(), which asks
// enabled() and so reads the store. In the other order, a row would still say "detected" just
// after switching on.
void AgentHookupControl::setEnabled(bool on)
{
    if (m_setup.defaults)
        m_setup.defaults->setValue(AgentIntegration::uplinkKey, on);
    apply(on);
}

// Shared by the click and the watched setting; it doesn't write the setting. The refresh comes
// last so that the status is read after the registration has changed.
void AgentHookupControl::apply(bool on)
{
    m_lastApplied = on;
    m_toggle->setOn(on);
    if (on)
        AgentIntegration::ensureRegistered(m_setup);
    else
        AgentIntegration::unregister(m_setup);
    refresh();
}

void AgentHookupControl::refresh()
{
    m_agents = AgentIntegration::agentStatus(m_setup);
    rebuildRows();
}

void AgentHookupControl::rebuildRows()
{
    // takeAt() hands over the layout item but not its widget, so both have to be released. Widgets
    // go through deleteLater(), which leaves them alive until control is back in the event loop.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        else if (QLayout* l = item->layout()) {
            while (QLayoutItem* inner = l->takeAt(0)) {
                if (inner->widget())
                    inner->widget()->deleteLater();
                delete inner;
            }
        }
        delete item;
    }
    // Cleared before the early return, so rowWords() never keeps words for rows that are gone.
    m_words.clear();
    // No status at all leaves the list blank, which differs from a status without a wired agent:
    // that one gets the "No agents detected" line below.
    if (!m_agents)
        return;
    bool any = false;
    for (const AgentIntegration::AgentState& agent : *m_agents) {
        if (!agent.wired)
            continue;
        any = true;
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        if (const auto vendor = AgentVendors::fromAgent(agent.name))
            line->addWidget(new AgentMark(*vendor, 14, false, row), 0, Qt::AlignVCenter);
        auto* name = new InkLabel(spelled(agent.name), OV::chalk(), row);
        name->setFont(Typeface::system(13, QFont::Medium));
        line->addWidget(name);
        line->addStretch(1);
        QString word;
        Color colour = OV::smoke();
        bool lit = false;
        DotInk pipInk = DotInk::burnInk();
        // An unreadable config outranks the switch. After that the word follows the switch: an
        // agent whose wired flag is set reads "wired" with a lit pip when the switch is on, and
        // "detected" with an unlit one when it is off.
        if (AgentIntegration::unreadableConfigs().contains(agent.name)) {
            word = QStringLiteral("config unreadable");
            colour = OV::ignition();
            pipInk = DotInk::solid(OV::ignition());
        } else if (enabled()) {
            word = QStringLiteral("wired");
            lit = true;
        } else {
            word = QStringLiteral("detected");
        }
        line->addWidget(new GlyphPip(lit, pipInk, 5, row), 0, Qt::AlignVCenter);
        line->addWidget(new StencilLabel(word, 9, QFont::Medium, colour, row), 0, Qt::AlignVCenter);
        m_rows->addWidget(row);
        m_words << word;
    }
    // Also reached when the list has agents but none is wired. This line adds nothing to m_words,
    // so rowWords() stays empty.
    if (!any) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new GlyphPip(false, DotInk::burnInk(), 5, row), 0, Qt::AlignVCenter);
        line->addWidget(new Hint(QStringLiteral("No agents detected on this computer"), OV::smoke(), row), 1);
        m_rows->addWidget(row);
    }
}

} // namespace corvantis
