/*
 * Converts the ledger's enums to and from their text names, writes an op's field map as JSON, and
 * derives from an intent its expected verb and its target. Parsing a verb or origin tries each
 * listed value through the same function that writes it, so the two directions cannot drift apart.
 * The intent queries dispatch on the variant's type at compile time. Unknown text, and intents
 * with no answer, give an empty optional.
 */
#include "ledger/Op.h"

namespace corvantis {

QString fileID(FileKey f)
{
    return f == FileKey::done ? QStringLiteral("done") : QStringLiteral("todos");
}

QString documentName(FileKey f)
{
    return f == FileKey::done ? QStringLiteral("done.md") : QStringLiteral("todos.md");
}

QString fileKind(FileKey f)
{
    return f == FileKey::done ? QStringLiteral("done") : QStringLiteral("tasks");
}

// The match is exact and case-sensitive, so "Done" or "done.md" gives nothing.
std::optional<FileKey> fileKeyFromID(const QString& id)
{
    if (id == u"todos")
        return FileKey::todos;
    if (id == u"done")
        return FileKey::done;
    return std::nullopt;
}

namespace {

void appendJSONString(QString& out, const QString& s)
{
    out.append(u'"');
    for (QChar c : s) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out.append(u"\\\""); break;
        case u'\\': out.append(u"\\\\"); break;
        case u'/': out.append(u"\\/"); break;
        case u'\n': out.append(u"\\n"); break;
        case u'\r': out.append(u"\\r"); break;
        case u'\t': out.append(u"\\t"); break;
        case u'\b': out.append(u"\\b"); break;
        case u'\f': out.append(u"\\f"); break;
        default:
            if (u < 0x20)
                out.append(QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')));
            else
                out.append(c);
        }
    }
    out.append(u'"');
}

} // namespace

std::optional<QString> Op::fieldsJSON() const
{
    // No map and an empty map stay distinct: the first gives no value, the second "{}".
    if (!fields)
        return std::nullopt;
    QString out = QStringLiteral("{");
    bool first = true;
    for (auto it = fields->cbegin(); it != fields->cend(); ++it) { // QMap iterates keys sorted
        if (!first)
            out.append(u',');
        first = false;
        appendJSONString(out, it.key());
        out.append(u':');
        // A key whose value is absent is still written, as a bare null, which keeps it apart from
        // an empty string, written as "".
        if (it.value())
            appendJSONString(out, *it.value());
        else
            out.append(u"null");
    }
    out.append(u'}');
    return out;
}

// verbFromText searches this list, so a verb missing here could be written by toText but never
// read back.
const std::vector<Op::Verb>& allVerbs()
{
    static const std::vector<Op::Verb> v{Op::Verb::add,    Op::Verb::edit,   Op::Verb::complete,
                                         Op::Verb::uncomplete, Op::Verb::accept, Op::Verb::reject,
                                         Op::Verb::remove, Op::Verb::move};
    return v;
}

const std::vector<Op::Origin>& allOrigins()
{
    static const std::vector<Op::Origin> v{Op::Origin::app, Op::Origin::import,
                                           Op::Origin::reimport, Op::Origin::sync};
    return v;
}

QString toText(Op::Verb v)
{
    switch (v) {
    case Op::Verb::add: return QStringLiteral("add");
    case Op::Verb::edit: return QStringLiteral("edit");
    case Op::Verb::complete: return QStringLiteral("complete");
    case Op::Verb::uncomplete: return QStringLiteral("uncomplete");
    case Op::Verb::accept: return QStringLiteral("accept");
    case Op::Verb::reject: return QStringLiteral("reject");
    case Op::Verb::remove: return QStringLiteral("remove");
    case Op::Verb::move: return QStringLiteral("move");
    }
    // Reached only by a value outside the enum, which yields a null string.
    return {};
}

std::optional<Op::Verb> verbFromText(const QString& s)
{
    // A linear search is enough for so few verbs, and it needs no second table of names.
    for (auto v : allVerbs())
        if (toText(v) == s)
            return v;
    return std::nullopt;
}

QString toText(Op::Origin o)
{
    switch (o) {
    case Op::Origin::app: return QStringLiteral("app");
    case Op::Origin::import: return QStringLiteral("import");
    case Op::Origin::reimport: return QStringLiteral("reimport");
    case Op::Origin::sync: return QStringLiteral("sync");
    }
    return {};
}

std::optional<Op::Origin> originFromText(const QString& s)
{
    // As with verbs, an origin can be parsed only if allOrigins lists it.
    for (auto o : allOrigins())
        if (toText(o) == s)
            return o;
    return std::nullopt;
}

std::optional<Op::Verb> expectedVerb(const Intent& i)
{
    using namespace intent;
    return std::visit(
        [](const auto& x) -> std::optional<Op::Verb> {
            using T = std::decay_t<decltype(x)>;
            // Inserting into or removing from the done document maps to the plain add and remove
            // verbs. An intent type not named in this chain falls to the last branch and gives no
            // verb, without a compile error.
            if constexpr (std::is_same_v<T, Append> || std::is_same_v<T, DoneInsert>)
                return Op::Verb::add;
            else if constexpr (std::is_same_v<T, Edit>)
                return Op::Verb::edit;
            else if constexpr (std::is_same_v<T, Complete>)
                return Op::Verb::complete;
            else if constexpr (std::is_same_v<T, Uncomplete>)
                return Op::Verb::uncomplete;
            else if constexpr (std::is_same_v<T, Accept>)
                return Op::Verb::accept;
            else if constexpr (std::is_same_v<T, Reject>)
                return Op::Verb::reject;
            else if constexpr (std::is_same_v<T, Remove> || std::is_same_v<T, DoneRemove>)
                return Op::Verb::remove;
            else if constexpr (std::is_same_v<T, Move>)
                return Op::Verb::move;
            else
                return std::nullopt;
        },
        i);
}

std::optional<Target> targetOf(const Intent& i)
{
    return std::visit(
        [](const auto& x) -> std::optional<Target> {
            // Chosen by the presence of a member called target, not by a list of types: a new
            // intent with one is picked up by itself, while renaming the member in an existing
            // intent would silently give nothing.
            if constexpr (requires { x.target; })
                return x.target;
            else
                return std::nullopt;
        },
        i);
}

} // namespace corvantis
