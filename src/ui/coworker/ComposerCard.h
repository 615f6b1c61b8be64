#pragma once

#include "coworkers/CollabWire.h"
#include "ui/coworker/CollabCard.h"

#include <QComboBox>
#include <QPlainTextEdit>

class QHBoxLayout;

namespace corvantis {

class ChipRow;
class CollabService;
class Hint;
class ScheduleStore;
class TechButton;
class TechField;

// The composer's note: plain text in a sunken well, growing from one line to three.
class NoteField : public QPlainTextEdit {
    Q_OBJECT
public:
    NoteField(const QString& placeholder, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void repaletted();
};

// The pop-up choice of co-worker: the chosen name on a sunken well with a chevron in the accent,
// drawn in the screen's own colours rather than the platform's.
class RecipientPicker : public QComboBox {
    Q_OBJECT
public:
    explicit RecipientPicker(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "Send a task": a title, optional project, priority, effort and note, and the co-worker it
// goes to. The draft stays until the service took the hand-off — a failed send keeps it for
// another try — and the form rests while the send is out, so one draft goes out once.
class ComposerCard : public CollabCard {
    Q_OBJECT
public:
    ComposerCard(ScheduleStore& store, CollabService& collab, QWidget* parent = nullptr);

    // The co-worker the draft goes to: the one chosen, else the first linked.
    std::optional<PeerAccount> resolvedRecipient() const;
    bool canSend() const;
    bool sending() const { return m_sending; }
    // The send of the button and of Return in the title.
    void send();
    // The task the draft makes now (a fresh id each time).
    SharedTask draftTask() const;

    TechField* titleField() const { return m_title; }
    NoteField* noteField() const { return m_note; }
    ChipRow* projectRow() const { return m_projectRow; }
    ChipRow* priorityRow() const { return m_priorityRow; }
    ChipRow* effortRow() const { return m_effortRow; }
    TechButton* sendButton() const { return m_send; }
    QComboBox* picker() const { return m_picker; }
    Hint* recipientHint() const { return m_toHint; }
    void choose(const QString& peerId);

    // A title fit to hand over: "|" as "/", line breaks as blanks, trimmed.
    static QString cleanTitle(const QString& title);

private:
    void refreshPeers();
    void refreshProjects();
    void refreshSend();
    void clearDraft();

    ScheduleStore& m_store;
    CollabService& m_collab;
    QWidget* m_form = nullptr;
    Hint* m_noPeers = nullptr;
    TechField* m_title = nullptr;
    QVBoxLayout* m_projectBox = nullptr;
    ChipRow* m_projectRow = nullptr;
    ChipRow* m_priorityRow = nullptr;
    ChipRow* m_effortRow = nullptr;
    NoteField* m_note = nullptr;
    Hint* m_toHint = nullptr;
    QComboBox* m_picker = nullptr;
    TechButton* m_send = nullptr;
    std::optional<QString> m_project;
    std::optional<QString> m_effort;
    std::optional<int> m_priority;
    QString m_recipientId;
    QStringList m_shownProjects;
    bool m_sending = false;
};

} // namespace corvantis
