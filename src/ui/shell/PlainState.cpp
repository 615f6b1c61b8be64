/*
 * Turns the current state of the store and the services into captioned lines of text and shows
 * them in the tab screens, the tray panel and the settings sheet, with a welcome card for the
 * first run. For tabs and panel, a store signal calls refresh(), which asks a PlainState function
 * for fresh sections and has fillSections() rebuild the widgets from nothing. The settings sheet
 * is driven by the settings route instead: a click sets the category, and the route's signal
 * rebuilds the page.
 */
#include "ui/shell/PlainState.h"

#include "ports/AccountsPort.h"
#include "ports/CoworkersPort.h"
#include "ports/SyncPort.h"
#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/art/Daypart.h"
#include "ui/art/StylePicker.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/Defaults.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/settings/SettingsRoute.h"
#include "ui/shell/AccountFooter.h"
#include "ui/shell/MenubarReadout.h"
#include "ui/shell/RailRow.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvantis {

namespace {

// Lists passed through appendListed() stop here and end with a count of the rest: 15 items give 12
// lines and "and 3 more".
constexpr int listedAtMost = 12;

QString taskLine(const TodoItem& task)
{
    return task.title + QStringLiteral(" \u00b7 ") + DurationParser::format(task.effortMinutes);
}

// Only exactly 1 takes the singular, so 0 reads as "0 tasks done today".
QString countOf(qsizetype n, const QString& one, const QString& many)
{
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

// Adds to what the lines already hold. An empty list adds the `none` text, so the section has at
// least one line either way.
void appendListed(QStringList& lines, const QStringList& items, const QString& none)
{
    if (items.isEmpty()) {
        lines << none;
        return;
    }
    for (qsizetype i = 0; i < items.size() && i < listedAtMost; ++i)
        lines << items.at(i);
    if (items.size() > listedAtMost)
        lines << QStringLiteral("and %1 more").arg(items.size() - listedAtMost);
}

QStringList titlesOf(const QList<TodoItem>& tasks)
{
    // Keeps the order of the tasks and sets no limit; callers that want one pass the result on to
    // appendListed().
    QStringList out;
    for (const TodoItem& t : tasks)
        out << taskLine(t);
    return out;
}

// Rebuilds a column of sections: a caption each and its lines, on a card.
void fillSections(QWidget* body, const QList<PlainState::Section>& sections)
{
    // A widget takes a new layout only once its old one is gone. Deleting the layout leaves the
    // widgets it arranged alive, so the cards are removed separately below.
    delete body->layout();
    for (QWidget* child : body->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // deleteLater() waits for the event loop, so the old card is hidden at once; otherwise it
        // would still show among the new ones, and linesOf() would count its text. Deleting a card
        // takes its labels with it, which is why the direct children are enough.
        child->hide();
        child->deleteLater();
    }
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const PlainState::Section& section : sections) {
        auto* card = new QWidget(body);
        Surface::apply(card, SurfaceRole::card);
        auto* lines = new QVBoxLayout(card);
        lines->setContentsMargins(16, 12, 16, 14);
        lines->setSpacing(6);
        lines->addWidget(new StencilLabel(section.caption, 10, QFont::Medium, OV::smoke(), card));
        for (const QString& line : section.lines) {
            auto* label = new InkLabel(line, section.alarm ? OV::ignition() : OV::chalk(), card);
            label->setFont(Typeface::system(13));
            label->setWordWrap(true);
            lines->addWidget(label);
        }
        column->addWidget(card);
    }
    column->addStretch(1);
}

QStringList linesOf(const QWidget* body)
{
    QStringList out;
    for (const InkLabel* label : body->findChildren<InkLabel*>()) {
        // Labels in cards that are hidden and awaiting deletion are skipped, and so are the
        // captions, which are StencilLabels; what is left is the text of the section lines.
        if (label->isVisibleTo(body) && !qobject_cast<const StencilLabel*>(label))
            out << label->text();
    }
    return out;
}

void followStore(QObject* receiver, const ScheduleStore& store, const std::function<void()>& refresh)
{
    // A braced list needs one element type, so a signal with a different parameter list would have
    // to be connected on its own. The connections end with the receiver, which keeps a refresh
    // that captures it from running after its destruction. A change that emits several of these
    // signals refreshes once for each.
    for (auto signal : {&ScheduleStore::queueChanged, &ScheduleStore::completedTodayCountChanged,
                        &ScheduleStore::errorMessageChanged, &ScheduleStore::vaultNoticeChanged,
                        &ScheduleStore::ideasChanged, &ScheduleStore::doneLogChanged,
                        &ScheduleStore::proposalsChanged, &ScheduleStore::migrationNoticeChanged,
                        &ScheduleStore::learnedChanged, &ScheduleStore::contextChanged,
                        &ScheduleStore::nowChanged, &ScheduleStore::calendarChanged})
        QObject::connect(&store, signal, receiver, refresh);
}

} // namespace

