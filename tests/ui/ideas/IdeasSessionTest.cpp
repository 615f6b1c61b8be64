/*
 * Exercises the state behind the ideas screen without any widget: which surface shows, the idea
 * opened as baseline, the draft's title and body, and the pin wish. Opening the editor sets the
 * baseline and fills the draft from it; from then on, unsaved changes and outside edits are judged
 * by comparing the draft with that baseline. The tests call the session directly and read its
 * values or count its signals.
 */
#include "ui/ideas/IdeasSession.h"

#include <QSignalSpy>
#include "planning/QtPrinters.h"

#include <gtest/gtest.h>

using namespace corvantis;

namespace {

// Ids default to the same "a1" and the date is fixed, so two calls with equal text give equal
// ideas, and ideas with different text still pass for versions of one idea.
Idea sessionIdea(const QString& title, const QString& body, const QString& id = QStringLiteral("a1"))
{
    Idea i;
    i.id = id;
    i.title = title;
    i.body = body;
    i.createdAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
    return i;
}

} // namespace

TEST(IdeasSession, OpeningReplacesTheDraftAndShowsTheEditor)
{
    // The title and the pin are changed before the second opening, so anything carried over from
    // the first draft would show.
    IdeasSession s;
    s.openEditor(sessionIdea("A", "x"));
    s.setDraftTitle("changed");
    s.setPinOnSave(true);
    s.openEditor(std::nullopt);
    EXPECT_EQ(s.surface(), IdeasSession::Surface::editor);
    EXPECT_FALSE(s.baseline().has_value());
    EXPECT_EQ(s.draftTitle(), QString());
    EXPECT_EQ(s.draftBody(), QString());
    EXPECT_FALSE(s.pinOnSave());
}

TEST(IdeasSession, WhatCanBeSavedAndWhatWouldBeLost)
{
    struct Case {
        const char* what;
        std::optional<Idea> baseline;
        QString title;
        QString body;
        bool canSave;
        bool dirty;
    };
    const Idea stored = sessionIdea("Title", "Body");
    // Saving asks for visible text, while dirty compares exactly: "Title " against "Title" is a
    // change, and a stored idea emptied out is dirty yet can't be saved. A new draft of blanks and
    // empty lines has nothing to lose, so it is not dirty.
    const std::vector<Case> cases{
        {"new, blanks and empty lines only", std::nullopt, "   ", "\n\n", false, false},
        {"new, any visible text", std::nullopt, "", "  x", true, true},
        {"stored, untouched", stored, "Title", "Body", true, false},
        {"stored, a trailing blank counts", stored, "Title ", "Body", true, true},
        {"stored, body changed", stored, "Title", "Body\n", true, true},
        {"stored, emptied", stored, "", "", false, true},
    };
    for (const Case& c : cases) {
        IdeasSession s;
        s.openEditor(c.baseline);
        s.setDraftTitle(c.title);
        s.setDraftBody(c.body);
        EXPECT_EQ(s.canSave(), c.canSave) << c.what;
        EXPECT_EQ(s.dirty(), c.dirty) << c.what;
    }
}

TEST(IdeasSession, ThePinNeverMakesTheDraftDirty)
{
    IdeasSession s;
    Idea stored = sessionIdea("T", "B");
    // The pin is set in the draft and then arrives from outside on the same idea. Title and body
    // match the baseline throughout, so there is nothing to lose.
    s.openEditor(stored);
    s.setPinOnSave(true);
    stored.pinned = true;
    s.absorbExternalEdits(stored);
    EXPECT_FALSE(s.dirty());
}

TEST(IdeasSession, OutsideEditsFollowOnlyTheFieldsLeftAlone)
{
    // The person changed the title; another program changed both fields.
    IdeasSession s;
    s.openEditor(sessionIdea("A", "x"));
    s.setDraftTitle("B");
    const Idea outside = sessionIdea("A2", "y");
    s.absorbExternalEdits(outside);
    EXPECT_EQ(s.draftTitle(), "B");
    EXPECT_EQ(s.draftBody(), "y");
    // The whole outside version becomes the baseline, even though the draft keeps its own title.
    // Dirty now compares "B" with "A2", no longer with "A".
    EXPECT_EQ(s.baseline(), outside);
    EXPECT_TRUE(s.dirty());

    // Nothing changed by the person: both follow, and nothing is left to lose.
    IdeasSession untouched;
    untouched.openEditor(sessionIdea("A", "x"));
    untouched.absorbExternalEdits(outside);
    EXPECT_EQ(untouched.draftTitle(), "A2");
    EXPECT_EQ(untouched.draftBody(), "y");
    EXPECT_FALSE(untouched.dirty());
}

TEST(IdeasSession, AnotherIdeaOrNoBaselineAbsorbsNothing)
{
    IdeasSession s;
    s.openEditor(sessionIdea("A", "x"));
    // The id "b2" is not the baseline's "a1", so this edit belongs to another idea and leaves both
    // draft and baseline alone.
    s.absorbExternalEdits(sessionIdea("Other", "z", "b2"));
    EXPECT_EQ(s.draftTitle(), "A");
    EXPECT_EQ(s.baseline()->id, "a1");

    IdeasSession fresh;
    fresh.openEditor(std::nullopt);
    fresh.setDraftTitle("typed");
    // A new draft has no baseline to match an id against, so the typed title stays and no baseline
    // appears.
    fresh.absorbExternalEdits(sessionIdea("A", "x"));
    EXPECT_EQ(fresh.draftTitle(), "typed");
    EXPECT_FALSE(fresh.baseline().has_value());
}

TEST(IdeasSession, AssigningTheSameValueAnnouncesNothing)
{
    IdeasSession s;
    const Idea idea = sessionIdea("A", "x");
    s.openEditor(idea);
    // The spies are attached after opening, so the signals of the opening itself are not counted.
    QSignalSpy surface(&s, &IdeasSession::surfaceChanged);
    QSignalSpy baseline(&s, &IdeasSession::baselineChanged);
    QSignalSpy title(&s, &IdeasSession::draftTitleChanged);
    s.setSurface(IdeasSession::Surface::editor);
    // A separate but equal idea: the setter has to compare by value to stay silent.
    s.setBaseline(sessionIdea("A", "x"));
    s.setDraftTitle("A");
    EXPECT_EQ(surface.size(), 0);
    EXPECT_EQ(baseline.size(), 0);
    EXPECT_EQ(title.size(), 0);
    // One trailing blank is a new value and is announced once, which also shows that the spy was
    // listening.
    s.setDraftTitle("A ");
    EXPECT_EQ(title.size(), 1);
}
