/*
 * Builds the application settings page and keeps its controls in step with the stored settings.
 * Presses on the scheme, readout and sound controls write to Defaults, and refreshFromDefaults,
 * connected to its changed signal, carries stored values back, so a change made elsewhere shows
 * here too. m_hudSelection is the mode that the readout chips and the preview share. The about
 * section adds an update row when there is an update checker, and refreshUpdate redraws that row
 * from the checker's status and gate.
 */
#include "ui/settings/ApplicationPanel.h"

#include "store/ScheduleStore.h"
#include "ui/art/StylePicker.h"
#include "ui/calls/AgentHookupControl.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Transition.h"
#include "ui/design/Typeface.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "ui/settings/HudPreview.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SettingsServices.h"
#include "update/UpdateChecker.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace corvantis {

namespace {

// The same three strings are used to write, to read and to tell in refreshFromDefaults which
// setting changed, so the spellings can't drift apart.
const QString kAppearance = QString::fromLatin1(Defaults::Key::appearance);
const QString kHudMode = QString::fromLatin1(Defaults::Key::hudMode);
const QString kSound = QString::fromLatin1(Defaults::Key::soundEnabled);

// Turns a stored string into a chip selection. "dark" selects its chip, while a value outside the
// list, say "sepia", gives no selection instead of one that matches no chip.
std::optional<QVariant> knownSelection(const QString& value, const QStringList& known)
{
    if (known.contains(value))
        return QVariant(value);
    return std::nullopt;
}

// Puts the label at the leading edge and the trailing widget at the other. The row becomes the
// trailing widget's parent, so callers may create it without one and must not delete it.
QWidget* aboutLine(const QString& label, QWidget* trailing, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new StencilLabel(label, 10, QFont::Medium, OV::chalk(), row));
    line->addStretch(1);
    trailing->setParent(row);
    line->addWidget(trailing);
    return row;
}

} // namespace

// An application that sets no version reads "dev", so the about line shows "Vdev"; with version
// 2.1 it shows "V2.1".
QString ApplicationPanel::appVersion()
{
    const QString v = QCoreApplication::applicationVersion();
    return v.isEmpty() ? QStringLiteral("dev") : v;
}

