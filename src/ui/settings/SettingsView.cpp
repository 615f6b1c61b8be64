/*
 * Builds the two halves of the settings window and keeps them in step with the route. A click on
 * an index row or setup step only sets the route's category; categoryChanged then comes back to
 * swap the panel and list the index again, so requests from elsewhere take the same path. The
 * index is thrown away and rebuilt on each change of search, store, account or agent switch, while
 * panels are made on first show and kept. A requested section is scrolled to one event loop turn
 * later.
 */
#include "ui/settings/SettingsView.h"

#include "accounts/AccountService.h"
#include "store/ScheduleStore.h"
#include "ui/calls/CallsSetup.h"
#include "ui/controls/Fields.h"
#include "ui/controls/TickBox.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Transition.h"
#include "ui/design/Typeface.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "ui/settings/SettingsDesktop.h"
#include "ui/settings/AccountPanel.h"
#include "ui/settings/AgentsPanel.h"
#include "ui/settings/ApplicationPanel.h"
#include "ui/settings/FilesPanel.h"
#include "ui/settings/SchedulerPanel.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/settings/SettingsRoute.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

namespace corvantis {

// One row of the index: the category's icon, lit while selected, and its title.
class IndexRow : public QAbstractButton {
public:
    IndexRow(SettingsCategory category, bool selected, QWidget* parent) : QAbstractButton(parent)
    {
        setFixedHeight(34);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(SettingsCategories::title(category));
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(10, 0, 10, 0);
        line->setSpacing(8);
        auto* icon = new PixelIconView(SettingsCategories::icon(category), selected, OV::smoke(), this);
        line->addWidget(icon, 0, Qt::AlignVCenter);
        auto* title = new StencilLabel(SettingsCategories::title(category), 11,
                                       selected ? QFont::DemiBold : QFont::Medium, selected ? OV::bone() : OV::chalk(),
                                       this);
        line->addWidget(title, 1, Qt::AlignVCenter);
        // Without this the icon and title would receive the mouse instead of the row, since child
        // widgets get events first.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (selected) {
            Surface::apply(this, SurfaceRole::selected);
            setAccessibleDescription(QStringLiteral("selected"));
        }
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override must exist; the child widgets
    // draw the row.
    void paintEvent(QPaintEvent*) override {}
};

namespace {

// A step of the setup strip: an empty tick box, its title and what it leads to.
class StepButton : public QAbstractButton {
public:
    StepButton(const SettingsView::SetupStep& step, QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(step.title);
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new TickBox(false, 0, OV::smoke().opacity(0.85), TickBox::Tone::ink, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = new InkLabel(step.title, OV::chalk(), this);
        title->setFont(Typeface::system(12, QFont::Medium));
        texts->addWidget(title);
        texts->addWidget(new Hint(step.detail, OV::whisper(), this));
        line->addLayout(texts, 1);
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    // Passes on the layout's height for the given width, so the step grows if its text needs more
    // lines in the narrow index.
    int heightForWidth(int w) const override { return layout()->totalHeightForWidth(w); }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// Empties a layout whose items hold widgets. Deletion is deferred because rebuildIndex can run
// inside the click of a row that is being removed; hiding takes the widget off the screen until
// then. Deleting the item frees only the layout's wrapper, not the widget.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace

SettingsView::SettingsView(SettingsRoute& route, SettingsServices services, QWidget* parent)
    : QWidget(parent), m_route(route), m_services(std::move(services)), m_shown(route.category())
{
    // The store must not be null: isFirstRun and setupSteps dereference it without a check, unlike
    // the account.
    Q_ASSERT(m_services.store);
    // The resolved hookup lives in m_agents, which both agentUplinkOn and the agents panel use, so
    // they read the same switch. m_services.agents may stay empty.
    m_agents = m_services.agents ? *m_services.agents : CallsSetup::hookup(m_services.settings);
    if (!m_services.reveal)
        m_services.reveal = SettingsDesktop::revealFolder;
    if (!m_services.chooseFolder)
        m_services.chooseFolder = SettingsDesktop::chooseFolder;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildIndex());
    row->addWidget(buildPane(), 1);

    ScheduleStore& store = *m_services.store;
    connect(&store, &ScheduleStore::contextChanged, this, &SettingsView::rebuildIndex);
    connect(&store, &ScheduleStore::doneLogChanged, this, &SettingsView::rebuildIndex);
    if (m_services.account)
        connect(m_services.account, &AccountService::accountChanged, this, &SettingsView::rebuildIndex);
    // Defaults reports each key that changes; only the agent switch alters what the index says, in
    // the wording of its setup step.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == AgentIntegration::uplinkKey)
            rebuildIndex();
    });
    // The order matters: showCategory updates m_shown, and rebuildIndex reads m_shown to decide
    // which row is lit.
    connect(&m_route, &SettingsRoute::categoryChanged, this, [this](SettingsCategory c) {
        showCategory(c);
        rebuildIndex();
    });
    connect(&m_route, &SettingsRoute::sectionRequested, this, &SettingsView::scrollToRequestedSection);

