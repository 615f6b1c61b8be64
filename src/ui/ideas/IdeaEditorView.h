#pragma once

#include "ui/ideas/ConfirmDialog.h"
#include "ui/ideas/DraftPreview.h"
#include "vault/Idea.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QDialog;
class QLineEdit;
class QScrollArea;
class QTextEdit;
class QVBoxLayout;

namespace corvantis {

class BezelPanel;
class ConfirmDialog;
class DiagramContent;
class GlyphPip;
class Hint;
class IdeasSession;
class MoreMenu;
class ScheduleStore;
class StencilLabel;
class TechButton;

// The full-size editor of one idea, new or stored. The text is the session's draft, so it
// survives a switch of tabs; the editor changes the vault only through the store's idea
// operations and shows their refusals on a line of its own. Below the text, the draft's
// diagram fences are drawn as they will show once saved.
class IdeaEditorView : public QWidget {
    Q_OBJECT
public:
    IdeaEditorView(ScheduleStore& store, IdeasSession& session, std::function<void()> onClose,
                   QWidget* parent = nullptr);

    // "New idea", "Undated" or "Captured Mar 3, 14:05".
    QString dateLine() const;
    // The stored idea's pin when the baseline is still in the store, else the session's choice.
    bool pinnedNow() const;
    const std::optional<QString>& refusal() const { return m_refusal; }
    // The line under the top bar as shown: a refusal, or what an action just did; empty while
    // hidden.
    QString noticeLine() const;
    const std::optional<DraftDiagram>& previewing() const { return m_previewing; }

    // The controls' operations.
    void back();
    void save();
    void togglePin();
    void makeTask();
    void copyDraft();
    void askDelete();

    // Pieces tests drive and look at.
    TechButton* backButton() const { return m_back; }
    TechButton* saveButton() const { return m_save; }
    TechButton* pinButton() const;
    MoreMenu* actionsMenu() const { return m_menu; }
    QAction* action(const QString& text) const;
    QLineEdit* titleField() const { return m_title; }
    QTextEdit* bodyField() const { return m_body; }
    ConfirmDialog* discardConfirmation() const { return m_confirmDiscard; }
    ConfirmDialog* deleteConfirmation() const { return m_confirmDelete; }
    BezelPanel* previewPanel() const { return m_previewPanel; }
    QString previewHeadline() const;
    QList<DiagramContent*> previewDrawings() const;
    // Opens the viewer on a drawn diagram of the preview, as a click on it does.
    void openPreview(int id);
    QDialog* viewerSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setRefusal(const std::optional<QString>& text);
    void refreshTopBar();
    void refreshPreview();
    void showNotice(const std::optional<QString>& text, bool refusal);
    void followCaret();
    void absorbStored();
    std::optional<Idea> storedIdea() const;

    ScheduleStore& m_store;
    IdeasSession& m_session;
    std::function<void()> m_onClose;
    std::optional<QString> m_refusal;
    std::optional<DraftDiagram> m_previewing;
    bool m_focusedOnce = false;

    TechButton* m_back = nullptr;
    StencilLabel* m_date = nullptr;
    TechButton* m_pin = nullptr;
    TechButton* m_pinned = nullptr;
    TechButton* m_save = nullptr;
    MoreMenu* m_menu = nullptr;
    QWidget* m_refusalRow = nullptr;
    GlyphPip* m_refusalPip = nullptr;
    GlyphPip* m_notePip = nullptr;
    Hint* m_refusalText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_content = nullptr;
    BezelPanel* m_writing = nullptr;
    QLineEdit* m_title = nullptr;
    QTextEdit* m_body = nullptr;
    BezelPanel* m_previewPanel = nullptr;
    StencilLabel* m_previewHeadline = nullptr;
    QWidget* m_previewWarning = nullptr;
    QWidget* m_previewPip = nullptr;
    QVBoxLayout* m_previewRows = nullptr;
    QList<DraftDiagram> m_drawn;
    QPointer<ConfirmDialog> m_confirmDiscard;
    QPointer<ConfirmDialog> m_confirmDelete;
    QPointer<QDialog> m_sheet;
};

} // namespace corvantis
