#pragma once

#include "vault/Attachment.h"
#include "vault/BlockClass.h"
#include "records/RepeatRule.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace corvantis {

// One task line of todos.md as read. Day tokens (deadline, defer, kept, started) are calendar
// days; stamps (timer, remind, done) are local moments. rationale and assignedBlock are only
// ever filled by the planner, file only by the store; a parsed task never has a rationale, so it
// is kept with the rare tokens.
//
// A read pass and its plan hold tens of thousands of these, so the record is small: what most
// lines carry or the planner sets sits in the record; the tokens few lines carry live in one
// block shared between copies, absent altogether on a plain line. They are reached through
// accessors returning the very types a field would have, so every comparison, value_or and
// has_value means what it did.
struct TodoItem {
    QUuid id;
    QString title;
    std::optional<QString> project;
    QStringList notes;
    qint64 effortMinutes = 15;
    qsizetype lineIndex = 0;
    std::optional<QDate> deadline;
    std::optional<QDate> deferUntil;
    std::optional<int> priority;
    std::optional<BlockClass> block;
    std::optional<BlockClass> assignedBlock;
    bool effortSpecified = false;
    bool isCompleted = false;
    bool isProposed = false;

    // The rare tokens. A copy shares them until one side sets one.
    const QList<Attachment>& attachments() const { return rare().attachments; }
    qint64 carried() const { return rare().carried; }
    const std::optional<QDate>& keptOn() const { return rare().keptOn; }
    const std::optional<QDate>& startedOn() const { return rare().startedOn; }
    const std::optional<QDateTime>& timerStartedAt() const { return rare().timerStartedAt; }
    const std::optional<qint64>& spentMinutes() const { return rare().spentMinutes; }
    const std::optional<qint64>& ranMinutes() const { return rare().ranMinutes; }
    const std::optional<QString>& addedBy() const { return rare().addedBy; }
    const std::optional<QString>& removalRequestedBy() const { return rare().removalRequestedBy; }
    const std::optional<QDateTime>& remindAt() const { return rare().remindAt; }
    const std::optional<RepeatRule>& repeatRule() const { return rare().repeatRule; }
    const std::optional<QString>& owner() const { return rare().owner; }
    const std::optional<QString>& file() const { return rare().file; }
    const std::optional<QDateTime>& doneAt() const { return rare().doneAt; }
    const std::optional<QString>& finishedBy() const { return rare().finishedBy; }
    const std::optional<QString>& rationale() const { return rare().rationale; }

    void setAttachments(QList<Attachment> v) { setRare(&RareFields::attachments, std::move(v)); }
    void setCarried(qint64 v) { setRare(&RareFields::carried, v); }
    void setKeptOn(std::optional<QDate> v) { setRare(&RareFields::keptOn, std::move(v)); }
    void setStartedOn(std::optional<QDate> v) { setRare(&RareFields::startedOn, std::move(v)); }
    void setTimerStartedAt(std::optional<QDateTime> v) { setRare(&RareFields::timerStartedAt, std::move(v)); }
    void setSpentMinutes(std::optional<qint64> v) { setRare(&RareFields::spentMinutes, v); }
    void setRanMinutes(std::optional<qint64> v) { setRare(&RareFields::ranMinutes, v); }
    void setAddedBy(std::optional<QString> v) { setRare(&RareFields::addedBy, std::move(v)); }
    void setRemovalRequestedBy(std::optional<QString> v) { setRare(&RareFields::removalRequestedBy, std::move(v)); }
    void setRemindAt(std::optional<QDateTime> v) { setRare(&RareFields::remindAt, std::move(v)); }
    void setRepeatRule(std::optional<RepeatRule> v) { setRare(&RareFields::repeatRule, std::move(v)); }
    void setOwner(std::optional<QString> v) { setRare(&RareFields::owner, std::move(v)); }
    void setFile(std::optional<QString> v) { setRare(&RareFields::file, std::move(v)); }
    void setDoneAt(std::optional<QDateTime> v) { setRare(&RareFields::doneAt, std::move(v)); }
    void setFinishedBy(std::optional<QString> v) { setRare(&RareFields::finishedBy, std::move(v)); }
    void setRationale(std::optional<QString> v) { setRare(&RareFields::rationale, std::move(v)); }

    // Minutes measured on the task at `now`, a running timer included; the sum never overflows.
    std::optional<qint64> measuredMinutes(const QDateTime& now) const;
    bool isTiming() const { return !isCompleted && timerStartedAt().has_value(); }

    friend bool operator==(const TodoItem&, const TodoItem&) = default;

private:
    struct RareFields {
        QList<Attachment> attachments;
        qint64 carried = 0;
        std::optional<QDate> keptOn;
        std::optional<QDate> startedOn;
        std::optional<QDateTime> timerStartedAt;
        std::optional<qint64> spentMinutes;
        std::optional<qint64> ranMinutes;
        std::optional<QString> addedBy;
        std::optional<QString> removalRequestedBy;
        std::optional<QDateTime> remindAt;
        std::optional<RepeatRule> repeatRule;
        std::optional<QString> owner;
        std::optional<QString> file;
        std::optional<QDateTime> doneAt;
        std::optional<QString> finishedBy;
        std::optional<QString> rationale;

        friend bool operator==(const RareFields&, const RareFields&) = default;
    };
    struct Rare : QSharedData, RareFields {};

    // Compares what the blocks hold, not where they are: a record whose rare tokens were all
    // cleared again equals one that never had any.
    class RareBlock {
    public:
        const Rare* get() const { return m_d.constData(); }
        Rare& edit()
        {
            if (!m_d)
                m_d = new Rare;
            return *m_d; // detaches a shared block first
        }
        friend bool operator==(const RareBlock& a, const RareBlock& b) { return a.sameAs(b); }
        bool sameAs(const RareBlock& o) const
        {
            return m_d == o.m_d || static_cast<const RareFields&>(read()) == o.read();
        }
        const Rare& read() const { return m_d ? *m_d : none(); }
        // Defined here: the plan's own views read a task's rationale without the parser's library.
        static const Rare& none()
        {
            static const Rare empty;
            return empty;
        }

    private:
        QSharedDataPointer<Rare> m_d;
    };

    const Rare& rare() const { return m_rare.read(); }
    template<typename T, typename V>
    void setRare(T RareFields::*field, V&& value)
    {
        // Setting nothing on a record without rare tokens allocates nothing.
        if (!m_rare.get() && RareBlock::none().*field == value)
            return;
        m_rare.edit().*field = std::forward<V>(value);
    }

    RareBlock m_rare;
};

} // namespace corvantis

// Every member is a Qt value, an optional of one or a shared pointer, none of which points
// into itself, so lists of tasks may grow by moving bytes instead of re-constructing them.
Q_DECLARE_TYPEINFO(corvantis::TodoItem, Q_RELOCATABLE_TYPE);
