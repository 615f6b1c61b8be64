#include "StoreFixture.h"

#include "vault/TodoParser.h"

using namespace corvantis;
using namespace corvantis::test;

namespace {

class DoneLogWriterTest : public StoreFixture {
protected:
    ScheduleStore& readStore()
    {
        ScheduleStore& s = makeStore();
        s.recompute();
        return s;
    }
    TodoItem openTask(const QString& title, const QStringList& notes = {})
    {
        TodoItem t;
        t.title = title;
        t.notes = notes;
        return t;
    }
};

TEST_F(DoneLogWriterTest, TheFirstCompletionOfADayOpensItsSection)
{
    // No value in before means done.md does not exist, which is a different start from an empty
    // file though both must give the same text.
    struct Case {
        std::optional<QByteArray> before;
        QByteArray after;
    };
    // A new section goes below the preamble and above the newest older day, with a blank line
    // after it. In the last case the heading with trailing spaces still counts as today's and
    // keeps them, and the entry lands before the blank line that ends the section.
    const QList<Case> cases{
        {std::nullopt, "## 2026-03-10\n- [x] ship | at: 09:30\n  why it mattered\n"},
        {QByteArray(""), "## 2026-03-10\n- [x] ship | at: 09:30\n  why it mattered\n"},
        {QByteArray("# Done\n\n## 2026-03-09\n- [x] old | at: 10:00\n"),
         "# Done\n\n## 2026-03-10\n- [x] ship | at: 09:30\n  why it mattered\n\n## 2026-03-09\n- [x] old | at: 10:00\n"},
        {QByteArray("## 2026-03-10  \n- [x] first | at: 08:00\n\n## 2026-03-09\n"),
         "## 2026-03-10  \n- [x] first | at: 08:00\n- [x] ship | at: 09:30\n  why it mattered\n\n## 2026-03-09\n"},
    };
    put("todos.md", "");
    for (const Case& c : cases) {
        // The cases share one vault, so the previous case's log has to go before a case that
        // starts without a file.
        QFile::remove(vault("done.md"));
        if (c.before)
            put("done.md", *c.before);
        ScheduleStore& store = readStore();
        // Notes are trimmed and indented by two spaces, and the one made of blanks is dropped.
        store.logCompletion(openTask("ship", {"  why it mattered  ", "   "}));
        EXPECT_EQ(get("done.md"), c.after);
        // A title is logged once a day, silently.
        store.logCompletion(openTask("ship"));
        EXPECT_EQ(get("done.md"), c.after);
        EXPECT_EQ(store.vaultNotice(), std::nullopt);
    }
}

TEST_F(DoneLogWriterTest, MarkersRepeatButCallsAreLoggedOnce)
{
    put("todos.md", "");
    put("done.md", "## 2026-03-09\n> call 10:00 captcha | answered\n");
    ScheduleStore& store = readStore();
    store.markPreflight();
    store.markPreflight();
    // This call already stands under 2026-03-09, so nothing is written, yet the answer is true
    // because the call is on record. The search for repeats therefore reaches beyond today's
    // section.
    EXPECT_TRUE(store.logCall("> call 10:00 captcha | answered"));
    EXPECT_TRUE(store.logCall("> call 09:29 password | answered"));
    EXPECT_EQ(get("done.md"), "## 2026-03-10\n> started 09:30\n> started 09:30\n> call 09:29 password | answered\n\n"
                              "## 2026-03-09\n> call 10:00 captcha | answered\n");
    // The ledger must have kept up with each append, or the store's own writing would show as
    // drift.
    EXPECT_EQ(store.ledger()->checkDrift(FileKey::done, QString::fromUtf8(get("done.md"))), std::nullopt);
}

TEST_F(DoneLogWriterTest, UnreadableOrChangingDoneLogsSayWhatIsMissing)
{
    put("todos.md", "");
    // The byte 0xff never occurs in valid UTF-8, so the file exists but cannot be read as text.
    put("done.md", "\xff\xfe");
    ScheduleStore& store = readStore();
    EXPECT_FALSE(store.logCall("> call 09:00 x"));
    EXPECT_EQ(store.vaultNotice(), "done.md isn't readable right now — a call is missing from today's log");
    // Each operation puts its own wording in place of the previous notice, so the checks have to
    // follow the calls one by one.
    store.logCompletion(openTask("t"));
    EXPECT_EQ(store.vaultNotice(), "done.md isn't readable right now — the task is ticked off but missing from today's log");
    store.appendDayMarker("started 09:30");
    EXPECT_EQ(store.vaultNotice(), "done.md isn't readable right now — nothing was added to today's log");
}

TEST_F(DoneLogWriterTest, TakingBackAnEntryPicksItsClockOrTheLatest)
{
    put("todos.md", "");
    put("done.md", "## 2026-03-10\n- [x] t | at: 08:00\n  a note\n- [x] t | at: 09:00\n- [x] u | at: 09:05\n");
    ScheduleStore& store = readStore();
    // With two entries titled t the clock decides: the 08:00 one goes together with its note, and
    // the 09:00 one stays.
    store.removeDoneEntry("t", QStringLiteral("08:00"), "2026-03-10");
    EXPECT_EQ(get("done.md"), "## 2026-03-10\n- [x] t | at: 09:00\n- [x] u | at: 09:05\n");
    // No u was logged at 23:59, so the latest u, the one at 09:05, is taken instead.
    store.removeDoneEntry("u", QStringLiteral("23:59"), "2026-03-10");
    EXPECT_EQ(get("done.md"), "## 2026-03-10\n- [x] t | at: 09:00\n");
    // An unknown title leaves the file as it was.
    store.removeDoneEntry("nothing", std::nullopt, "2026-03-10");
    EXPECT_EQ(get("done.md"), "## 2026-03-10\n- [x] t | at: 09:00\n");
}

TEST_F(DoneLogWriterTest, ReopeningFromTheLogEditsBothDocuments)
{
    put("todos.md", "- [x] t | project: p | effort: 30m\n- [ ] already open\n");
    put("done.md", "## 2026-03-10\n- [x] t | project: p | effort: 30m | at: 09:00\n- [x] already open | at: 09:10\n"
                   "- [x] vanished | at: 09:20\n");
    ScheduleStore& store = readStore();
    // Looks the entry up afresh for each call, as every reopening may change the log. It searches
    // the first day only and gives an empty entry when the title is absent.
    auto entry = [&](const QString& title) {
        for (const DoneEntry& e : store.doneLog().first().entries)
            if (e.title == title)
                return e;
        return DoneEntry{};
    };
    store.uncomplete(entry("t"), "2026-03-10");
    EXPECT_EQ(get("todos.md"), "- [ ] t | project: p | effort: 30m\n- [ ] already open\n");
    store.uncomplete(entry("already open"), "2026-03-10");
    store.uncomplete(entry("vanished"), "2026-03-10");
    EXPECT_EQ(store.vaultNotice(), ScheduleStore::notFoundNotice());
    EXPECT_EQ(get("done.md"), "## 2026-03-10\n- [x] vanished | at: 09:20\n");
}

} // namespace

