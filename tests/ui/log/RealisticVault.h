/*
 * Returns vault documents as Markdown strings and touches no files. Three of the documents are
 * fixed text, while the done log is generated by walking back day by day from a given date and
 * drawing its choices from one seeded generator. Those draws form a single sequence, so adding,
 * removing or reordering one can change everything after it for the same seed. The project names
 * stand both in the list the log draws from and in the memory text, and the two have to agree.
 */
#pragma once

// Vault documents a person would have after a while of using the app: a done.md of a few
// years with entries, notes, checklist steps, agent calls and closed days; a learned.md; an
// ideas.md with prose, code and diagrams; memory.md with projects. Deterministic, header-only,
// shared by the screen tests, their galleries and the Log benchmark.

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace corvantis::realistic {

// A small deterministic generator, so every run writes the same vault.
class Dice {
public:
    // One step of the generator is applied to the seed up front, so a seed of 0 starts from the
    // increment, not from zero. Unsigned arithmetic wraps modulo 2^64 by definition, so overflow
    // here is well defined.
    explicit Dice(std::uint64_t seed) : m_state(seed * 6364136223846793005ull + 1442695040888963407ull) {}
    int below(int n)
    {
        // The shift keeps the upper 31 bits, which fit a non-negative int and vary better than the
        // low bits of a generator with a power-of-two modulus. The result lies in 0 to n - 1; n
        // must be positive, as 0 would divide by zero.
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return int((m_state >> 33) % std::uint64_t(n));
    }

private:
    std::uint64_t m_state;
};

inline const QStringList& projects()
{
    // Built on first use and then shared by reference. doneLog() draws an index from the list's
    // size, so reordering or extending it changes the generated log.
    static const QStringList names{QStringLiteral("Corvantis"), QStringLiteral("Website"), QStringLiteral("Billing"),
                                   QStringLiteral("Research"), QStringLiteral("Home")};
    return names;
}

inline QString memory()
{
    // These are the names of projects() in the same order, so a project drawn by doneLog() has a
    // line here; a name added there needs one here too.
    return QStringLiteral("# Memory\n\n## Projects\n- Corvantis | priority: 1\n- Website | priority: 2\n"
                          "- Billing | priority: 2\n- Research | priority: 3\n- Home | priority: 4\n\n"
                          "## Settings\ndaily_capacity: 4h\n");
}

// Completed days from `last` back over `days` days: most weekdays have entries, some days were
// closed, some hold only the morning's started marker, agents called now and then.
inline QString doneLog(QDate last, int days, std::uint64_t seed = 7)
{
    static const std::array<const char*, 24> titles{
        "Fix login redirect loop",      "Review the billing migration", "Write the release notes",
        "Answer support tickets",       "Profile the sync engine",      "Pair on the onboarding copy",
        "Update the roadmap",           "Ship the week row",            "Triage new issues",
        "Refactor the ledger fold",     "Draft the quarterly update",   "Book the dentist",
        "Call the bank about the card", "Tidy the diagram cache",       "Sketch the settings search",
        "Test the phone escalation",    "Read the SQLite WAL notes",    "Plan the team offsite",
        "Rotate the API keys",          "Clean up stale branches",      "Renew the domain",
        "Measure first paint",          "Prepare the demo",             "Write the migration guide"};
    static const std::array<const char*, 4> efforts{"30m", "1h", "45m", "1h 30m"};
    static const std::array<const char*, 5> notes{"Checked against staging first",
                                                  "* [x] Draft the outline",
                                                  "* [ ] Ask Dana for the numbers",
                                                  "Left a comment on the PR with the trace",
                                                  "Follow up next week if nothing moves"};
    Dice dice(seed);
    // Both ways a written day can end add an empty string last, so the joined text ends in a
    // newline. With days at 0 the result is the title line alone.
    QStringList out{QStringLiteral("# Done"), QString()};
    // Counts calendar days, not sections, so skipped weekend days use up the span too. The newest
    // heading comes first.
    for (int back = 0; back < days; ++back) {
        const QDate day = last.addDays(-back);
        const bool weekend = day.dayOfWeek() >= 6;
        // Drawn before the weekend test, so a skipped day uses up one number as well. The roll
        // serves two checks: a weekend day passes the first one only with 70 to 99, so the check
        // for a roll below 6 can succeed on weekdays alone.
        const int roll = dice.below(100);
        if (weekend && roll < 70)
            continue;
        out << QStringLiteral("## ") + day.toString(QStringLiteral("yyyy-MM-dd"));
        // The minute is 10 to 49, two digits without padding.
        out << QStringLiteral("> started 08:%1").arg(10 + dice.below(40));
        if (roll < 6) {
            out << QString(); // a morning that logged nothing
            continue;
        }
        const int entries = 1 + dice.below(weekend ? 2 : 6);
        // Minutes since midnight, 540 to 579 at the start. Each entry adds 25 to 94, so times rise
        // through the day: the first lies between 09:25 and 11:13, and a sixth comes at 579 + 6 *
        // 94 = 1143 at the latest, which is 19:03.
        int minute = 9 * 60 + dice.below(40);
        for (int e = 0; e < entries; ++e) {
            minute += 25 + dice.below(70);
            // Minute 565 gives hour 9 and minute 25, zero-padded to 09:25.
            const QString at = QStringLiteral("%1:%2").arg(minute / 60 % 24, 2, 10, QChar(u'0')).arg(minute % 60, 2, 10, QChar(u'0'));
            QString line = QStringLiteral("- [x] ") + QString::fromLatin1(titles[std::size_t(dice.below(int(titles.size())))]);
            // About two lines in ten name no project and three in ten carry no effort, so the log
            // also has entries with those fields missing.
            if (dice.below(10) < 8)
                line += QStringLiteral(" | project: ") + projects()[dice.below(int(projects().size()))];
            if (dice.below(10) < 7)
                line += QStringLiteral(" | effort: ") + QString::fromLatin1(efforts[std::size_t(dice.below(int(efforts.size())))]);
            line += QStringLiteral(" | at: ") + at;
            out << line;
            if (dice.below(10) < 3) {
                // The draws are independent, so an entry can repeat a note. The two-space indent
                // places the line under its entry.
                const int n = 1 + dice.below(3);
                for (int k = 0; k < n; ++k)
                    out << QStringLiteral("  ") + QString::fromLatin1(notes[std::size_t(dice.below(int(notes.size())))]);
            }
            if (dice.below(20) == 0) {
                // Follows about one entry in twenty and reuses that entry's time.
                out << QStringLiteral("> call %1 Approve the sign-in with your key | by: claude | kind: securityKey | "
                                      "answered: mac | waited: %2s | outcome: done")
                           .arg(at)
                           .arg(10 + dice.below(50));
            }
        }
        if (dice.below(10) < 7)
            out << QStringLiteral("> closed 18:%1").arg(dice.below(50) + 10);
        out << QString();
    }
    return out.join(u'\n');
}

inline QString learned()
{
    // Entries differ in the parts they have: the first holds believed, turned out and so, the last
    // has just so, and the one about mornings names no project.
    return QStringLiteral(
        "# Learned\n\nBeliefs that turned out to be false, and what changed because of them.\n\n"
        "## 2026-03-09\n"
        "- The sync stalls on big vaults | project: Corvantis\n"
        "  believed: the network was slow\n"
        "  turned out: the merge walked every block twice\n"
        "  so: profile before blaming the wire\n"
        "- Estimates for writing run long | project: Website\n"
        "  believed: copy takes half an hour\n"
        "  turned out: it takes two with review\n"
        "## 2026-03-02\n"
        "- Customers read the changelog | project: Billing\n"
        "  turned out: nobody opened it\n"
        "  so: put the news in the app\n"
        "- Mornings are for deep work\n"
        "  believed: I focus best before ten\n"
        "  turned out: meetings eat the morning; afternoons are quieter\n"
        "## 2026-02-20\n"
        "- The flaky test was the runner | project: Corvantis\n"
        "  turned out: a race in the watcher\n"
        "- Renewals are automatic | project: Home\n"
        "  so: put renewals on the calendar\n");
}

inline QString ideas()
{
    // The variety is what matters here: one pinned idea, three kinds of fenced block, a heading
    // with no body, and a created value that is not a date. The id comment stands directly above
    // the heading it belongs to.
    return QStringLiteral(
        "# Ideas\n\nThoughts that are not tasks yet.\n\n"
        "<!-- id: a1b2c3d4 created: 2026-03-10T08:05 pinned: true -->\n"
        "## Sync as a conversation\n"
        "Every device says what it has; the server answers with what is missing.\n\n"
        "```mermaid\nflowchart LR\n  A[Phone] --> S((Server))\n  B[Laptop] --> S\n  S --> C{Merge}\n```\n\n"
        "<!-- id: b2c3d4e5 created: 2026-03-09T17:40 -->\n"
        "## Week row shows load\n"
        "Colour the days by how full they are, not by how many tasks they hold.\n\n"
        "<!-- id: c3d4e5f6 created: 2026-03-04T11:20 -->\n"
        "## Sign-in handshake\n"
        "```sequence\nsequenceDiagram\n  App->>Service: code\n  Service-->>App: token\n```\n\n"
        "<!-- id: d4e5f6a7 created: 2026-02-18T09:00 -->\n"
        "## Cache the layout per width\n"
        "```js\nconst key = `${hash}:${width}`;\n```\n"
        "Cheaper than laying out on every resize.\n\n"
        "<!-- id: e5f6a7b8 created: 2026-02-02T21:15 -->\n"
        "## Quiet hours\n\n"
        "<!-- id: f6a7b8c9 created: someday -->\n"
        "## Postcards from the log\n"
        "A monthly picture of what got done.\n");
}

} // namespace corvantis::realistic
