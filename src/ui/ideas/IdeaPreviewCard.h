#pragma once

#include "ui/design/ChromePieces.h"
#include "ui/ideas/ConfirmDialog.h"
#include "vault/Idea.h"

#include <QDateTime>
#include <QPointer>
#include <functional>
#include <optional>

class QAction;
class QTimer;
class QVBoxLayout;

namespace corvantis {

class ConfirmDialog;
class GlyphPip;
class Hint;
class IdeaBodyView;
class InkLabel;
class MoreMenu;
class ScheduleStore;
class StencilLabel;
class TechButton;

// One idea in the feed: its title, when it was captured, a pin mark, a body preview that
// expands in place (diagrams drawn), an actions menu, and Edit while expanded. It changes ideas
// only through the store, addressed by the idea's id; the store reports refusals in its notice
// line, which the feed shows.
class IdeaPreviewCard : public BezelPanel {
    Q_OBJECT
public:
    IdeaPreviewCard(ScheduleStore& store, const Idea& idea, std::function<void()> onOpen, QWidget* parent = nullptr);

    // The idea as the store now holds it (same id). A body that became empty collapses the card.
    void setIdea(const Idea& idea);
    const Idea& idea() const { return m_idea; }

    // The capture-time label: relative under 18 hours (also for a time in the future), else
    // "Mar 3, 14:05"; empty for an undated idea.
    static QString timeText(const Idea& idea, const QDateTime& now);
    // "5 min. ago", "in 2 hr.", "now": the short relative form of a moment against now.
    static QString relative(const QDateTime& when, const QDateTime& now);
    // How long until the capture-time label reads differently: the rest of the second, minute
    // or hour its count is in, at most until it turns into the date; none once it is the date.
    static std::optional<qint64> msUntilTimeTextChanges(const Idea& idea, const QDateTime& now);
    // Title and body, each only when not empty, joined by an empty line.
    static QString copyText(const QString& title, const QString& body);

    // A click on the card: expands or collapses a card with a body, opens the editor on one
    // without.
    void toggleExpand();
    bool isExpanded() const { return m_expanded; }

    // Pieces tests look at.
    QString shownTitle() const;
    QString shownTime() const;
    bool pinMarkShown() const;
    IdeaBodyView* bodyView() const { return m_body; }
    // The height the part below the head (body and drawer) takes now, on its way or at rest.
    double bodyHeight() const;
    TechButton* editButton() const { return m_edit; }
    MoreMenu* menuButton() const { return m_menu; }
    QAction* action(const QString& text) const;
    ConfirmDialog* deleteConfirmation() const { return m_confirm; }
    bool confirmDelete() const { return !m_confirm.isNull(); }
    // The line under the card's face after "Make a task" made one; empty while hidden.
    QString noticeLine() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildMenu();
    void refreshHead();
    void rebuildBody();
    void askDelete();
    void makeTask();

    ScheduleStore& m_store;
    Idea m_idea;
    std::function<void()> m_onOpen;
    bool m_expanded = false;
    bool m_wasExpanded = false;
    bool m_pressed = false;

    QVBoxLayout* m_column = nullptr;
    GlyphPip* m_pip = nullptr;
    InkLabel* m_title = nullptr;
    StencilLabel* m_time = nullptr;
    MoreMenu* m_menu = nullptr;
    QAction* m_pinAction = nullptr;
    QWidget* m_room = nullptr; // body and drawer, gliding to their height
    IdeaBodyView* m_body = nullptr;
    TechButton* m_edit = nullptr;
    QWidget* m_made = nullptr;
    Hint* m_madeText = nullptr;
    QPointer<ConfirmDialog> m_confirm;
    QTimer* m_ageTimer = nullptr;
};

} // namespace corvantis
