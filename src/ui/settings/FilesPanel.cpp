/*
 * Shows where the vault lies, the files in it, the git switch and a folding diagnostics list.
 * readDiagnostics takes a snapshot of drift, recent operations and tripwire counts from the store,
 * and refresh draws from that snapshot together with the stored defaults. The two switches never
 * redraw themselves: a click writes the default, and the change signal leads back to refresh, so a
 * default changed elsewhere shows the same way.
 */
#include "ui/settings/FilesPanel.h"

#include "store/ScheduleStore.h"
#include "ui/calls/AgentHookupControl.h"
#include "ui/controls/Buttons.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/FoldBox.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/kit/Defaults.h"
#include "ui/settings/SettingsLayout.h"
#include "util/SupportPaths.h"

#include <QDir>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

namespace corvantis {

namespace {

// Click handlers write under these keys and the change handler compares against them, so both
// sides must use the same constants or a click would not redraw.
const QString kGit = QString::fromLatin1(Defaults::Key::autoGitEnabled);
const QString kDiagnostics = QString::fromLatin1(Defaults::Key::filesDiagnosticsOpen);
// How many operations a snapshot asks the ledger for.
constexpr int kOpsShown = 50;


// The diagnostics header: one button across the row.
class HeaderButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;
    // The size comes from the row laid out inside the button; with no layout, the invalid size
    // means no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }

protected:
    // QAbstractButton leaves painting pure virtual, so an override is required; it stays empty
    // because the child labels draw the row.
    void paintEvent(QPaintEvent*) override {}
};

InkLabel* monoLabel(const QString& text, double size, const Color& color, QWidget* parent)
{
    auto* label = new InkLabel(text, color, parent);
    label->setFont(Typeface::monospaced(size));
    return label;
}

} // namespace

// Origin is tested before the verb: a reimport reads "index repaired" whatever it did, and refresh
// colours those rows in ignition by the same test.
QString FilesPanel::word(const OpDigest& op)
{
    if (op.origin == Op::Origin::reimport)
        return QStringLiteral("index repaired");
    switch (op.verb) {
    case Op::Verb::add:
        return QStringLiteral("added");
    case Op::Verb::edit:
        return QStringLiteral("edited");
    case Op::Verb::complete:
        return QStringLiteral("completed");
    case Op::Verb::uncomplete:
        return QStringLiteral("reopened");
    case Op::Verb::accept:
        return QStringLiteral("accepted");
    case Op::Verb::reject:
        return QStringLiteral("rejected");
    case Op::Verb::remove:
        return QStringLiteral("removed");
    case Op::Verb::move:
        return QStringLiteral("moved");
    }
    return {};
}

// Decided in order: sync first, then a named actor, then the origin. A synced operation whose
// actor is "user" must read "another device", since that user was not at this one.
QString FilesPanel::who(const OpDigest& op)
{
    if (op.origin == Op::Origin::sync)
        return QStringLiteral("another device");
    if (op.actor)
        return *op.actor == QStringLiteral("user") ? QStringLiteral("you") : *op.actor;
    switch (op.origin) {
    case Op::Origin::app:
        return QStringLiteral("you");
    case Op::Origin::import:
        return QStringLiteral("your editor");
    case Op::Origin::reimport:
        return QStringLiteral("the index");
    // Already answered at the top; listed so the switch covers each origin, and it would reach the
    // same words below.
    case Op::Origin::sync:
        break;
    }
    return QStringLiteral("another device");
}

// Gives the stamp's local time of day as HH:MM. At 23:00 UTC with an offset of two hours, 82800 +
// 7200 = 90000, which leaves 3600 after the division by a day: "01:00".
QString FilesPanel::hlcClock(const HLC& stamp)
{
    const qint64 seconds = qint64(stamp.ms / 1000);
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    // The offset is the one in force at the stamp's own instant, so an operation from summer time
    // keeps its clock time when read in winter.
    const qint64 offset = QTimeZone::systemTimeZone().offsetFromUtc(instant);
    qint64 day = (seconds + offset) % 86400;
    // The remainder keeps the sign of the sum: 3600 seconds with an offset of -18000 gives -14400,
    // and adding a day makes it 72000, or 20:00.
    if (day < 0)
        day += 86400;
    return QString::asprintf("%02d:%02d", int(day / 3600), int((day / 60) % 60));
}

