/*
 * Shows one of two surfaces, the feed or the editor, and swaps them when the session announces a
 * change. A card or button calls open, the session stores the draft and emits, and showSurface
 * builds the surface asked for while the other one leaves. A store change or a new search only
 * runs refreshFeed, which turns the sections into m_rows and hands their keys to the lazy list.
 * That list asks for widgets by index, so m_rows must be filled before setRows and match the keys
 * one for one.
 */
#include "ui/ideas/IdeasView.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Transition.h"
#include "ui/ideas/IdeaEditorView.h"
#include "ui/ideas/IdeaPreviewCard.h"
#include "ui/ideas/IdeasSession.h"
#include "ui/ideas/CentredColumn.h"
#include "ui/ideas/LazyColumn.h"
#include "ui/task/VaultNoticeView.h"
#include "util/Clock.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace corvantis {

namespace {

constexpr int kFeedWidth = 760;

// A surface comes in rising into place and goes shrinking towards its leading edge, both fading
// on the glide spring, so feed and editor cross over rather than cut.
void enterSurface(QWidget* surface)
{
    Transition::enter(surface, Motion::glide(), QPointF(0, Transition::rise));
}

void leaveSurface(QWidget* surface)
{
    Transition::leave(surface, Motion::glide());
    surface->deleteLater();
}

const std::vector<DotScale>& titleScales()
{
    static const std::vector<DotScale> scales{{3.2, 1.8, 4.4}, {2.2, 1.3, 3.2}};
    return scales;
}

// A section's caption with room above it.
QWidget* sectionLabel(const QString& text)
{
    auto* holder = new QWidget;
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 12, 0, 0);
    auto* label = new StencilLabel(text, 9, QFont::DemiBold, OV::chalk(), holder);
    label->setObjectName(QStringLiteral("sectionLabel"));
    box->addWidget(label);
    return holder;
}

} // namespace

IdeasView::IdeasView(ScheduleStore& store, IdeasSession& session, QWidget* parent)
    : QWidget(parent), m_store(store), m_session(session)
{
    // The screen takes the keyboard when shown, so its shortcuts work and no field starts
    // focused by accident.
    setFocusPolicy(Qt::StrongFocus);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    // Works while the search field or another child has the keyboard, but not when the focus is
    // outside this screen.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // While the editor shows, the shortcut does nothing, so it can't replace the draft being
        // typed.
        if (m_feed)
            newIdea();
    });
    connect(&m_session, &IdeasSession::surfaceChanged, this, &IdeasView::showSurface);
    // Needed beside surfaceChanged: moving from one idea to another with the editor already open
    // changes only the baseline. When the feed opens an idea, this signal comes first, finds the
    // surface still set to feed and changes nothing.
    connect(&m_session, &IdeasSession::baselineChanged, this, &IdeasView::showSurface);
    connect(&m_store, &ScheduleStore::ideasChanged, this, &IdeasView::refreshFeed);
    // The session may still say editor from an earlier visit, in which case no feed is built at
    // all.
    showSurface();
}

// Builds nothing itself; the session's signals bring showSurface into action.
void IdeasView::open(const std::optional<Idea>& idea)
{
    m_session.openEditor(idea);
}

void IdeasView::newIdea()
{
    Haptics::shared().tick();
    open(std::nullopt);
}

void IdeasView::showSurface()
{
    if (m_session.surface() == IdeasSession::Surface::editor) {
        // The id names the editor's subject. A newer version of the same idea keeps the id and so
        // the editor, while another idea, or an id in place of "new", gets a fresh one.
        const QString identity = m_session.baseline() ? m_session.baseline()->id : QStringLiteral("new");
        // The identity counts only while an editor stands. It is not reset on the way back to the
        // feed, yet reopening the same idea builds a new editor because m_editor is null by then.
        if (m_editor && identity == m_editorIdentity)
            return;
        m_editorIdentity = identity;
        // The feed goes once the event that opened the editor has finished with its card.
        if (m_feed) {
            leaveSurface(m_feed);
            // Cleared by hand because deletion comes later; until then the QPointer would still
            // count the leaving feed as shown.
            m_feed = nullptr;
            // Everything below went with the feed.
            m_headerLine = nullptr;
            m_search = nullptr;
            m_newIdea = nullptr;
            m_notice = nullptr;
            m_empty = nullptr;
            m_scroll = nullptr;
            m_list = nullptr;
            m_noMatch = nullptr;
            m_noMatchRow = nullptr;
            m_rows.clear();
        }
        if (m_editor)
            leaveSurface(m_editor);
        // The callback only sets the surface, so closing the editor comes back through showSurface
        // like any other change.
        m_editor = new IdeaEditorView(m_store, m_session, [this] { m_session.setSurface(IdeasSession::Surface::feed); },
                                      this);
        // Neither surface sits in a layout, so it needs its geometry set before it is shown.
        placeSurface();
        m_editor->show();
        enterSurface(m_editor);
        return;
    }
    if (m_feed)
        return;
    if (m_editor) {
        leaveSurface(m_editor);
        m_editor = nullptr;
    }
    buildFeed();
    placeSurface();
    m_feed->show();
    enterSurface(m_feed);
}

