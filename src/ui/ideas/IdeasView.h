#pragma once

#include "ui/ideas/IdeasFeed.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

class QScrollArea;

namespace corvantis {

class BezelPanel;
class FittedMatrixReadout;
class Hint;
class IdeaEditorView;
class IdeaPreviewCard;
class IdeasSession;
class LazyColumn;
class VaultNoticeView;
class ScheduleStore;
class StencilLabel;
class TechButton;
class TechField;

// The Ideas tab: the feed (counts, search, the store's notice line and the ideas as cards under
// Pinned, months and Undated) or the idea editor, as the session says. The main window builds
// one each time the tab is shown, with the store and the session it keeps across tabs; the
// search starts empty every time, an open editor and its draft carry over. Writes nothing
// itself: cards and the editor go through the store.
class IdeasView : public QWidget {
    Q_OBJECT
public:
    IdeasView(ScheduleStore& store, IdeasSession& session, QWidget* parent = nullptr);

    const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    // The feed's sections for the current ideas and search.
    QList<IdeasFeed::Group> groups() const;
    // Opens the editor on an idea, or on a new one.
    void open(const std::optional<Idea>& idea);

    // Pieces the shell's tests and our own look at.
    IdeaEditorView* editor() const { return m_editor; }
    bool showingFeed() const { return m_feed != nullptr; }
    QString headerLine() const;
    TechField* searchField() const { return m_search; }
    TechButton* newIdeaButton() const { return m_newIdea; }
    VaultNoticeView* notice() const { return m_notice; }
    bool emptyStateShown() const;
    // The no-match line while the search finds nothing; empty otherwise.
    QString noMatchText() const;
    LazyColumn* list() const { return m_list; }
    // The card of an idea in a section, built if it was not yet; nullptr when not listed.
    IdeaPreviewCard* card(const QString& ideaId) const;
    // The section labels as listed.
    QStringList sectionLabels() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        QString key;
        QString group;
        std::optional<Idea> idea; // none for a section label
        QString label;
    };

    void showSurface();
    void buildFeed();
    void refreshFeed();
    void placeSurface();
    void newIdea();

    ScheduleStore& m_store;
    IdeasSession& m_session;
    QString m_query;
    QString m_editorIdentity;

    QPointer<QWidget> m_feed;
    QPointer<IdeaEditorView> m_editor;
    StencilLabel* m_headerLine = nullptr;
    TechField* m_search = nullptr;
    TechButton* m_newIdea = nullptr;
    VaultNoticeView* m_notice = nullptr;
    BezelPanel* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    LazyColumn* m_list = nullptr;
    Hint* m_noMatch = nullptr;
    QWidget* m_noMatchRow = nullptr;
    std::vector<Row> m_rows;
};

} // namespace corvantis
