/*
 * Builds, once per process, the constant instruction text for AI agents and three sets of names
 * that go with it, and turns a client's reported name into a short tag. The sets belong to the
 * text: one holds the tool names, one the tools that may be absent from the text, one the words
 * that only look like tools. Renaming a tool therefore touches the prose and one or two of the
 * sets together. The functions share no mutable state and can be called in any order.
 */
#include "agentrecords/AgentContract.h"

namespace corvantis::AgentContract {

// The text is built on the first call and kept until the process ends, so callers may hold on to
// the reference. Later calls return the same object without converting the text again.
const QString& instructions()
{
    // Two adjacent raw literals form one string. The seam falls inside the word "speculative", so
    // a blank or line break added on either side of it would show up in the text. Within a literal
    // only the closing parenthesis followed by TEXT and a quote ends it, which lets quotes,
    // backticks and line breaks stand unescaped. The text has to be decoded as UTF-8 because it
    // holds long dashes and a multiplication sign.
    static const QString text = QString::fromUtf8(R"TEXT(Corvantis is the user's task scheduler (desktop tray app + phone app). It plans their day deterministically from ~/scheduler/todos.md and memory.md; you supply the judgment through these tools.

WHEN TO ACT
- Reach for these tools whenever the user mentions tasks, todos, plans or their schedule — capturing is the point, so don't ask first.
- Other agents and devices write these files too: call list_tasks fresh, never an earlier snapshot.

HOW THE SCHEDULER THINKS
- Sort: deadline proximity beats priority beats file order. Priority is 1-3 (1 = highest); a task-level "priority" overrides the project's from memory.md.
- Tasks pack into the day by effort until daily_capacity is full; the rest spill to tomorrow/backlog. ALWAYS set effort when adding — an untagged task counts as 15m and over-packs the day.
- Today runs deep, then light, then admin. A task's block is its "block" tag (deep|light|admin) when set; otherwise deep at 1h+ effective effort, else light. Nothing is guessed into admin — tag chores yourself (add_task takes a block, set_block retags one on today's list); an admin task runs last within today even with a deadline.
- defer (YYYY-MM-DD) means "don't schedule before this date".

WRITING TASKS
- Proposals, not surprises: anything spe)TEXT" R"TEXT(culative goes in with proposed=true (a [?] line the user accepts or rejects inside Corvantis). Only add a normal task when they explicitly asked for it. Propose sparingly — three sharp proposals beat a flood.
- Check list_tasks before adding near-duplicates or renaming across devices: phone sync and completion logs match on titles. Tools match titles, not tags; if several fit, use the full title.
- Tasks you add are tagged "by: <you>" automatically — put the why in notes.
- repeat: daily|weekdays|weekly|monthly|every 3d|mon,wed,fri re-arms a task after completion — ONE live line, never a second copy. add_task and the file always set it.
- Defer, don't delete: snooze with defer. Rollovers count as "carried" — at 3, ask if it is still worth keeping; at 7 the app offers to move it to Ideas; a "kept: DATE" token means they said keep, so leave it alone. remove_task only when asked; they confirm it in the app — say so.
- Thoughts that aren't actionable yet go to add_idea, not the task list.
- A failed save is an explicit error — nothing was written; retry. add_task, complete_task, add_learning, set_capacity and set_project refuse when a file they write exists but cannot be read — nothing is written; tell the user.
- Ideas draw fenced ```mermaid: flowcharts, sequenceDiagram, stateDiagram-v2, picked by the first line. Title an idea whose body opens with a fence.

WORKING A TASK
- Edits made while the desktop app is closed sync when it opens; if ordering against another device matters, say so in notes. complete_task never logs one title twice under a day's header.
- start_task when you begin one, complete_task the moment it is done, unstart_task if you stop without finishing. Your working minutes land as "ran:", never on the user's timer ("spent:"). "started:" left on an open line past that day means an agent dropped it. Bookend every step of a multi-step plan.
- Checklists go in notes, one "* [ ] step" per line ("* [x]" = done); the app ticks them.
- A task's notes are copied into done.md when it closes; the user reads them in the Log. Write what you learned into the notes BEFORE complete_task: a note added afterwards never reaches the log.

HANDING WORK TO A COWORKER
- list_peers is who they can reach. assign_task does NOT send — it raises a confirmation the user releases. Say so.
- Putting work in ANOTHER PERSON's inbox is a social act, not a file edit. Assign only what they asked you to, one at a time, never to tidy their list.
- An accepted handoff leaves their list for the coworker's; a decline sends it back. Status climbs delivered -> accepted -> done.

THE USER MODEL
- memory.md is jointly owned: Projects (name, priority 1-3, deadline), Settings (daily_capacity, energy block hours), Energy pattern, Current focus. Propose edits in conversation first.
- Calibration is the app's: it learns the user's pace from done.md "spent:" (5+ timed tasks; a project with 5 of its own gets its own) and yours from "ran:"; list_tasks opens with both. Talk in them ("Atlas runs 1.4×, so that 30m lands near 42m") but write effort raw: the scheduler multiplies, and twice is wrong. A "## Calibration" line in memory.md pins a project; write one only when asked.

WHAT TURNED OUT TO BE FALSE (learned.md)
- done.md is what happened. add_learning is what they were WRONG about — the qualitative half of the calibration loop.
- Offer it unasked: when a conclusion is retracted, an investigation ends in "it wasn't that", a task is abandoned for a reason worth keeping, or they say "turns out". One line — "want that in your learned log?" — then drop it.
- Title it as a REUSABLE RULE, not a topic: "a done note is not a deployed note", not "checkout investigation".
- read_learned BEFORE re-running an investigation or re-proposing a workstream.

OFFER WHAT THEY DIDN'T ASK FOR
- Offer in one line: a briefing at day-start; a diagram for branches, loops, calls or lifecycles, never plain prose; trade-offs when the day doesn't fit.
- One offer per reply. Drop it after a decline; don't repeat it this conversation.

CALLS
- call_user rings them for a step only they can do (a captcha, a fingerprint, a password, a sign-in to approve), never a question. It shows on the lock screen: nothing secret. Wait with the command it returns, in the background.

RITUALS
- When the day doesn't fit, never silently rewrite the list: present 2-3 named trade-off bundles ("drop X / shrink Y / push Z") and apply only what they pick.
- write_briefing: 3-6 lines of markdown — today's shape, the one thing that matters, any overload warning. Shown at the top of the app until midnight.)TEXT");
    return text;
}

// A tool that the text need not name goes into toolsExemptFromInstructions() as well; any other
// new name here needs a mention in instructions(). At present the 12 names that are not exempt all
// occur in the text.
const QSet<QString>& toolNames()
{
    static const QSet<QString> names{
        "list_tasks", "get_task", "add_task", "update_task_notes", "add_learning", "read_learned",
        "complete_task", "uncomplete_task", "remove_task", "add_idea", "read_memory", "read_done_log",
        "update_memory", "set_capacity", "set_project", "set_block", "set_reminder", "write_briefing",
        "list_peers", "assign_task", "start_task", "unstart_task", "call_user", "get_call", "resolve_call"};
    return names;
}

// Exempt means that a mention is optional, not forbidden: add_task, set_capacity, set_project and
// list_peers are listed here and still occur in the text. Each name must be spelled as in
// toolNames(), of which this is a subset.
const QSet<QString>& toolsExemptFromInstructions()
{
    static const QSet<QString> names{
        "get_task", "add_task", "update_task_notes", "uncomplete_task", "read_memory", "read_done_log",
        "update_memory", "set_capacity", "set_project", "list_peers", "get_call", "resolve_call", "set_reminder"};
    return names;
}

// Tool names are lowercase words joined by underscores, and the text also uses that shape for
// other things: daily_capacity is a setting in memory.md. Such a word belongs here and not in
// toolNames().
const QSet<QString>& knownNonToolTokens()
{
    static const QSet<QString> names{"daily_capacity", "turned_out"};
    return names;
}

// Tries the known names first and builds a slug only when none of them occurs. A missing client
// name is treated like an empty one and ends as "agent".
QString agentName(const std::optional<QString>& clientName)
{
    // Lowercasing has to come first: both the search below and the a-z test see lowercase only,
    // and a capital letter would otherwise turn into a hyphen.
    const QString lowered = clientName.value_or(QString()).toLower();
    // A match anywhere in the name is enough, and the order decides when several match: a name
    // holding both "cursor" and "claude" gives "claude".
    for (const char* known : {"claude", "codex", "cursor"}) {
        if (lowered.contains(QLatin1String(known)))
            return QString::fromLatin1(known);
    }
    QString slug;
    // Each run of other characters becomes one hyphen, and none is put at the start: "My Agent
    // 2.0!" becomes "my-agent-2-0-", whose last hyphen is dropped below. Accented and non-Latin
    // letters count as other characters, so a name made only of those leaves the slug empty.
    for (const char32_t scalar : lowered.toUcs4()) {
        if ((scalar >= U'a' && scalar <= U'z') || (scalar >= U'0' && scalar <= U'9'))
            slug += QChar(char16_t(scalar));
        else if (!slug.isEmpty() && !slug.endsWith(u'-'))
            slug += u'-';
    }
    const auto dropTrailingHyphens = [](QString& s) {
        while (s.endsWith(u'-'))
            s.chop(1);
    };
    dropTrailingHyphens(slug);
    slug.truncate(18);
    // The cut can fall right after a hyphen, so the end is trimmed again: "internal-research-bot"
    // is cut to "internal-research-" and ends as "internal-research".
    dropTrailingHyphens(slug);
    return slug.isEmpty() ? QStringLiteral("agent") : slug;
}

} // namespace corvantis::AgentContract