QList<PlainState::Section> PlainState::vault(const ScheduleStore& store)
{
    // Problems come first and the folder last. The folder section is added unconditionally, so the
    // result is not empty even when nothing is wrong; forPanel() relies on the alarm flag to pick
    // out the first two.
    QList<Section> out;
    if (store.errorMessage())
        out << Section{QStringLiteral("Can't read the vault"), {*store.errorMessage()}, true};
    if (store.vaultNotice())
        out << Section{QStringLiteral("Notice"), {*store.vaultNotice()}, true};
    if (store.migrationNotice())
        out << Section{QStringLiteral("Moving the vault"), {store.migrationNotice()->message}, false};
    // Only scratch mode shows the store's real directory; otherwise the text is the fixed
    // ~/scheduler, whatever schedulerDir() returns.
    const bool scratch = DebugLaunch::presented(store.mode()) == StoreMode::scratch;
    out << Section{QStringLiteral("Vault"),
                   {scratch ? store.schedulerDir() + QStringLiteral(" (scratch folder)") : QStringLiteral("~/scheduler")},
                   false};
    return out;
}

QList<PlainState::Section> PlainState::forTab(SidebarTab tab, const ShellContext& context)
{
    const ScheduleStore& store = context.store;
    QList<Section> out;
    // Each case adds its own sections and breaks out to the shared end, where the vault sections
    // follow on whichever tab is shown.
    switch (tab) {
    case SidebarTab::today: {
        Section today{QStringLiteral("Today"), {}, false};
        appendListed(today.lines, titlesOf(store.queue().today), QStringLiteral("Nothing planned for today"));
        out << today;
        out << Section{QStringLiteral("So far"),
                       {countOf(store.completedTodayCount(), QStringLiteral("task done today"),
                                QStringLiteral("tasks done today")),
                        countOf(store.queue().tomorrow.size(), QStringLiteral("task for tomorrow"),
                                QStringLiteral("tasks for tomorrow")),
                        countOf(store.queue().backlog.size(), QStringLiteral("task in the backlog"),
                                QStringLiteral("tasks in the backlog"))},
                       false};
        if (!store.proposals().isEmpty())
            out << Section{QStringLiteral("Proposed by agents"), titlesOf(store.proposals()), false};
        break;
    }
    case SidebarTab::tandemo: {
        const auto account = context.accounts.account();
        Section coworkers{QStringLiteral("Co-workers"),
                          {countOf(context.coworkers.unreadCount(), QStringLiteral("unread hand-off"),
                                   QStringLiteral("unread hand-offs"))},
                          false};
        // A service not connected says so rather than showing an empty list as if all were read.
        if (const auto note = context.coworkers.unavailableNote())
            coworkers.lines = {*note};
        out << coworkers;
        out << Section{QStringLiteral("Account"),
                       {account ? QStringLiteral("Signed in as ") + AccountText::headerPrimary(*account)
                                : QStringLiteral("Not signed in")},
                       false};
        if (const auto note = context.sync.unavailableNote())
            out << Section{QStringLiteral("Sync"), {*note}, false};
        break;
    }
    case SidebarTab::ideas: {
        QStringList titles;
        // The bullet is the only mark of a pinned idea; the order stays that of the store.
        for (const Idea& idea : store.ideas())
            titles << (idea.pinned ? QStringLiteral("\u2022 ") : QString()) + idea.title;
        Section ideas{QStringLiteral("Ideas"), {}, false};
        appendListed(ideas.lines, titles, QStringLiteral("No ideas yet"));
        out << ideas;
        break;
    }
    case SidebarTab::flightLog: {
        QStringList days;
        const QList<DoneDay>& log = store.doneLog();
        // Walks the log from its end, so the last stored day comes first and the limit cuts off
        // the front of the log: of 15 days, indexes 14 down to 3 are listed.
        for (qsizetype i = log.size() - 1; i >= 0; --i)
            days << log.at(i).date + QStringLiteral(" \u00b7 ") +
                        countOf(log.at(i).entries.size(), QStringLiteral("done"), QStringLiteral("done"));
        Section done{QStringLiteral("Done log"), {}, false};
        appendListed(done.lines, days, QStringLiteral("Nothing done yet"));
        out << done;
        out << Section{QStringLiteral("Learned"),
                       {countOf(store.learned().size(), QStringLiteral("day with lessons"),
                                QStringLiteral("days with lessons"))},
                       false};
        break;
    }
    }
    out << vault(store);
    return out;
}