ApplicationPanel::ApplicationPanel(const SettingsServices& services, QWidget* parent) : QWidget(parent)
{
    Defaults& defaults = Defaults::shared();
    QVBoxLayout* column = SettingsLayout::panelColumn(this);

    // style: the three cards, whose miniatures show the landscape of the store's time
    m_style = new StylePicker(services.store->now(), this);
    // The store pointer is copied out because the lambda outlives this constructor, while the
    // services reference may not. With m_style as the context, the connection ends when the picker
    // is destroyed.
    ScheduleStore* store = services.store;
    connect(store, &ScheduleStore::nowChanged, m_style, [this, store] { m_style->setNow(store->now()); });
    SettingsLayout::section(column, QStringLiteral("style"), m_style);

    // appearance
    {
        QVBoxLayout* l = nullptr;
        QWidget* content = SettingsLayout::column(12, &l, this);
        ChipRow::Config config;
        config.label = QStringLiteral("scheme");
        config.options = {{QStringLiteral("system"), QStringLiteral("auto")},
                          {QStringLiteral("light"), QStringLiteral("light")},
                          {QStringLiteral("dark"), QStringLiteral("dark")}};
        config.emptyText = QStringLiteral("none");
        // Starts with nothing selected. The loop at the end of the constructor fills in the stored
        // scheme.
        m_appearance = new ChipRow(config, std::nullopt, content);
        connect(m_appearance, &ChipRow::selectionWritten, this, [](std::optional<QVariant> chosen) {
            // An empty choice counts as "system", so a definite value is stored and applied each
            // time.
            const QString value = chosen ? chosen->toString() : QStringLiteral("system");
            Defaults::shared().setValue(kAppearance, value);
            applyAppearance(value);
        });
        l->addWidget(m_appearance);
        l->addWidget(new Hint(QStringLiteral("Auto follows the desktop. The tray icon follows the panel it sits in."),
                              OV::whisper(), content));
        SettingsLayout::section(column, QStringLiteral("appearance"), content);
    }

    // tray
    {
        QVBoxLayout* l = nullptr;
        QWidget* content = SettingsLayout::column(12, &l, this);
        ChipRow::Config config;
        config.label = QStringLiteral("readout");
        config.options = {{QStringLiteral("icon"), QStringLiteral("icon only")},
                          {QStringLiteral("compact"), QStringLiteral("time left")},
                          {QStringLiteral("full"), QStringLiteral("task + time")}};
        config.emptyText = QStringLiteral("none");
        // The working copy of the stored mode, filled when the panel is made and written back
        // whenever it changes to a value.
        m_hudSelection = defaults.string(kHudMode, QStringLiteral("compact"));
        // m_hudSelection holds a value from here on, "compact" when nothing is stored, which is
        // why it can be dereferenced here and in the handlers.
        m_readout = new ChipRow(config, QVariant(*m_hudSelection), content);
        l->addWidget(m_readout);
        auto* previewRow = new QHBoxLayout;
        previewRow->setSpacing(8);
        previewRow->addWidget(new StencilLabel(QStringLiteral("Preview"), 9, QFont::Medium, OV::whisper(), content),
                              0, Qt::AlignVCenter);
        m_preview = new HudPreview(*services.store, content);
        m_preview->setMode(m_hudSelection);
        previewRow->addWidget(m_preview, 1);
        l->addLayout(previewRow);
        l->addWidget(new Hint(QStringLiteral("The tray shows the icon; its tooltip and menu carry the readout. "
                                             "Ctrl+Alt+P opens Corvantis. Ctrl+Alt+G replans the day."),
                              OV::whisper(), content));
        connect(m_readout, &ChipRow::selectionWritten, this, [this](std::optional<QVariant> chosen) {
            // An empty choice is ignored: the stored mode and the preview stay as they are, and
            // m_hudSelection never loses its value.
            if (!chosen)
                return;
            Haptics::shared().tick();
            // The preview turns to the chosen readout in a fade on the crisp spring.
            if (m_hudSelection != chosen->toString())
                Transition::crossFade(m_preview, Motion::crisp());
            // Set before Defaults is written. When the change signal leads to refreshFromDefaults,
            // the stored mode already equals the working copy, so no second fade starts.
            m_hudSelection = chosen->toString();
            Defaults::shared().setValue(kHudMode, *m_hudSelection);
            m_preview->setMode(m_hudSelection);
        });
        SettingsLayout::section(column, QStringLiteral("tray"), content);
    }

    // sound
    m_sound = new DotToggle(QStringLiteral("interaction sounds"), QStringLiteral("A tick when you clear a task"), this);
    // Flips the stored value and not the button's own state. With nothing stored the sound counts
    // as on, so the first press stores false. The fallback here must match the one in
    // refreshFromDefaults, or that first press would seem to do nothing.
    connect(m_sound, &QAbstractButton::clicked, this, [] {
        Haptics::shared().tick();
        Defaults::shared().setValue(kSound, !Defaults::shared().boolean(kSound, true));
    });
    SettingsLayout::section(column, QStringLiteral("sound"), m_sound);

    // setup
    m_replay = new TechButton(QStringLiteral("replay"), TechButton::Tone::secondary, true, false);
    // The callback is copied into the lambda, since a press comes long after the services
    // reference was passed in.
    connect(m_replay, &QAbstractButton::clicked, this, [replay = services.replayOnboarding] {
        Haptics::shared().tap();
        if (replay)
            replay();
    });
    // With no callback the button is disabled; the test inside the lambda covers a click that
    // arrives all the same.
    m_replay->setEnabled(bool(services.replayOnboarding));
    SettingsLayout::section(column, QStringLiteral("setup"), SettingsLayout::settingRow(QStringLiteral("replay setup"),
                                   QStringLiteral("The first-run walkthrough, from the top. Nothing is erased."),
                                   nullptr, m_replay, nullptr));

    // about
    SettingsLayout::section(column, QStringLiteral("about"), aboutContent(services));

    connect(&defaults, &Defaults::changed, this, &ApplicationPanel::refreshFromDefaults);
    // The changed signal reports later changes only, so the handler is run by hand once for each
    // key to load the stored values. The mode was read above already, so this pass starts no fade
    // for it.
    for (const QString& key : {kAppearance, kHudMode, kSound})
        refreshFromDefaults(key);
}