// Matches the store's tripwire names letter for letter. A watched name with a count above zero
// lights the panel; other names are still listed, but in smoke and without opening anything.
bool FilesPanel::isWatched(const QString& tripwire)
{
    return tripwire == QStringLiteral("de-anchors") || tripwire == QStringLiteral("resurrections") ||
           tripwire == QStringLiteral("remote refused");
}

FilesPanel::FilesPanel(ScheduleStore& store, Reveal reveal, QWidget* parent)
    : QWidget(parent), m_store(store), m_revealFolder(std::move(reveal))
{
    QVBoxLayout* l = nullptr;
    QWidget* content = SettingsLayout::column(8, &l, nullptr);

    auto* vaultRow = new QHBoxLayout;
    vaultRow->setSpacing(12);
    // The shortened form is for reading only; the Reveal click passes on the full folder from the
    // store.
    m_pathText = SupportPaths::fromHome(store.schedulerDir());
    auto* path = new InkLabel(m_pathText, OV::chalk(), content);
    path->setFont(Typeface::monospaced(13, QFont::Medium));
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // With the width hint ignored, a long path takes what room the row has and doesn't widen the
    // panel.
    path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    vaultRow->addWidget(path, 1);
    vaultRow->addSpacing(8);
    m_reveal = new TechButton(QStringLiteral("Reveal"), TechButton::Tone::secondary, true, false, content);
    m_reveal->setToolTip(QStringLiteral("Show the folder in your file manager"));
    vaultRow->addWidget(m_reveal);
    l->addLayout(vaultRow);
    l->addWidget(new Hint(QStringLiteral("Your iPhone reads the same files through your account."), OV::whisper(),
                          content));

    l->addSpacing(4);
    const std::pair<const char*, const char*> files[] = {
        {"todos.md", "Your task list"}, {"memory.md", "Projects, priorities, capacity"}, {"done.md", "Completion log"}};
    for (const auto& [name, description] : files) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* n = monoLabel(QString::fromLatin1(name), 11, OV::chalk(), content);
        n->setFont(Typeface::monospaced(11, QFont::Medium));
        // One width for the three names lines their descriptions up in a column.
        n->setFixedWidth(84);
        row->addWidget(n);
        row->addWidget(new Hint(QString::fromLatin1(description), OV::whisper(), content), 1);
        l->addLayout(row);
    }

    l->addSpacing(12);
    m_git = new DotToggle(QStringLiteral("Auto-commit changes to git"),
                          QStringLiteral("Every change becomes a diff \u2014 Claude included"), content);
    l->addWidget(m_git);
    l->addSpacing(12);

    m_header = new HeaderButton(content);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setAccessibleName(QStringLiteral("Diagnostics"));
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    headerRow->addWidget(new StencilLabel(QStringLiteral("Diagnostics"), 10, QFont::Medium, OV::chalk(), m_header));
    headerRow->addStretch(1);
    // A widget of its own, so refresh can empty and refill the right end without touching the
    // "Diagnostics" label.
    m_headerTrail = new QWidget(m_header);
    auto* trail = new QHBoxLayout(m_headerTrail);
    trail->setContentsMargins(0, 0, 0, 0);
    trail->setSpacing(8);
    headerRow->addWidget(m_headerTrail);
    l->addWidget(m_header);

    m_diagnostics = new QWidget;
    m_diagnosticsLayout = new QVBoxLayout(m_diagnostics);
    m_diagnosticsLayout->setContentsMargins(0, 0, 0, 0);
    m_diagnosticsLayout->setSpacing(8);
    // The diagnostics unfold under their header and fold away on the glide spring.
    m_diagnosticsFold = new FoldBox(m_diagnostics, Motion::glide(), false, FoldBox::fadingInPlace, content);
    l->addWidget(m_diagnosticsFold);

    SettingsLayout::bare(SettingsLayout::panelColumn(this), content);

    // The callback may be empty; the click then gives its tap and nothing more.
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        if (m_revealFolder)
            m_revealFolder(m_store.schedulerDir(), m_reveal);
    });
    // A key never written counts as on. The fallback of true must match the one in refresh, or the
    // first click would store the state already shown.
    connect(m_git, &QAbstractButton::clicked, this, [] {
        Haptics::shared().tick();
        Defaults::shared().setValue(kGit, !Defaults::shared().boolean(kGit, true));
    });
    // Flips the stored preference even while the panel is lit. The list stays open then, and the
    // preference takes effect once nothing is lit.
    connect(m_header, &QAbstractButton::clicked, this, [] {
        Haptics::shared().tick();
        Defaults::shared().setValue(kDiagnostics, !Defaults::shared().boolean(kDiagnostics, false));
    });
    // Redraws from the snapshot already held, without asking the ledger again. Passing this as
    // context ends the connection when the panel is destroyed.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == kGit || key == kDiagnostics)
            refresh();
    });
    // Fills the snapshot and the header before the panel is first shown.
    readDiagnostics();
}

void FilesPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A snapshot each time the panel comes on screen; it does not follow the index meanwhile.
    readDiagnostics();
}

void FilesPanel::readDiagnostics()
{
    // The store may have no ledger; drift then reads as 0 and the list says nothing is recorded,
    // while the tripwires still come from the store itself.
    Ledger* ledger = m_store.ledger();
    m_drift = ledger ? ledger->driftCount() : 0;
    m_ops = ledger ? ledger->recentOps(kOpsShown) : std::vector<OpDigest>{};
    m_tripwires = m_store.tripwires();
    refresh();
}

// Any drift is enough, or a watched tripwire above zero: "de-anchors" at 2 lights the panel, while
// an unwatched name at 5 does not.
bool FilesPanel::isLit() const
{
    if (m_drift > 0)
        return true;
    for (const auto& [name, count] : m_tripwires) {
        if (count > 0 && isWatched(name))
            return true;
    }
    return false;
}

// Being lit overrides a stored choice to keep the diagnostics folded; refresh opens the fold on
// the same condition.
bool FilesPanel::showsDiagnostics() const
{
    return isLit() || Defaults::shared().boolean(kDiagnostics, false);
}

QString FilesPanel::headerText() const
{
    return m_headerText;
}

// Header and fold are brought up to date each time; the rows below are rebuilt only when the
// diagnostics are to be open.
void FilesPanel::refresh()
{
    m_git->setOn(Defaults::shared().boolean(kGit, true));
    const bool lit = isLit();
    const bool open = Defaults::shared().boolean(kDiagnostics, false);

    QLayout* trail = m_headerTrail->layout();
    // takeAt hands over the layout item but not its widget, so both need releasing. The widget
    // goes by deleteLater because this can run inside the header's own click, with events for that
    // label still under way.
    while (QLayoutItem* item = trail->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // Lit, the header offers no "show" or "hide", since the list can't be folded until the cause
    // is gone.
    if (lit) {
        m_headerText = QStringLiteral("needs a look");
        trail->addWidget(new StencilLabel(m_headerText, 9, QFont::Medium, OV::ignition(), m_headerTrail));
    } else {
        m_headerText = QStringLiteral("index healthy \u00B7 drift ") + QString::number(m_drift);
        trail->addWidget(new StencilLabel(m_headerText, 9, QFont::Medium, OV::whisper(), m_headerTrail));
        trail->addWidget(new StencilLabel(open ? QStringLiteral("hide") : QStringLiteral("show"), 9, QFont::Medium,
                                          OV::smoke(), m_headerTrail));
        // Joins the words of both labels into one string: with drift 0 and the list folded it
        // reads "index healthy · drift 0 show".
        m_headerText += open ? QStringLiteral(" hide") : QStringLiteral(" show");
    }
    // The labels are new on each refresh, so the attribute has to be set again; with it, the mouse
    // passes through them to the header button.
    for (QWidget* w : m_headerTrail->findChildren<QWidget*>())
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Cleared before the early return, so a folded list reports no texts even while its old rows
    // are still folding out of sight.
    m_rowTexts.clear();
    m_noteTexts.clear();
    m_diagnosticsFold->setOpen(lit || open);
    // Folding, the rows stay until they are out of sight; they are read afresh when shown again.
    if (!(lit || open))
        return;
    // Spacing items come out here too and have no widget, hence the check.
    while (QLayoutItem* item = m_diagnosticsLayout->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }

    auto* driftValue = new DotMatrixText(QString::number(m_drift), {1.6, 1, 2.4},
                                         DotInk::solid(m_drift != 0 ? OV::ignition() : OV::smoke()));
    m_diagnosticsLayout->addWidget(SettingsLayout::settingRow(
        QStringLiteral("index drift"),
        QStringLiteral("How often the local index failed to reproduce one of these files. Zero is the goal"), nullptr,
        driftValue, m_diagnostics));

    // Tripwires at zero are left out, and with none above zero the whole "index notes" row is
    // skipped.
    QList<std::pair<QString, qint64>> counted;
    for (const auto& t : m_tripwires) {
        if (t.second > 0)
            counted.append(t);
    }
    if (!counted.isEmpty()) {
        auto* notes = new QWidget;
        auto* row = new QHBoxLayout(notes);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        for (const auto& [name, count] : counted) {
            const QString text = name + u' ' + QString::number(count);
            m_noteTexts << text;
            row->addWidget(new StencilLabel(text, 9, QFont::Medium, isWatched(name) ? OV::ignition() : OV::smoke(),
                                            notes));
        }
        m_diagnosticsLayout->addWidget(SettingsLayout::settingRow(
            QStringLiteral("index notes"), QStringLiteral("What the index counted in your files. A lit number is worth a look"),
            nullptr, notes, m_diagnostics));
    }

    m_diagnosticsLayout->addSpacing(4);
    m_diagnosticsLayout->addWidget(
        new StencilLabel(QStringLiteral("what changed"), 10, QFont::Medium, OV::chalk(), m_diagnostics));
    // Tested after the drift and notes rows are added, so an empty history still shows those.
    if (m_ops.empty()) {
        m_diagnosticsLayout->addWidget(new Hint(QStringLiteral("Nothing recorded yet."), OV::whisper(), m_diagnostics));
        return;
    }
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    for (const OpDigest& op : m_ops) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        const QString clock = hlcClock(op.hlc);
        const QString verb = word(op);
        // Actor names can be of any length; cutting at 18 characters leaves room for the title.
        const QString author = who(op).left(18);
        row->addWidget(monoLabel(clock, 11, OV::whisper(), list));
        row->addWidget(new StencilLabel(verb, 9, QFont::Medium,
                                        op.origin == Op::Origin::reimport ? OV::ignition() : OV::smoke(), list));
        auto* title = new InkLabel(op.title, OV::chalk(), list);
        title->setFont(Typeface::system(11));
        // The title takes the width the fixed texts leave and can shrink, so a long one doesn't
        // widen the list.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(title, 1);
        row->addSpacing(8);
        row->addWidget(monoLabel(author, 11, OV::whisper(), list));
        rows->addLayout(row);
        // Keeps the texts as shown, left to right, with the author already cut.
        m_rowTexts.append({clock, verb, op.title, author});
    }
    QScrollArea* scroll = SettingsLayout::scroll(list, true, m_diagnostics);
    // Measured once the rows are in, since the hint depends on them. A list 90 high gets exactly
    // 90; one of 400 is held to 160 and scrolls.
    const int wanted = rows->sizeHint().height();
    scroll->setFixedHeight(std::min(160, wanted));
    m_diagnosticsLayout->addWidget(scroll);
}

} // namespace corvantis