QList<PlainState::Section> PlainState::forPanel(const ShellContext& context)
{
    const ScheduleStore& store = context.store;
    QList<Section> out;
    // The first caption doubles as the tray readout and falls back to "Today" when hudText() gives
    // no value.
    Section today{MenubarReadout::hudText(store).value_or(QStringLiteral("Today")), {}, false};
    appendListed(today.lines, titlesOf(store.queue().today), QStringLiteral("Nothing planned for today"));
    out << today;
    // Keeps the error and the notice; the migration message and the folder carry no alarm and stay
    // out of the panel.
    for (const Section& s : vault(store)) {
        if (s.alarm)
            out << s;
    }
    return out;
}

// --- Tab screen ------------------------------------------------------------------------------------

PlainStateScreen::PlainStateScreen(SidebarTab tab, const ShellContext& context, QWidget* parent)
    : QWidget(parent), m_tab(tab), m_context(context)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 28, 32, 24);
    column->setSpacing(20);
    auto* header = new QHBoxLayout();
    header->setSpacing(14);
    const DotScale dateScale{3.2, 1.8, 4.4};
    m_date = new DotMatrixText(QString(), dateScale, DotInk::burnInk(), std::nullopt, true, 1, this);
    header->addWidget(m_date, 0, Qt::AlignVCenter);
    // On other tabs m_daypart stays null, so refresh() touches it only under the same test on the
    // tab.
    if (tab == SidebarTab::today) {
        m_daypart = new DaypartGlyph(context.store.now(), dateScale, this);
        header->addWidget(m_daypart, 0, Qt::AlignVCenter);
    }
    header->addStretch(1);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent because setWidget() hands it to the scroll area, which then owns it.
    m_body = new QWidget();
    m_body->setAttribute(Qt::WA_TranslucentBackground);
    m_body->setMaximumWidth(640);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);
    followStore(this, context.store, [this] { refresh(); });
    // The unread count and the account come from ports rather than the store, so they need
    // connections of their own beside followStore().
    connect(&context.coworkers, &CoworkersPort::unreadCountChanged, this, &PlainStateScreen::refresh);
    connect(&context.accounts, &AccountsPort::accountChanged, this, &PlainStateScreen::refresh);
    refresh();
}

QStringList PlainStateScreen::shownLines() const
{
    return linesOf(m_body);
}

void PlainStateScreen::refresh()
{
    // The store's time is converted to local time so that the date shown is the local day.
    const QDateTime now = m_context.store.now().toLocalTime();
    if (m_tab == SidebarTab::today) {
        // The C locale gives English names whatever the system language is: Wednesday 5 March
        // reads "WED 5 MAR".
        m_date->setText(QLocale::c().toString(now, QStringLiteral("ddd d MMM")).toUpper());
        m_daypart->setMoment(now);
    } else {
        m_date->setText(title(m_tab));
    }
    fillSections(m_body, PlainState::forTab(m_tab, m_context));
}

