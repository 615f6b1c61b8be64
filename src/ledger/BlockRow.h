#pragma once

#include "ledger/BlockID.h"
#include "ledger/Blockify.h"
#include "ledger/Op.h"

#include <QSharedData>
#include <QString>
#include <array>
#include <optional>

namespace SQLite {
class Statement;
}

namespace corvantis {

// One row of table `block`: one block of todos.md or done.md with its identity, position,
// raw text, the values read from its head line and the stamps of its life.
//
// In memory a row keeps only what its text cannot tell: the values of its head line (title,
// project, effort...) are stored in the index, for queries, but read from `raw` when asked
// for. A vault's rows are held whole while a file is folded, and twenty decoded values each
// were four fifths of what a row took.
struct BlockRow {
    BlockID id;
    // Where the block stands among the live blocks of its file, counted from 0. Known in memory
    // only: the index stores `position` instead.
    qint64 ordinal = 0;
    // The stored place (column `ordinal`): ascending in document order with gaps between, so a
    // block inserted leaves every other row's place as it was. 0 until the row is placed.
    qint64 position = 0;
    BlockKind kind = BlockKind::text;
    QString raw;
    qint64 stateEpoch = 0;
    QString createdHLC;
    QString updatedHLC;

    // The values most rows hold alike (a file's rows share their scope and file, the rows of a
    // done.md day their day, live rows their missing tombstone) are kept once for a run of rows
    // that share them: held in each row, they were almost half of a row's own size.
    const QString& scopeID() const { return m_shared.p->scopeID; }
    const QString& fileID() const { return m_shared.p->fileID; }
    // The day a done.md block stands under (a day heading's own); none for a task.
    const std::optional<QString>& day() const { return m_shared.p->day; }
    const std::optional<QString>& deletedHLC() const { return m_shared.p->deletedHLC; }
    void setScopeID(const QString& scope);
    void setFileID(const QString& file);
    void setDay(const std::optional<QString>& day);
    void setDeletedHLC(const std::optional<QString>& stamp);

    // The values of the head line, as the index stores them in their own columns.
    struct Head {
        std::optional<QString> title;
        std::optional<QString> project;
        std::optional<qint64> state;
        std::optional<qint64> effortMin;
        bool effortGiven = false;
        std::optional<QString> deadline;
        std::optional<QString> deferUntil;
        std::optional<QString> kept;
        std::optional<QString> started;
        std::optional<qint64> priority;
        std::optional<QString> blockClass;
        qint64 carried = 0;
        std::optional<QString> by;
        std::optional<QString> attach;
        std::optional<QString> owner;
        std::optional<QString> doneAt;
        std::optional<QString> finished;
        std::optional<QString> at;
        std::optional<QString> effortRaw;
        friend bool operator==(const Head&, const Head&) = default;
    };
    // Read from `raw` on each call.
    Head head() const;
    std::optional<QString> title() const { return head().title; }
    std::optional<qint64> state() const;

    friend bool operator==(const BlockRow& a, const BlockRow& b);
    // Whether the two would be stored alike: every column, the in-memory ordinal aside.
    bool storedAs(const BlockRow& other) const;

    static BlockRow make(const BlockID& id, const QString& scope, FileKey file, int ordinal,
                         const RawBlock& block, const std::optional<QString>& day,
                         const QString& created, const QString& updated, qint64 stateEpoch);
    static BlockRow make(const QString& id, const QString& scope, FileKey file, int ordinal,
                         const RawBlock& block, const std::optional<QString>& day,
                         const QString& created, const QString& updated, qint64 stateEpoch)
    {
        return make(BlockID(id), scope, file, ordinal, block, day, created, updated, stateEpoch);
    }

    static std::optional<qint64> clampedPriority(const QString& text);

    // Column names in declaration order, and the row's binding and decoding by those names.
    static const QStringList& columns();
    // Binds the row's values to parameters 1 to 30, in column order.
    void bindAll(SQLite::Statement& st) const;
    // The statement that stores a whole row bound by bindAll.
    static const char* const insertSQL;
    // Decodes the current row of a "SELECT * FROM block" statement; throws on a NULL in a
    // required column or an unknown kind. The head line's columns are not read: `raw` has them.
    static BlockRow decode(SQLite::Statement& st);
    // The same, with the places of the columns in the statement found once for all its rows.
    using Columns = std::array<int, 30>;
    static Columns columnsOf(SQLite::Statement& st);
    static BlockRow decode(SQLite::Statement& st, const Columns& columns);

    struct Shared : QSharedData {
        QString scopeID;
        QString fileID;
        std::optional<QString> day;
        std::optional<QString> deletedHLC;
        // Alike to the letter: a null text and an empty one are told apart, so sharing never
        // changes what a row holds.
        bool sameAs(const Shared& o) const;
    };

private:
    // Never null, and never written through: a row that changes one of the values takes
    // another one, so the rows sharing it stay as they were. A move copies it, so a row moved
    // from still reads as it did.
    class SharedRef {
    public:
        SharedRef() : p(none()) {}
        SharedRef(const SharedRef&) = default;
        SharedRef(SharedRef&& o) noexcept : p(o.p) {}
        SharedRef& operator=(const SharedRef&) = default;
        SharedRef& operator=(SharedRef&& o) noexcept
        {
            p = o.p;
            return *this;
        }
        QExplicitlySharedDataPointer<const Shared> p;

    private:
        static const QExplicitlySharedDataPointer<const Shared>& none();
    };
    SharedRef m_shared;
    void share(Shared values);
    // Sets one shared value: a row whose value is already that one (to the letter) is left as it
    // is, any other takes a block with the value changed.
    template <typename T>
    void setShared(T Shared::*field, const T& value);
};

} // namespace corvantis