namespace {

DoneEntry entryOf(ScheduleStore& store, const QString& day, const QString& title)
{
    for (const DoneDay& d : store.doneLog())
        if (d.date == day)
            for (const DoneEntry& e : d.entries)
                if (e.title == title)
                    return e;
    // ADD_FAILURE marks the test failed without leaving the function, which still has to return an
    // entry.
    ADD_FAILURE() << "no entry " << title.toStdString() << " on " << day.toStdString();
    return {};
}

// Reopen acts on the entry's own ticked-off line or not at all: a repeating task re-armed since
// (its line open again) keeps Monday's record, and an errand of the same title for another
// project is not reopened in its place.
TEST_F(DoneLogWriterTest, ReopeningFromTheLogTouchesOnlyTheEntrysOwnLine)
{
    put("todos.md", "- [x] Standup | effort: 15m | repeat: daily | defer: 2026-03-11\n- [ ] Fix login | project: Mobile | effort: 1h\n");
    put("done.md", "## 2026-03-10\n- [x] Fix login | project: Mobile | effort: 1h | at: 09:10\n\n"
                   "## 2026-03-09\n- [x] Standup | effort: 15m | at: 09:00\n\n"
                   "## 2026-03-07\n- [x] Fix login | project: Web | effort: 1h | at: 16:00\n");
    ScheduleStore& store = readStore();
    // Both entries are taken before the edit below, so the store is later asked to act on entries
    // older than the file.
    const DoneEntry monday = entryOf(store, "2026-03-09", "Standup");
    const DoneEntry web = entryOf(store, "2026-03-07", "Fix login");
    // Meanwhile the repeat comes round and the Mobile fix is ticked off in an editor.
    sed("todos.md", "1s/- \\[x\\] \\(.*\\) | defer: .*/- [ ] \\1/; 2s/- \\[ \\]/- [x]/");
    // Copied after the outside edit: both refused reopenings must leave exactly these bytes.
    const QByteArray tasks = get("todos.md");
    const QByteArray log = get("done.md");

    store.uncomplete(monday, "2026-03-09");
    EXPECT_EQ(store.vaultNotice(), ScheduleStore::notFoundNotice());
    // Cleared so that the next check can only be met by a notice from the second refusal.
    store.setVaultNotice(std::nullopt);
    // The one ticked Fix login line now belongs to Mobile, so the Web entry finds no line of its
    // own.
    store.uncomplete(web, "2026-03-07");
    EXPECT_EQ(store.vaultNotice(), ScheduleStore::notFoundNotice());
    EXPECT_EQ(get("todos.md"), tasks);
    EXPECT_EQ(get("done.md"), log);

    // Today's Mobile entry has its line: reopened, and the entry leaves the log.
    store.uncomplete(entryOf(store, "2026-03-10", "Fix login"), "2026-03-10");
    EXPECT_EQ(get("todos.md").toStdString(), "- [ ] Standup | effort: 15m | repeat: daily\n"
                               "- [ ] Fix login | project: Mobile | effort: 1h\n");
    // The day's heading stays even though its last entry is gone.
    EXPECT_EQ(get("done.md"), "## 2026-03-10\n\n## 2026-03-09\n- [x] Standup | effort: 15m | at: 09:00\n\n"
                              "## 2026-03-07\n- [x] Fix login | project: Web | effort: 1h | at: 16:00\n");
}

} // namespace