// Reaches only the current surface; one that is leaving is no longer pointed to and keeps the size
// it had.
void IdeasView::placeSurface()
{
    if (m_feed)
        m_feed->setGeometry(rect());
    if (m_editor)
        m_editor->setGeometry(rect());
}

void IdeasView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A child that already holds this screen's focus keeps it, and with the editor open the focus
    // is left alone.
    if (m_feed && !focusWidget())
        setFocus(Qt::OtherFocusReason);
}

void IdeasView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeSurface();
}

void IdeasView::buildFeed()
{
    m_feed = new QWidget(this);
    auto* column = new QVBoxLayout(m_feed);
    column->setContentsMargins(0, 20, 0, 0);
    column->setSpacing(20);

    // The header stands over the window's scenery, so it is set on a card as the ideas under it
    // are: over a dusk sky's middle tones no ink reads without one.
    auto* headerCard = new QWidget(m_feed);
    headerCard->setObjectName(QStringLiteral("ideasHeader"));
    Surface::apply(headerCard, SurfaceRole::card);
    auto* header = new QHBoxLayout(headerCard);
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(8);
    auto* title = new FittedMatrixReadout(QStringLiteral("IDEAS"), titleScales(), DotInk::solid(OV::bone()),
                                          std::nullopt, false, 0.45, m_feed);
    title->setObjectName(QStringLiteral("ideasTitle"));
    titles->addWidget(title);
    m_headerLine = new StencilLabel(QString(), 9, QFont::Medium, OV::smoke(), m_feed);
    m_headerLine->setObjectName(QStringLiteral("ideasSubtitle"));
    titles->addWidget(m_headerLine);
    header->addLayout(titles);
    header->addStretch(1);
    m_search = new TechField(QStringLiteral("Search"), 13, false, m_feed);
    m_search->setFixedWidth(180);
    m_search->setAccessibleName(QStringLiteral("Search ideas"));
    // Brings back the search after a visit to the editor, as m_query outlives the feed. It is set
    // before the connection, so it is not reported as a new query.
    m_search->setText(m_query);
    connect(m_search, &QLineEdit::textChanged, this, &IdeasView::setQuery);
    header->addWidget(m_search, 0, Qt::AlignTop);
    m_newIdea = new TechButton(QStringLiteral("New idea"), TechButton::Tone::primary, true, false, m_feed);
    m_newIdea->setToolTip(QStringLiteral("New idea (Ctrl+N)"));
    connect(m_newIdea, &QAbstractButton::clicked, this, &IdeasView::newIdea);
    header->addWidget(m_newIdea, 0, Qt::AlignTop);
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(24, 0, 24, 0);
    headerRow->addWidget(headerCard);
    column->addLayout(headerRow);

    auto* noticeRow = new QHBoxLayout;
    noticeRow->setContentsMargins(24, 0, 24, 0);
    m_notice = new VaultNoticeView(m_store, m_feed);
    // Its own height and no more: with no ideas there is no list to take the feed's spare room.
    m_notice->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    noticeRow->addWidget(m_notice);
    column->addLayout(noticeRow);

    auto* emptyRow = new QHBoxLayout;
    emptyRow->setContentsMargins(24, 0, 24, 0);
    m_empty = new BezelPanel(std::nullopt, OV::carbon(), false, m_feed);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(12, 12, 12, 12);
    emptyColumn->setSpacing(4);
    emptyColumn->addWidget(new StencilLabel(QStringLiteral("No entries yet"), 10, QFont::Medium, OV::smoke(), m_empty));
    emptyColumn->addWidget(
        new Hint(QStringLiteral("Press New idea \u2014 jot the half-formed ones before they evaporate."), OV::whisper(), m_empty));
    emptyRow->addWidget(m_empty, 0, Qt::AlignTop);
    column->addLayout(emptyRow);

    const CentredColumn::Parts feed = CentredColumn::build(kFeedWidth, m_feed);
    m_scroll = feed.scroll;
    QWidget* inner = feed.column;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // In the cards' place over the scenery, and on a card as they are.
    m_noMatchRow = new QWidget(inner);
    auto* noMatchRow = new QVBoxLayout(m_noMatchRow);
    noMatchRow->setContentsMargins(0, 20, 0, 0);
    // Chalk, as the Today header's lines: this small, a paler ink's thin strokes fall below a
    // readable contrast on the card's glass.
    m_noMatch = new Hint(QString(), OV::chalk(), m_noMatchRow);
    m_noMatch->setObjectName(QStringLiteral("ideasNoMatch"));
    m_noMatch->setContentsMargins(12, 10, 12, 10);
    Surface::apply(m_noMatch, SurfaceRole::card);
    noMatchRow->addWidget(m_noMatch);
    list->addWidget(m_noMatchRow);
    m_list = new LazyColumn(8, inner);
    // Stands for the height of a row only until the first one is built; from then on the list goes
    // by its built rows.
    m_list->setEstimate(90);
    list->addWidget(m_list);
    list->addStretch(1);
    column->addWidget(m_scroll, 1);
    // The scroll area's stretch takes the spare height while it is visible. When it is hidden,
    // this spacer takes it and keeps the header at the top.
    column->addStretch(0);

    // Fills in the header line, the no-match text and the rows, and decides which parts show;
    // until here they are blank.
    refreshFeed();
}