// --- Panel -----------------------------------------------------------------------------------------

PlainStatePanel::PlainStatePanel(const ShellContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setFixedWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    m_body = new QWidget(this);
    column->addWidget(m_body);
    auto* open = new TechButton(QStringLiteral("Open Corvantis"), TechButton::Tone::secondary, true, false, this);
    open->setToolTip(QStringLiteral("Open the full window"));
    connect(open, &QAbstractButton::clicked, this, [this] {
        if (m_context.openMainWindow)
            m_context.openMainWindow();
    });
    column->addWidget(open, 0, Qt::AlignRight);
    followStore(this, context.store, [this] { refresh(); });
    refresh();
}

QStringList PlainStatePanel::shownLines() const
{
    return linesOf(m_body);
}

void PlainStatePanel::refresh()
{
    fillSections(m_body, PlainState::forPanel(m_context));
    // The new sections may need another height, so the panel is resized to its size hint after
    // they are in place; its width is fixed.
    adjustSize();
}

// --- Settings ----------------------------------------------------------------------------------------

namespace {

const PixelIcon& categoryIcon(SettingsCategory category)
{
    switch (category) {
    case SettingsCategory::scheduler:
        return PixelIcon::scheduler();
    case SettingsCategory::application:
        return PixelIcon::application();
    case SettingsCategory::vault:
        return PixelIcon::files();
    case SettingsCategory::agents:
        return PixelIcon::agents();
    case SettingsCategory::account:
        break;
    }
    return PixelIcon::account();
}

// Pads both hours to two digits: 9 and 12 give "09:00 to 12:00".
QString hours(int from, int to)
{
    return QStringLiteral("%1:00 to %2:00").arg(from, 2, 10, QChar(u'0')).arg(to, 2, 10, QChar(u'0'));
}

} // namespace

PlainSettingsSheet::PlainSettingsSheet(const ShellContext& context, QWidget* parent)
    : QWidget(parent), m_context(context)
{
    // Held in the settings sheet, which has no margins of its own and a close cross in its corner.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 40, 24, 16);
    row->setSpacing(20);
    auto* list = new QVBoxLayout();
    list->setSpacing(2);
    for (SettingsCategory c : SettingsCategories::all()) {
        auto* r = new RailRow(SettingsCategories::title(c), categoryIcon(c), this);
        r->setFixedWidth(180);
        // A click only sets the category on the route. The row does not mark itself; the highlight
        // and the page change when categoryChanged reaches showCategory(), so a category set from
        // elsewhere takes the same path. The category is captured by value because the loop
        // variable changes.
        connect(r, &QAbstractButton::clicked, this, [this, c] { m_context.settingsRoute.setCategory(c); });
        list->addWidget(r);
        // Rows are stored in the order of SettingsCategories::all(); showCategory() matches them
        // to categories by index, so both must keep the same order.
        m_rows << r;
    }
    list->addStretch(1);
    row->addLayout(list);
    m_page = new QWidget(this);
    row->addWidget(m_page, 1);
    connect(&context.settingsRoute, &SettingsRoute::categoryChanged, this, &PlainSettingsSheet::showCategory);
    showCategory();
}

