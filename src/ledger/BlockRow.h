#pragma once

#include "ledger/Blockify.h"
#include "ledger/Op.h"

#include <QString>
#include <optional>

namespace SQLite {
class Statement;
}

namespace corvantis {

// One row of table `block`: one block of todos.md or done.md with its identity, position,
// raw text, the values read from its head line and the stamps of its life.
struct BlockRow {
    QString id;
    QString scopeID;
    QString fileID;
    qint64 ordinal = 0;
    BlockKind kind = BlockKind::text;
    QString raw;
    std::optional<QString> title;
    std::optional<QString> project;
    std::optional<qint64> state;
    qint64 stateEpoch = 0;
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
    std::optional<QString> day;
    std::optional<QString> at;
    std::optional<QString> effortRaw;
    QString createdHLC;
    QString updatedHLC;
    std::optional<QString> deletedHLC;

    friend bool operator==(const BlockRow&, const BlockRow&) = default;

    static BlockRow make(const QString& id, const QString& scope, FileKey file, int ordinal,
                         const RawBlock& block, const std::optional<QString>& day,
                         const QString& created, const QString& updated, qint64 stateEpoch);

    static std::optional<qint64> clampedPriority(const QString& text);

    // Column names in declaration order, and the row's binding and decoding by those names.
    static const QStringList& columns();
    void bindAll(SQLite::Statement& st) const; // binds :id, :scope_id, ... (named parameters)
    // Decodes the current row of a "SELECT * FROM block" statement; throws on a NULL in a
    // required column or an unknown kind.
    static BlockRow decode(SQLite::Statement& st);
};

} // namespace corvantis
