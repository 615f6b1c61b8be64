// The service's co-worker replies are outside text. The strict reader either refuses a body
// or gives records that fold into the inbox and outbox without moving any hand-off back, and
// whatever a co-worker wrote becomes exactly one task line carrying exactly its hand-off id,
// with note lines that read as notes: no text of theirs forges a line, a task or a token.
// What the app sends about such a task reads back as the same payload.
#include "support/FuzzInput.h"

#include "coworkers/CollabFeed.h"
#include "coworkers/CollabWire.h"
#include "store/CollabBridge.h"
#include "util/StrictJson.h"
#include "util/Text.h"
#include "vault/TodoParser.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace corvantis;
using namespace corvantis::fuzz;

namespace {

bool holdsLineBreak(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return Text::isLineBreak(c); });
}

void checkTaskLines(const SharedTask& task)
{
    const QString line = CollabBridge::todoLine(task);
    const QStringList notes = CollabBridge::notes(task);
    const QString detail = shown(line) + QStringLiteral(" notes ") + shown(notes);
    FUZZ_CHECK_MSG(!holdsLineBreak(line), detail);
    for (const QString& n : notes)
        FUZZ_CHECK_MSG(!holdsLineBreak(n) && !TodoParser::isTaskLine(n), detail);

    const QList<TodoItem> read = TodoParser::parseAll(QStringList{line} + notes);
    FUZZ_CHECK_MSG(read.size() == 1 && read.first().lineIndex == 0, detail);
    FUZZ_CHECK_MSG(CollabBridge::taskCollabId(line) == task.id, detail);
    int collabTokens = 0;
    for (QStringView piece : QStringView(line).split(u'|'))
        if (Text::lower(Text::trimmedView(piece)).startsWith(QStringLiteral("collab:")))
            ++collabTokens;
    FUZZ_CHECK_MSG(collabTokens == 1, detail);
}

// The body the app sends for a task, as the feed later gives it back.
void checkSentPayloadReadsBack(const HandoffRow& row)
{
    const SharedTask task{row.id, row.payload.title, row.payload.project, row.payload.effortMinutes,
                          row.payload.priority, row.payload.note, std::nullopt};
    const TaskOrigin origin = row.origin == u"agent" ? TaskOrigin::agent : TaskOrigin::human;
    const QByteArray sent = CollabWire::sendBody(task, origin);
    QJsonObject o = QJsonDocument::fromJson(sent).object();
    o.insert(QStringLiteral("from_user"), row.fromUser);
    o.insert(QStringLiteral("to_user"), row.toUser);
    o.insert(QStringLiteral("status"), row.status);
    o.insert(QStringLiteral("seq"), row.seq);
    const QByteArray echoed = StrictJson::compact(o);
    const auto back = CollabWire::readRow(echoed);
    FUZZ_CHECK_MSG(back && back->payload == row.payload && back->id == row.id && back->origin == word(origin),
                   QString::fromUtf8(sent) + QStringLiteral("\nechoed ") + QString::fromUtf8(echoed));
}

bool reachable(TaskStatus from, TaskStatus to)
{
    switch (from) {
    case TaskStatus::delivered: return true;
    case TaskStatus::accepted: return to == TaskStatus::accepted || to == TaskStatus::done;
    case TaskStatus::declined: return to == TaskStatus::declined;
    case TaskStatus::done: return to == TaskStatus::done;
    }
    return false;
}

template <typename Item>
void checkNoStepBack(const QList<Item>& before, const QList<Item>& after)
{
    QSet<QUuid> ids;
    for (const Item& a : after) {
        FUZZ_CHECK_MSG(!ids.contains(a.id()), a.id().toString()); // one item per hand-off
        ids.insert(a.id());
    }
    for (const Item& b : before) {
        const auto it = std::find_if(after.cbegin(), after.cend(), [&](const Item& a) { return a.id() == b.id(); });
        FUZZ_CHECK_MSG(it != after.cend(), b.id().toString());
        FUZZ_CHECK_MSG(reachable(b.status, it->status), word(b.status) + QStringLiteral(" -> ") + word(it->status));
    }
}

void checkFeed(const HandoffFeedPage& page)
{
    FUZZ_CHECK(page.rows.size() + page.unreadableSeqs.size() <= page.rowCount);
    if (page.rows.isEmpty())
        return;
    // The person is the receiver of the first row; other rows may be about their sent ones.
    const QString me = page.rows.first().toUser;
    const qsizetype half = page.rows.size() / 2;
    const CollabFeed::Snapshot first = CollabFeed::apply(page.rows.mid(0, half), me, {});
    const CollabFeed::Snapshot both = CollabFeed::apply(page.rows.mid(half), me, first, page.unreadableSeqs);
    checkNoStepBack(first.inbox, both.inbox);
    checkNoStepBack(first.outbox, both.outbox);
    FUZZ_CHECK(both.cursor >= first.cursor);
    for (const HandoffRow& r : page.rows)
        FUZZ_CHECK(both.cursor >= r.seq);
    for (qint64 seq : page.unreadableSeqs)
        FUZZ_CHECK(both.cursor >= seq);
    for (const InboxItem& item : both.inbox)
        checkTaskLines(item.task);
    for (const OutboxItem& item : both.outbox)
        checkTaskLines(item.task);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto peers = CollabWire::readPeers(body))
        for (const PeerAccount& p : peers->peers)
            FUZZ_CHECK(!Text::isAllBlank(p.shownName()));
    CollabWire::readCode(body);
    if (const auto row = CollabWire::readRow(body)) {
        checkSentPayloadReadsBack(*row);
        checkFeed(HandoffFeedPage{{*row}, {}, row->seq, 1});
    }
    if (const auto page = CollabWire::readFeed(body)) {
        for (const HandoffRow& r : page->rows)
            checkSentPayloadReadsBack(r);
        checkFeed(*page);
    }
    return 0;
}