    // Both calls work from m_shown, which the initializer list took from the route, so a category
    // chosen before the view existed is lit and shown at once.
    rebuildIndex();
    showCategory(m_shown);
}

SettingsView::~SettingsView() = default;

QWidget* SettingsView::buildIndex()
{
    auto* index = new QWidget(this);
    index->setFixedWidth(204);
    Surface::apply(index, SurfaceRole::rail);
    auto* column = new QVBoxLayout(index);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(8, 20, 8, 4);
    header->setSpacing(12);
    auto* caption = new StencilLabel(QStringLiteral("Settings"), 12, QFont::DemiBold, OV::bone(), index);
    caption->setContentsMargins(10, 0, 10, 0);
    header->addWidget(caption);
    m_search = new TechField(QStringLiteral("Search"), 12, false, index);
    m_search->setAccessibleName(QStringLiteral("Search settings"));
    header->addWidget(m_search);
    column->addLayout(header);

    auto* list = new QWidget;
    m_indexList = new QVBoxLayout(list);
    m_indexList->setContentsMargins(0, 12, 0, 12);
    m_indexList->setSpacing(4);
    m_indexList->setAlignment(Qt::AlignTop);
    QScrollArea* scroll = SettingsLayout::scroll(list, false, index);
    column->addWidget(scroll, 1);

    // Each edit lists the index again; the selected category and its panel stay as they are, even
    // when the search hides their row.
    connect(m_search, &QLineEdit::textChanged, this, &SettingsView::rebuildIndex);
    return index;
}

QWidget* SettingsView::buildPane()
{
    m_paneContent = new QWidget;
    auto* stack = new QVBoxLayout(m_paneContent);
    // The panels keep their own gutters, so their cards' shadows have room.
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(SettingsLayout::gutter, 20, SettingsLayout::gutter + 30, 0);
    header->setSpacing(8);
    m_heading = new FittedMatrixReadout(QString(), {DotScale{3.2, 1.8, 4.4}, DotScale{2.2, 1.3, 3.2}},
                                        DotInk::solid(OV::bone()), std::nullopt, false, 0.45, m_paneContent);
    header->addWidget(m_heading);
    m_blurb = new InkLabel(QString(), OV::smoke(), m_paneContent);
    m_blurb->setFont(Typeface::system(12));
    m_blurb->setWordWrap(true);
    header->addWidget(m_blurb);
    stack->addLayout(header);
    stack->addSpacing(32 - SettingsLayout::shadowRoom);
    m_panelHost = new QVBoxLayout;
    m_panelHost->setContentsMargins(0, 0, 0, 0);
    m_panelHost->setSpacing(0);
    stack->addLayout(m_panelHost);
    // Takes up the spare height, so a panel shorter than the pane stays at the top.
    stack->addStretch(1);
    m_pane = SettingsLayout::scroll(m_paneContent, false, this);
    return m_pane;
}

// Reads the switch from the hookup's own settings when it has them, otherwise from the shared
// defaults. Settings kept in a text file can come back as strings, so a value that is not a bool
// counts as on only when it reads exactly "true"; an unset key gives an empty string and so off.
bool SettingsView::agentUplinkOn() const
{
    if (m_agents.defaults) {
        const QVariant v = m_agents.defaults->value(AgentIntegration::uplinkKey);
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        return v.toString() == QStringLiteral("true");
    }
    return Defaults::shared().boolean(AgentIntegration::uplinkKey, false);
}

bool SettingsView::isFirstRun() const
{
    const ScheduleStore& store = *m_services.store;
    if (m_services.account && m_services.account->account())
        return false;
    if (store.context().projects.size() >= 2)
        return false;
    const std::optional<DoneDay> today = store.todayDoneDay();
    // No record for today counts the same as a record without a preflight. Signed out with one
    // project and no record is a first run; a second project ends it whatever the record says.
    return !today || !today->preflight;
}

// Lists what is still open, independent of isFirstRun. The agent step is always included and only
// its detail changes with the switch. Signed out with no projects gives three steps, signed out
// with one project gives two, and signed in with projects leaves the agent step alone.
QList<SettingsView::SetupStep> SettingsView::setupSteps() const
{
    QList<SetupStep> steps;
    if (m_services.store->context().projects.isEmpty())
        steps.append({SettingsCategory::scheduler, QStringLiteral("Name your projects"),
                      QStringLiteral("The scheduler sorts the day by them")});
    steps.append({SettingsCategory::agents, QStringLiteral("Meet your agent"),
                  agentUplinkOn() ? QStringLiteral("It already reads your day \u2014 here is the phrase")
                                  : QStringLiteral("Switch it on above, then hand it the phrase")});
    if (!(m_services.account && m_services.account->account()))
        steps.append({SettingsCategory::account, QStringLiteral("Sign in"), QStringLiteral("Sync with your iPhone")});
    return steps;
}

// Answers for the index as last built, not by working out the first run again; showsNothingMatches
// does the same.
bool SettingsView::showsSetupStrip() const
{
    return m_strip != nullptr;
}

QList<SettingsCategory> SettingsView::visiblePages() const
{
    return SettingsCategories::visible(m_search->text());
}

bool SettingsView::showsNothingMatches() const
{
    return m_nothing != nullptr;
}

// Null when the search has filtered the category out. The row is replaced at the next
// rebuildIndex, so the pointer should not be kept.
QAbstractButton* SettingsView::indexRow(SettingsCategory category) const
{
    return m_rows.value(category);
}

QList<QAbstractButton*> SettingsView::setupStepButtons() const
{
    return m_stepButtons;
}

// Lists the index from scratch: the setup strip if it applies, then a row per matching category,
// or a note when there is none. It compares the query and step count with those of the last
// listing to choose an animation. A change of selection alters neither, so the lit row moves
// without a fade.
void SettingsView::rebuildIndex()
{
    QWidget* list = m_indexList->parentWidget();
    // A new search changes the list on the crisp spring; a setup strip that gained or lost a
    // step, on the glide.
    const QString query = m_search->text();
    // -1 stands for no strip, so the strip appearing or vanishing counts as a change just as going
    // from 3 steps to 2 does.
    const int steps = isFirstRun() && query.isEmpty() ? int(setupSteps().size()) : -1;
    if (query != m_listedQuery)
        Transition::crossFade(list, Motion::crisp());
    else if (steps != m_listedSteps)
        Transition::crossFade(list, Motion::glide());
    // Stored only after the comparison above, which needs the previous listing's values.
    m_listedQuery = query;
    m_listedSteps = steps;
    clearLayout(m_indexList);
    // The old widgets are now waiting for deletion, so each pointer to them is dropped before the
    // accessors can hand one out.
    m_rows.clear();
    m_stepButtons.clear();
    m_strip = nullptr;
    m_nothing = nullptr;

    // The strip is for a first run with an empty search; a search of blanks hides it too.
    if (isFirstRun() && m_search->text().isEmpty()) {
        const QList<SetupStep> steps = setupSteps();
        auto* strip = new QWidget(list);
        auto* card = new QWidget(strip);
        Surface::apply(card, SurfaceRole::card);
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(10, 10, 10, 10);
        inner->setSpacing(8);
        inner->addWidget(new StencilLabel(steps.size() == 1 ? QStringLiteral("1 thing to set up")
                                                            : QString::number(steps.size()) +
                                                                  QStringLiteral(" things to set up"),
                                          10, QFont::DemiBold, OV::bone(), card));
        for (const SetupStep& step : steps) {
            auto* button = new StepButton(step, card);
            inner->addWidget(button);
            m_stepButtons.append(button);
            // The panel is captured by value because the steps list ends with this block. The
            // click changes the route, which rebuilds the index and removes this very button; if
            // the category is already selected, the route stays silent and nothing is rebuilt.
            connect(button, &QAbstractButton::clicked, this, [this, panel = step.panel] {
                Haptics::shared().tap();
                m_route.setCategory(panel);
            });
        }
        auto* outer = new QVBoxLayout(strip);
        outer->setContentsMargins(8, 0, 8, 12);
        outer->addWidget(card);
        m_indexList->addWidget(strip);
        m_strip = strip;
    }

    const QList<SettingsCategory> pages = visiblePages();
    for (SettingsCategory category : pages) {
        // A row takes its selected look only in its constructor, which is why a new selection
        // needs the index rebuilt.
        auto* row = new IndexRow(category, category == m_shown, list);
        // The holder insets the row by 8 on each side, so the selected surface stops short of the
        // index edges. It also owns the row, so clearLayout removes both through it.
        auto* holder = new QWidget(list);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(8, 0, 8, 0);
        h->addWidget(row);
        m_indexList->addWidget(holder);
        m_rows.insert(category, row);
        connect(row, &QAbstractButton::clicked, this, [this, category] {
            Haptics::shared().tick();
            m_route.setCategory(category);
        });
    }
    if (pages.isEmpty()) {
        m_nothing = new Hint(QStringLiteral("Nothing matches."), OV::whisper(), list);
        m_nothing->setContentsMargins(18, 0, 18, 0);
        m_indexList->addWidget(m_nothing);
    }
}

// Makes a new panel without a parent; showCategory adopts it and caches it, and is the one caller.
QWidget* SettingsView::makePanel(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::scheduler:
        return new SchedulerPanel(m_services);
    case SettingsCategory::application:
        return new ApplicationPanel(m_services);
    case SettingsCategory::vault:
        return new FilesPanel(*m_services.store, m_services.reveal);
    case SettingsCategory::agents: {
        auto* panel = new AgentsPanel(m_agents, m_services.calls);
        // The Defaults connection in the constructor hears only the shared defaults; this signal
        // also covers a hookup with settings of its own. The step count stays the same, so the new
        // wording appears without a fade.
        connect(panel, &AgentsPanel::uplinkChanged, this, &SettingsView::rebuildIndex);
        return panel;
    }
    case SettingsCategory::account:
        return new AccountPanel(m_services.account, m_services.github, m_services.sync, m_services.serviceBase);
    }
    // Reached only by a value outside the cases above; an empty widget keeps showCategory from
    // handling null.
    return new QWidget;
}

// Swaps the visible panel, making it on first use. Kept panels are hidden rather than deleted, so
// whatever state their widgets hold survives a visit to another category.
void SettingsView::showCategory(SettingsCategory category)
{
    // Must come before m_shown is overwritten, as it names the panel to hide. On the constructor's
    // call both categories are equal and there is nothing to hide.
    if (QWidget* old = m_panels.value(m_shown); old && m_shown != category)
        old->hide();
    m_shown = category;
    QWidget* panel = m_panels.value(category);
    if (!panel) {
        panel = makePanel(category);
        panel->setParent(m_paneContent);
        // Room under the last card for its shadow: the panel clips what it draws.
        panel->setContentsMargins(0, 0, 0, 32);
        m_panels.insert(category, panel);
        m_panelHost->addWidget(panel);
    }
    panel->show();
    m_heading->setText(SettingsCategories::heading(category).toUpper());
    m_blurb->setText(SettingsCategories::blurb(category));
    // The panels share one scroll bar, so without this a new panel would open at the previous
    // one's offset. A section request comes later and moves it again.
    m_pane->verticalScrollBar()->setValue(0);
}

QString SettingsView::shownHeading() const
{
    return SettingsCategories::heading(m_shown).toUpper();
}

QString SettingsView::shownBlurb() const
{
    return m_blurb->text();
}

// Finds the section by the object name that SettingsLayout::anchor gives for the caption, looking
// only inside the shown panel.
bool SettingsView::scrollToSection(const QString& caption)
{
    QWidget* panel = m_panels.value(m_shown);
    if (!panel)
        return false;
    auto* target = panel->findChild<QWidget*>(SettingsLayout::anchor(caption.trimmed()));
    if (!target)
        return false;
    // A panel that was just added may not be laid out yet; activating both layouts puts the target
    // in its place before its position is read.
    m_paneContent->layout()->activate();
    panel->layout()->activate();
    const int y = target->mapTo(m_paneContent, QPoint(0, 0)).y();
    // setValue clamps to the current range, which may still be that of the previous content, so
    // the range is worked out first. With content 1200 high in a viewport of 600 it is 0 to 600: a
    // section at 400 lands at the top, while one at 900 stops the bar at 600. Content shorter than
    // the viewport gives 0.
    m_pane->verticalScrollBar()->setRange(0, std::max(0, m_paneContent->height() - m_pane->viewport()->height()));
    m_pane->verticalScrollBar()->setValue(y);
    return true;
}

int SettingsView::scrollOffset() const
{
    return m_pane->verticalScrollBar()->value();
}

void SettingsView::scrollToRequestedSection()
{
    // Taking the section clears it in the route, so it is scrolled to once. The launch argument is
    // a fallback for the first show only, because sectionRequested is emitted only with a section
    // waiting.
    std::optional<QString> section = m_route.takeRequestedSection();
    if (!section)
        section = DebugLaunch::value(QStringLiteral("-cv-settings-section"));
    if (!section)
        return;
    const QString caption = section->toLower();
    // Deferred a turn, once the pane has its size.
    QTimer::singleShot(0, this, [this, caption] { scrollToSection(caption); });
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown again, for instance after being hidden, and that must not throw away
    // the person's scroll position. Requests made while the window is up arrive through
    // sectionRequested instead.
    if (m_scrolledOnce)
        return;
    m_scrolledOnce = true;
    scrollToRequestedSection();
}

} // namespace corvantis
