// The per-document rules of a sync cycle. What a document needs: a device that recorded its
// agreement stays in step until one side moves, and then pushes, adopts or merges as the side
// that moved asks. The base-less merge of every document: equal texts stay as they are, the
// server's text stands for the briefing and a heavier or union text otherwise, never a half
// line of any of them. The engine's three-way merge verifies for the documents it cuts into
// blocks, and the stored agreement reads back as it was written.
#include "support/FuzzInput.h"
#include "support/MergeChecks.h"

#include "sync/DocSync.h"
#include "sync/SyncMerge.h"
#include "vault/TodoParser.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

void checkPlan(const QString& text, qint64 rev, qint64 serverRev)
{
    using DocSync::Action;
    const DocSync::DocState agreed{rev, DocSync::hash(text), std::nullopt};
    const QString edited = text + QStringLiteral("\n- [ ] edited");
    const QString detail = shown(text) + QStringLiteral(" rev %1 server %2").arg(rev).arg(serverRev);
    if (text.isEmpty()) {
        FUZZ_CHECK_MSG(DocSync::plan(text, agreed, serverRev) == Action::adopt, detail);
        FUZZ_CHECK_MSG(DocSync::plan(std::nullopt, std::nullopt, std::nullopt) == Action::inStep, detail);
        return;
    }
    const bool moved = serverRev != rev;
    FUZZ_CHECK_MSG(DocSync::plan(text, agreed, rev) == Action::inStep, detail);
    FUZZ_CHECK_MSG(DocSync::plan(text, agreed, serverRev) == (moved ? Action::adopt : Action::inStep), detail);
    FUZZ_CHECK_MSG(DocSync::plan(edited, agreed, serverRev) == (moved ? Action::merge : Action::push), detail);
    FUZZ_CHECK_MSG(DocSync::plan(text, agreed, std::nullopt) == Action::push, detail);
    FUZZ_CHECK_MSG(DocSync::plan(text, std::nullopt, serverRev) == Action::merge, detail);
}

void checkState(const QByteArray& json, const DocSync::DocState& made)
{
    FUZZ_CHECK(DocSync::DocState::fromJson(made.toJson()) == made);
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return;
    if (const auto s = DocSync::DocState::fromJson(doc.object()))
        FUZZ_CHECK_MSG(DocSync::DocState::fromJson(s->toJson()) == s, QString::fromUtf8(json));
}

void checkBaseless(const QString& name, const Triple& t)
{
    const BlockMerge::Result r = DocSync::merge(name, t.local, t.server, t.base);
    const QString detail = name + u'\n' + t.shown() + QStringLiteral("\nmerged ") + shown(r.text);
    FUZZ_CHECK_MSG(DocSync::merge(name, t.local, t.local, t.base).text == t.local, detail);
    FUZZ_CHECK_MSG(!r.blocks, detail);
    FUZZ_CHECK_MSG(r.overridden == r.setAside(MergeOverride::Side::local), detail);
    FUZZ_CHECK_MSG(SyncMerge::baseless(name, t.local, t.server, t.base).result == r, detail);
    if (name == u"briefing.md") {
        FUZZ_CHECK_MSG(r.text == t.server, detail);
    } else if (name == u"memory.md") {
        FUZZ_CHECK_MSG(r.text == t.local || r.text == t.server, detail);
    } else if (name == u"todos.md") {
        checkWholeLines(r.text, {t.local, t.server}, detail, [](const QString& line) {
            return TodoParser::isTaskLine(line) && Text::trimmedView(line).startsWith(TodoParser::donePrefix);
        });
    } else if (name == u"done.md") {
        checkWholeLines(r.text, {t.local, t.server}, detail);
    }

    const SyncMerge::Outcome o = SyncMerge::threeWay(name, t.base, t.local, t.server);
    if (name != u"done.md")
        FUZZ_CHECK_MSG(o.verified, detail + QStringLiteral("\nthree-way ") + shown(o.result.text));
    FUZZ_CHECK_MSG(o.verified == DocSync::verifies(name, o.result), detail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QString name = DocSync::names()[in.pick(int(DocSync::names().size()))];
    const qint64 rev = in.byte();
    const qint64 serverRev = in.byte();
    const QByteArray stateJson = in.field();
    const Triple t = Triple::read(in);

    checkPlan(t.local, rev, serverRev);
    checkState(stateJson, {rev, t.base, t.server.isEmpty() ? std::nullopt : std::optional<QString>(t.server)});
    checkBaseless(name, t);
    return 0;
}