QWidget* ApplicationPanel::aboutContent(const SettingsServices& services)
{
    QVBoxLayout* l = nullptr;
    QWidget* content = SettingsLayout::column(8, &l, this);
    l->addWidget(aboutLine(QStringLiteral("Version"),
                           new DotMatrixText(QStringLiteral("V") + appVersion(), {1.6, 1, 2.4},
                                             DotInk::solid(OV::smoke()), std::nullopt, false, 1),
                           content));

    // Without a checker no update row is made and nothing is connected. refreshUpdate uses
    // m_updates and the row's widgets without testing them, so it must run only when this branch
    // has.
    m_updates = services.updates;
    if (m_updates) {
        auto* updateBox = new QWidget(content);
        auto* row = new QHBoxLayout(updateBox);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_updateLine = new InkLabel(QString(), OV::smoke(), updateBox);
        m_updateLine->setFont(Typeface::system(11));
        m_updateLine->setWordWrap(true);
        m_updateAction = new TechButton(QStringLiteral("Check"), TechButton::Tone::secondary, true, true, updateBox);
        row->addWidget(m_updateLine, 1);
        row->addWidget(m_updateAction);
        l->addWidget(updateBox);
        connect(m_updateAction, &QAbstractButton::clicked, this, [this] {
            Haptics::shared().tap();
            // What a press does is decided at the moment of the press, from the gate and the
            // status, not from the button's title. An available update that is not already under
            // way is installed; in every other case the press asks for a new check.
            if (m_updates->gate().kind == UpdateGate::Kind::available && !m_updates->status().busy())
                m_updates->installUpdate();
            else
                m_updates->check(true);
        });
        connect(m_updates, &UpdateChecker::changed, this, &ApplicationPanel::refreshUpdate);
        // Fills the row once now, because the signal only tells of later changes.
        refreshUpdate();
    }

    const ScheduleStore& store = *services.store;
    // Made without a parent; aboutLine gives it one below.
    auto* files = new InkLabel(QString(), OV::smoke());
    files->setFont(Typeface::monospaced(11));
    files->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Goes by the mode that DebugLaunch presents, which may differ from the store's own. A scratch
    // store shows its real folder in the ignition ink so it stands out; otherwise the line is a
    // fixed text and does not read the folder.
    if (DebugLaunch::presented(store.mode()) == StoreMode::scratch) {
        m_filesText = QStringLiteral("override \u00B7 ") + store.schedulerDir();
        files->setColor(OV::ignition());
    } else {
        m_filesText = QStringLiteral("~/scheduler \u00B7 the markdown files");
    }
    files->setText(m_filesText);
    l->addWidget(aboutLine(QStringLiteral("Files"), files, content));
    l->addWidget(new StencilLabel(QStringLiteral("Corvantis, a day planner for people who work beside AI agents"), 9,
                                  QFont::Medium, OV::smoke(), content));
    l->addWidget(new Hint(QStringLiteral("Claude is a trademark of Anthropic, PBC. OpenAI and Codex are trademarks of "
                                         "OpenAI. Cursor is a trademark of Anysphere, Inc. Their marks identify their "
                                         "products; Corvantis is not affiliated with or endorsed by them."),
                          OV::whisper(), content));
    return content;
}

// Empty when there is no update row, as m_updateLine is made only with a checker.
QString ApplicationPanel::updateText() const
{
    return m_updateLine ? m_updateLine->text() : QString();
}

