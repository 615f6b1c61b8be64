#pragma once

#include "records/RepeatRule.h"
#include "records/Weekday.h"
#include "vault/Attachment.h"
#include "vault/TodoItem.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QVBoxLayout;
class QAbstractButton;

namespace corvantis {

class AttachmentGalleryView;
class ChipRow;
class DateChip;
class Hint;
class InkLabel;
class MomentChip;
class ScheduleStore;
class StepDial;
class TechButton;
class TechField;

// The modal sheet that edits every field of one open task and can delete it. It works on its own
// copy of the task taken when it opens; Save hands the store what the person changed, Cancel
// writes nothing. Attachment files it imported itself go again unless the edit is saved.
class TaskEditorSheet : public QWidget {
    Q_OBJECT
public:
    enum class DatePick { none, today, tomorrow };
    enum class RepeatMode { none, daily, weekdays, weekly, monthly, custom };
    struct RemindPick {
        std::optional<QDateTime> date;
        QString text;
        friend bool operator==(const RemindPick& a, const RemindPick& b) { return a.date == b.date; }
    };

    // Everything the sheet hands the store on Save.
    struct Draft {
        QString title;
        QString project;
        QString effort;
        QString deadline;   // "yyyy-MM-dd" or ""
        QString deferUntil; // "yyyy-MM-dd" or ""
        std::optional<int> priority;
        QString repeatToken;
        QStringList notes;
        QList<Attachment> attachments;
        std::optional<QString> remind; // none: untouched
        friend bool operator==(const Draft&, const Draft&) = default;
    };

    static constexpr int sheetWidth = 500;
    static constexpr int sheetHeight = 640;

    TaskEditorSheet(ScheduleStore& store, const TodoItem& item, QWidget* parent = nullptr);
    ~TaskEditorSheet() override;

    // Shows the sheet over the window of `anchor`; it dismisses itself.
    static TaskEditorSheet* present(ScheduleStore& store, const TodoItem& item, QWidget* anchor);

    const TodoItem& item() const { return m_item; }
    Draft draft() const;
    bool canSave() const;

    // The actions of the footer and the keyboard.
    void save();
    void cancel();
    void requestDelete();
    void confirmDelete();

    // Attachments: imported files join the list at once.
    bool importFile(const QString& path);
    bool pasteImage();
    void removeAttachment(const Attachment& attachment);
    QStringList sessionAdded() const;
    // The file chooser of "Add file…"; tests replace it.
    using FilePicker = std::function<QStringList(QWidget*)>;
    static void setFilePicker(FilePicker picker);

    // The rows' logic, public for tests.
    static std::optional<RepeatRule> ruleOf(RepeatMode mode, const QSet<Weekday>& days, int every);
    static QString nextSentence(const RepeatRule& rule);
    QList<RemindPick> remindPicks() const;
    std::optional<RepeatRule> repeatRule() const;
    static QString priorityText(int level);

