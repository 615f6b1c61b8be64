#pragma once

#include "ledger/HLC.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

namespace corvantis {

// The two documents the index tracks.
enum class FileKey { todos, done };
QString fileID(FileKey f);                    // "todos", "done"
QString documentName(FileKey f);              // "todos.md", "done.md"
QString fileKind(FileKey f);                  // vault_file.kind: "tasks", "done"
std::optional<FileKey> fileKeyFromID(const QString& id);

// The block an intent is about, as the store last read it.
struct Target {
    FileKey file = FileKey::todos;
    int ordinal = 0;
    std::optional<QString> headLine;
    friend bool operator==(const Target&, const Target&) = default;
};

using FieldMap = QMap<QString, std::optional<QString>>;

struct Op {
    enum class Verb { add, edit, complete, uncomplete, accept, reject, remove, move };
    enum class Origin { app, import, reimport, sync };

    std::optional<qint64> seq;
    QString opID;
    QString scopeID;
    QString fileID;
    QString entityID;
    Verb verb = Verb::add;
    std::optional<FieldMap> fields;
    std::optional<int> ordinal;
    std::optional<QString> prevSibling;
    std::optional<QString> nextSibling;
    std::optional<QString> prevHash;
    std::optional<QString> nextHash;
    Origin origin = Origin::import;
    std::optional<QString> actor;
    QString deviceID;
    HLC hlc;
    QString batchID;
    std::optional<QString> syncedAt;

    // The `fields` column: compact JSON, keys sorted, values strings or null, "/" escaped.
    std::optional<QString> fieldsJSON() const;

    friend bool operator==(const Op&, const Op&) = default;
};

QString toText(Op::Verb v);
std::optional<Op::Verb> verbFromText(const QString& s);
QString toText(Op::Origin o);
std::optional<Op::Origin> originFromText(const QString& s);
const std::vector<Op::Verb>& allVerbs();
const std::vector<Op::Origin>& allOrigins();

// One line of the recent-operations list.
struct OpDigest {
    qint64 id = 0;
    HLC hlc;
    Op::Verb verb = Op::Verb::add;
    Op::Origin origin = Op::Origin::import;
    std::optional<QString> actor;
    QString title;
    friend bool operator==(const OpDigest&, const OpDigest&) = default;
};

// What an app write means, said by the store before it writes.
namespace intent {
struct Append {
    QString raw;
    QStringList notes;
    int ordinal = 0;
    friend bool operator==(const Append&, const Append&) = default;
};
struct Edit {
    Target target;
    QString raw;
    FieldMap fields;
    friend bool operator==(const Edit&, const Edit&) = default;
};
struct Complete {
    Target target;
    QString raw;
    std::optional<QString> at;
    friend bool operator==(const Complete&, const Complete&) = default;
};
struct Uncomplete {
    Target target;
    QString raw;
    friend bool operator==(const Uncomplete&, const Uncomplete&) = default;
};
struct Accept {
    Target target;
    QString raw;
    friend bool operator==(const Accept&, const Accept&) = default;
};
struct Reject {
    Target target;
    friend bool operator==(const Reject&, const Reject&) = default;
};
struct Remove {
    Target target;
    friend bool operator==(const Remove&, const Remove&) = default;
};
struct Move {
    Target target;
    int toOrdinal = 0;
    friend bool operator==(const Move&, const Move&) = default;
};
struct DoneInsert {
    QString day; // the day heading line, "## yyyy-MM-dd"
    QString raw;
    int ordinal = 0;
    friend bool operator==(const DoneInsert&, const DoneInsert&) = default;
};
struct DoneRemove {
    Target target;
    friend bool operator==(const DoneRemove&, const DoneRemove&) = default;
};
struct ReplaceFile {
    QStringList lines;
    friend bool operator==(const ReplaceFile&, const ReplaceFile&) = default;
};
} // namespace intent

using Intent = std::variant<intent::Append, intent::Edit, intent::Complete, intent::Uncomplete,
                            intent::Accept, intent::Reject, intent::Remove, intent::Move,
                            intent::DoneInsert, intent::DoneRemove, intent::ReplaceFile>;

// The verb the recorder expects the write's diff to give the intent's block; none for a
// whole-file replacement, whose diff verbs stand.
std::optional<Op::Verb> expectedVerb(const Intent& i);
// The anchored block of intents that name one; none for append, doneInsert and replaceFile.
std::optional<Target> targetOf(const Intent& i);

} // namespace corvantis