void PlainSettingsSheet::showCategory()
{
    const SettingsCategory category = m_context.settingsRoute.category();
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_rows[i]->setSelected(SettingsCategories::all().at(i) == category);
    delete m_page->layout();
    for (QWidget* child : m_page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        child->hide();
        child->deleteLater();
    }
    auto* column = new QVBoxLayout(m_page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Both helpers append to the column, so the order of the calls below is the order on the page.
    // They hold a pointer to the layout made in this call and must not be kept beyond it.
    auto caption = [this, column](const QString& text) {
        column->addWidget(new StencilLabel(text, 10, QFont::Medium, OV::smoke(), m_page));
    };
    auto line = [this, column](const QString& text) {
        auto* label = new InkLabel(text, OV::chalk(), m_page);
        label->setFont(Typeface::system(13));
        label->setWordWrap(true);
        column->addWidget(label);
    };
    const ScheduleStore& store = m_context.store;
    switch (category) {
    case SettingsCategory::scheduler: {
        const MemoryContext& c = store.context();
        caption(QStringLiteral("Daily capacity"));
        line(DurationParser::format(c.dailyCapacityMinutes));
        caption(QStringLiteral("Energy blocks"));
        line(QStringLiteral("Deep work ") + hours(c.energy.deepWorkStart, c.energy.deepWorkEnd));
        line(QStringLiteral("Light until %1:00").arg(c.energy.lightEnd, 2, 10, QChar(u'0')));
        line(QStringLiteral("Admin until %1:00").arg(c.energy.adminEnd, 2, 10, QChar(u'0')));
        caption(QStringLiteral("Where these come from"));
        line(QStringLiteral("The Settings section of memory.md"));
        break;
    }
    case SettingsCategory::application:
        caption(QStringLiteral("Style"));
        column->addWidget(new StylePicker(store.now(), m_page));
        caption(QStringLiteral("Tray readout"));
        line(Defaults::shared().string(QString::fromLatin1(Defaults::Key::hudMode), QStringLiteral("compact")));
        break;
    case SettingsCategory::vault:
        // The alarm flag is not used here, so an error has the same colour as the other lines.
        for (const PlainState::Section& s : PlainState::vault(store)) {
            caption(s.caption);
            for (const QString& l : s.lines)
                line(l);
        }
        break;
    case SettingsCategory::agents:
        caption(QStringLiteral("Agents"));
        line(QStringLiteral("Agents reach your vault through CorvantisMCP; see the README to register it."));
        break;
    case SettingsCategory::account: {
        caption(QStringLiteral("Account"));
        const auto account = m_context.accounts.account();
        line(account ? QStringLiteral("Signed in as ") + AccountText::headerPrimary(*account)
                     : QStringLiteral("Not signed in"));
        break;
    }
    }
    column->addStretch(1);
}

// --- First run ---------------------------------------------------------------------------------------

FirstRunWelcome::FirstRunWelcome(const ShellContext& context, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    // Equal stretches above and below the card centre it vertically.
    outer->addStretch(1);
    auto* card = new QWidget(this);
    card->setFixedWidth(460);
    Surface::apply(card, SurfaceRole::card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 26, 28, 26);
    column->setSpacing(14);
    column->addWidget(new DotMatrixText(QStringLiteral("CORVANTIS"), DotScale{2.6, 1.4, 3.4}, DotInk::burnInk(),
                                        std::nullopt, true, 1, card));
    auto* intro = new InkLabel(QStringLiteral("Your day is planned from the Markdown files in ~/scheduler: "
                                              "todos.md for tasks, memory.md for projects and capacity. "
                                              "Edit them anywhere; Corvantis follows."),
                               OV::chalk(), card);
    intro->setFont(Typeface::system(13));
    intro->setWordWrap(true);
    // A fixed width and the height that width needs: a centred card does not ask its label.
    intro->setFixedWidth(460 - 56);
    // The height depends on the font, the wrapping and the text, so it is asked for after they are
    // set. The width is the card's 460 less its side margins of 28 each, which leaves 404.
    intro->setMinimumHeight(intro->heightForWidth(460 - 56));
    column->addWidget(intro);
    auto* begin = new CommitButton(QStringLiteral("Begin"), true, false, card);
    // The click comes after the constructor has returned, so the lambda holds its own copy of the
    // context rather than the caller's reference. With the card as context object, the connection
    // ends when the card is destroyed.
    ShellContext ctx = context;
    connect(begin, &QAbstractButton::clicked, card, [ctx] {
        ctx.onboarding.complete();
    });
    column->addWidget(begin);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

} // namespace corvantis