    // The parts, for tests and the gallery.
    TechField* titleField() const { return m_title; }
    TechField* projectField() const { return m_projectField; }
    TechField* effortField() const { return m_effortField; }
    ChipRow* projectRow() const { return m_projectRow; }
    ChipRow* priorityRow() const { return m_priorityRow; }
    ChipRow* effortRow() const { return m_effortRow; }
    ChipRow* deadlineRow() const { return m_deadlineRow; }
    ChipRow* snoozeRow() const { return m_snoozeRow; }
    ChipRow* remindRow() const { return m_remindRow; }
    ChipRow* repeatRow() const { return m_repeatRow; }
    DateChip* deadlineChip() const { return m_deadlineChip; }
    DateChip* snoozeChip() const { return m_snoozeChip; }
    MomentChip* remindChip() const { return m_remindChip; }
    StepDial* repeatDial() const { return m_dial; }
    QList<QAbstractButton*> dayChips() const { return m_dayChips; }
    QPlainTextEdit* notesEditor() const { return m_notes; }
    TechButton* saveButton() const { return m_save; }
    TechButton* cancelButton() const { return m_cancel; }
    TechButton* deleteButton() const { return m_delete; }
    TechButton* addFileButton() const { return m_addFile; }
    TechButton* pasteButton() const { return m_paste; }
    AttachmentGalleryView* gallery() const { return m_gallery; }
    QWidget* deleteConfirmation() const { return m_confirm; }
    QAbstractButton* confirmDeleteButton() const { return m_confirmDelete; }
    // The line that tells why a save was refused; hidden while there is nothing to say.
    InkLabel* refusalLine() const { return m_refusal; }
    bool dropTargeted() const { return m_dropTargeted; }

signals:
    // Saved, cancelled or deleted: the sheet is done and its host takes it away.
    void finished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildContent();
    QWidget* group(const QList<QWidget*>& rows);
    QWidget* buildProjectRow();
    QWidget* buildPriorityRow();
    QWidget* buildEffortRow();
    QWidget* buildNotesRow();
    QWidget* buildFooter();
    QWidget* buildConfirmation();

    // Date, reminder and repeat rows.
    QWidget* buildDateRow(const QString& label, bool includeToday);
    QWidget* buildRemindRow();
    QWidget* buildRepeatRow();
    void refreshDateRow(bool deadline);
    void refreshRemindRow();
    void rebuildRemindChoices();
    void refreshRepeatRow();
    static bool isCustom(const std::optional<QDate>& date, bool includeToday);

    // Attachments row.
    QWidget* buildAttachmentsRow();
    void refreshAttachments();
    void pickFiles();
    void addImported(const Attachment& attachment);
    void deleteSessionFiles();

    void refreshSaveEnabled();
    void showRefusal();
    void finish();

    ScheduleStore& m_store;
    const TodoItem m_item;
    QString m_home;

    // The draft.
    QString m_titleText;
    QString m_project;
    QString m_effort;
    std::optional<QDate> m_deadline;
    std::optional<QDate> m_deferUntil;
    std::optional<QDateTime> m_remindAt;
    std::optional<int> m_priority;
    RepeatMode m_repeatMode = RepeatMode::none;
    QSet<Weekday> m_repeatDays;
    int m_repeatEvery = 0;
    QList<Attachment> m_attachments;
    QStringList m_sessionAdded;
    bool m_done = false;
    bool m_dropTargeted = false;

    // The parts.
    TechField* m_title = nullptr;
    ChipRow* m_projectRow = nullptr;
    TechField* m_projectField = nullptr;
    ChipRow* m_priorityRow = nullptr;
    ChipRow* m_effortRow = nullptr;
    TechField* m_effortField = nullptr;
    ChipRow* m_deadlineRow = nullptr;
    DateChip* m_deadlineChip = nullptr;
    ChipRow* m_snoozeRow = nullptr;
    DateChip* m_snoozeChip = nullptr;
    QWidget* m_remindHolder = nullptr;
    ChipRow* m_remindRow = nullptr;
    MomentChip* m_remindChip = nullptr;
    QList<RemindPick> m_shownPicks;
    ChipRow* m_repeatRow = nullptr;
    QWidget* m_customBox = nullptr;
    QList<QAbstractButton*> m_dayChips;
    StepDial* m_dial = nullptr;
    Hint* m_repeatHint = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QVBoxLayout* m_attachmentsBox = nullptr;
    AttachmentGalleryView* m_gallery = nullptr;
    Hint* m_dropHint = nullptr;
    TechButton* m_addFile = nullptr;
    TechButton* m_paste = nullptr;
    TechButton* m_delete = nullptr;
    TechButton* m_cancel = nullptr;
    TechButton* m_save = nullptr;
    InkLabel* m_refusal = nullptr;
    QWidget* m_confirm = nullptr;
    QAbstractButton* m_confirmDelete = nullptr;
    QWidget* m_dropOutline = nullptr;
};

} // namespace corvantis