// Works in two steps. The phase first gives the text for work in progress or a failure; then, only
// when idle or failed, the gate may set the text and the button. Each call starts again from
// "Check", shown, in the smoke ink, so nothing carries over from the state before.
void ApplicationPanel::refreshUpdate()
{
    const UpdateStatus& status = m_updates->status();
    const UpdateGate gate = m_updates->gate();
    QString text;
    QString action = QStringLiteral("Check");
    bool actionShown = true;
    Color ink = OV::smoke();
    switch (status.phase) {
    case UpdateStatus::Phase::downloading:
        // Progress is a fraction, rounded to a whole percent: 0.426 becomes 42.6 and shows as 43%.
        // The last percent sign has no digit after it, so arg leaves it as it is.
        text = QStringLiteral("Downloading the update \u2014 %1%").arg(int(std::lround(status.progress * 100)));
        actionShown = false;
        break;
    case UpdateStatus::Phase::installing:
        text = QStringLiteral("Installing the update\u2026");
        actionShown = false;
        break;
    case UpdateStatus::Phase::restarting:
        text = QStringLiteral("Restarting into the new version\u2026");
        actionShown = false;
        break;
    case UpdateStatus::Phase::installed:
        text = status.message;
        actionShown = false;
        break;
    case UpdateStatus::Phase::failed:
        text = QStringLiteral("Update failed: ") + status.message;
        ink = OV::ignition();
        break;
    case UpdateStatus::Phase::idle:
        break;
    }
    // While an update is downloading, installing, restarting or installed, the gate is not
    // consulted, so "Version 2.0 is out." can't replace the progress text.
    if (status.phase == UpdateStatus::Phase::idle || status.phase == UpdateStatus::Phase::failed) {
        switch (gate.kind) {
        case UpdateGate::Kind::available:
            // After a failure the failure text stays and only the button changes to "Install", so
            // the reason can be read and the update tried again. The manifest is read without a
            // test, so this gate kind must come with one.
            if (status.phase == UpdateStatus::Phase::idle)
                text = QStringLiteral("Version %1 is out.").arg(m_updates->manifest()->version.text());
            action = QStringLiteral("Install");
            break;
        case UpdateGate::Kind::elsewhere:
            text = m_updates->elsewhereHint();
            break;
        case UpdateGate::Kind::needsNewerSystem:
            // Both values go in with one arg call, so a percent sign inside the version text can't
            // be taken for the second place. Version 2.0 with a minimum of 6.1 reads "Version 2.0
            // needs a newer system (kernel 6.1 or later)."
            text = QStringLiteral("Version %1 needs a newer system (kernel %2 or later).")
                       .arg(m_updates->manifest()->version.text(), gate.minOS);
            break;
        // A running check comes first, then a failed one, then being up to date, so checking again
        // after a failure says it is checking. In the failed phase the text set above stays.
        case UpdateGate::Kind::current:
            // A feed that could not be read says nothing about being up to date.
            if (status.phase == UpdateStatus::Phase::idle)
                text = m_updates->isChecking()        ? QStringLiteral("Checking for updates\u2026")
                       : m_updates->lastCheckFailed() ? QStringLiteral("Couldn't reach the update service.")
                                                      : QStringLiteral("Up to date.");
            break;
        }
    }
    m_updateLine->setText(text);
    m_updateLine->setColor(ink);
    m_updateAction->setTitle(action);
    m_updateAction->setVisible(actionShown);
    // A press during a check would start another, so the button waits for the check to end,
    // whether it says "Check" or "Install".
    m_updateAction->setEnabled(!m_updates->isChecking());
}

// Brings one setting from Defaults into its control. Keys this panel doesn't show fall through and
// change nothing.
void ApplicationPanel::refreshFromDefaults(const QString& key)
{
    Defaults& defaults = Defaults::shared();
    if (key == kAppearance) {
        m_appearance->setSelection(knownSelection(defaults.string(kAppearance, QStringLiteral("system")),
                                                  {QStringLiteral("system"), QStringLiteral("light"),
                                                   QStringLiteral("dark")}));
    } else if (key == kHudMode) {
        // The working copy follows a change made elsewhere (the tray menu) too.
        const QString stored = defaults.string(kHudMode, QStringLiteral("compact"));
        // Compared before the working copy is updated, so the preview fades only for a real
        // change. If the tray menu turns "compact" into "full" it fades once; after a press in
        // this panel the two are already equal.
        if (m_hudSelection != stored)
            Transition::crossFade(m_preview, Motion::crisp());
        m_hudSelection = stored;
        m_readout->setSelection(QVariant(*m_hudSelection));
        m_preview->setMode(m_hudSelection);
    } else if (key == kSound) {
        // The fallback is true, as in the press handler, so the toggle shows on until the person
        // turns it off.
        m_sound->setOn(defaults.boolean(kSound, true));
    }
}

} // namespace corvantis