QList<IdeasFeed::Group> IdeasView::groups() const
{
    return IdeasFeed::groups(IdeasFeed::filtered(m_store.ideas(), m_query));
}

void IdeasView::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    // Stored before the field is touched: setText emits textChanged, which calls back in here and
    // must stop at the equality test above.
    m_query = query;
    if (m_search && m_search->text() != query)
        m_search->setText(query);
    refreshFeed();
}

void IdeasView::refreshFeed()
{
    // The store can change while the editor is open; the feed reads the list afresh when it is
    // next built.
    if (!m_feed)
        return;
    const QList<Idea>& ideas = m_store.ideas();
    const bool any = !ideas.isEmpty();
    // Counted over all ideas, so the line stays the same while a search narrows the cards.
    m_headerLine->setText(any ? IdeasFeed::insights(ideas, Clock::current().now())
                              : QStringLiteral("Capture anything \u2014 sort it out later"));
    m_search->setVisible(any);
    m_empty->setVisible(!any);
    m_scroll->setVisible(any);

    const QList<IdeasFeed::Group> sections = groups();
    m_noMatch->setText(IdeasFeed::noMatch(m_query));
    // Grouping puts every idea it gets into a section, so no sections with ideas in the store
    // means the search matched none.
    m_noMatchRow->setVisible(any && sections.isEmpty());

    m_rows.clear();
    QStringList keys;
    for (const IdeasFeed::Group& group : sections) {
        m_rows.push_back(Row{QStringLiteral("group:") + group.id, group.id, std::nullopt, group.label});
        // The section is part of the key, so pinning an idea turns "card:Mar 2025:7" into
        // "card:pinned:7" and a new card is built there. Within its section the key stays, and the
        // card with it.
        for (const Idea& idea : group.ideas)
            m_rows.push_back(Row{QStringLiteral("card:") + group.id + u':' + idea.id, group.id, idea, QString()});
    }
    for (const Row& row : m_rows)
        keys << row.key;
    m_list->setRows(
        keys,
        [this](int index) -> QWidget* {
            // Runs when the row comes near view, perhaps long after this call, and reads m_rows as
            // it is then.
            const Row& row = m_rows[std::size_t(index)];
            if (!row.idea)
                return sectionLabel(row.label);
            const Idea idea = *row.idea;
            // Only the id is captured and the idea is looked up at the click, so the editor opens
            // on the store's present version. If the idea is gone, nothing opens.
            return new IdeaPreviewCard(m_store, idea, [this, id = idea.id] {
                for (const Idea& current : m_store.ideas()) {
                    if (current.id == id) {
                        open(current);
                        return;
                    }
                }
            });
        },
        [this](QWidget* widget, int index) {
            const Row& row = m_rows[std::size_t(index)];
            // Labels need no update, since the key holds the group id and the label text goes with
            // it. The cast holds because a "card:" key only ever kept a card.
            if (row.idea)
                static_cast<IdeaPreviewCard*>(widget)->setIdea(*row.idea);
        });
}

QString IdeasView::headerLine() const
{
    return m_headerLine && m_feed ? m_headerLine->text() : QString();
}

bool IdeasView::emptyStateShown() const
{
    // Asks whether the panel is hidden within the feed, so the answer holds even when the window
    // itself isn't on screen.
    return m_feed && m_empty->isVisibleTo(m_feed);
}

QString IdeasView::noMatchText() const
{
    return m_feed && m_noMatch->isVisibleTo(m_feed) ? m_noMatch->text() : QString();
}

IdeaPreviewCard* IdeasView::card(const QString& ideaId) const
{
    if (!m_list)
        return nullptr;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        // Rows and list share their indexes. Building here also works for a card far outside the
        // view.
        if (m_rows[std::size_t(i)].idea && m_rows[std::size_t(i)].idea->id == ideaId)
            return static_cast<IdeaPreviewCard*>(m_list->build(i));
    }
    return nullptr;
}

QStringList IdeasView::sectionLabels() const
{
    QStringList out;
    // Read from the rows, not the widgets, so labels that were not built yet are included.
    for (const Row& row : m_rows) {
        if (!row.idea)
            out << row.label;
    }
    return out;
}

} // namespace corvantis
