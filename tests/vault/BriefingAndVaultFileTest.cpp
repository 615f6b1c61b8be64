/*
 * Checks how a briefing's wrapped lines are joined and its lead is picked, how a path in the vault
 * is judged present, missing or unreadable, and how the vault folder and its mode come from the
 * environment. The status test builds a folder of awkward files, links and placeholders, then asks
 * status() and document() about the same paths; both must agree, and text comes only with a
 * present file. The folder is listed before and after, since asking must not change it.
 */
#include "vault/BriefingText.h"
#include "vault/VaultFolder.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvantis;

TEST(BriefingText, ReflowsWrappedLines)
{
    struct Case {
        QString text;
        // A line is joined to the one before unless it is blank, follows a heading, or starts a
        // heading, list item or quote. "3.not a list" has no space after its stop, so it runs on
        // from "2) two".
        QString reflowed;
        // The lead is the first heading or sentence of the text. A stop ends a sentence only
        // before a space or the end, so "Call J. Smith" yields "Call J." while "Version 1.2 ships"
        // stays whole. Without such a stop, the first reflowed line is taken.
        QString lead;
    };
    const Case cases[] = {
        {"", "", ""},
        {"  First piece  \n\tsecond piece\nthird.  ", "First piece second piece third.", "First piece second piece third."},
        {"# Today\nplain after heading\n\n- item\n  continued\n* star\n> quote\nmore",
         "# Today\nplain after heading\n\n- item continued\n* star\n> quote more", "# Today"},
        {"Intro\n1. one\n2) two\n3.not a list", "Intro\n1. one\n2) two 3.not a list", "Intro"},
        {"Intro\n\u0661\u0662. Arabic-Indic digits number an item too", "Intro\n\u0661\u0662. Arabic-Indic digits number an item too", "Intro"},
        {"\n\nNo ending punctuation here\nat all", "\n\nNo ending punctuation here at all", "No ending punctuation here at all"},
        {"Call J. Smith today! Then rest.", "Call J. Smith today! Then rest.", "Call J."},
        {"Is it done?\nYes", "Is it done? Yes", "Is it done?"},
        {"Version 1.2 ships", "Version 1.2 ships", "Version 1.2 ships"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BriefingText::reflow(c.text).toStdString(), c.reflowed.toStdString());
        EXPECT_EQ(BriefingText::lead(c.text).toStdString(), c.lead.toStdString());
    }
}

TEST(VaultFolder, FileStatus)
{
    QTemporaryDir dir;
    auto at = [&](const QString& name) { return dir.filePath(name); };
    // symlink() doesn't ask whether its target exists, which lets the test make dangling links and
    // a loop.
    auto link = [&](const QString& target, const QString& name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at(name)).constData()), 0) << name.toStdString();
    };
    using S = VaultFolder::FileStatus;

    test::writeFile(at("todos.md"), "- task\n");
    // The placeholder of a document is its hidden neighbour: a dot, the document's full name and
    // ".icloud".
    test::writeFile(at(".todos.md.icloud"), "");
    test::writeFile(at(".done.md.icloud"), "");
    // The byte 0xff cannot occur in UTF-8, so decoding has to fail rather than yield replacement
    // characters.
    test::writeFile(at("memory.md"), "\xff\xfe bad");
    test::writeFile(at("ideas.md"), "");
    test::writeFile(at("learned.md"), "caf\xc3\xa9");
    QDir(dir.path()).mkdir("briefing.md");
    ::mkfifo(at("pipe.md").toLocal8Bit().constData(), 0600);
    // Links where a placeholder would stand: judged by being there, wherever they lead.
    test::writeFile(at("beside-dangling.md"), "text\n");
    link(at("nowhere"), ".beside-dangling.md.icloud");
    link(at("nowhere"), ".alone-dangling.md.icloud");
    test::writeFile(at("beside-linked.md"), "text\n");
    link(at("learned.md"), ".beside-linked.md.icloud");
    test::writeFile(at("beside-folder.md"), "text\n");
    QDir(dir.path()).mkdir(".beside-folder.md.icloud");
    // Links as the document: followed to what they lead to.
    link(at("learned.md"), "to-text.md");
    link(at("ideas.md"), "to-empty.md");
    link(at("memory.md"), "to-bad.md");
    link(at("briefing.md"), "to-folder.md");
    link(at("nowhere"), "dangling.md");
    link(at("loop-b.md"), "loop-a.md");
    link(at("loop-a.md"), "loop-b.md");
    // The placeholder stands beside the link and not beside its target. The name that was asked
    // for decides, so this is unreadable although the target would read.
    test::writeFile(at("behind-link.md"), "text\n");
    link(at("behind-link.md"), "link-beside-placeholder.md");
    test::writeFile(at(".link-beside-placeholder.md.icloud"), "");

    struct Case {
        const char* name;
        S status;
    };
    // A placeholder outweighs whatever stands beside it. Otherwise, missing means that the path
    // leads to nothing, and unreadable that something is there but gives no text.
    const Case cases[] = {
        {"todos.md", S::unreadable},         // beside its own placeholder, though it would read
        {"done.md", S::unreadable},          // only the placeholder: not missing
        {"missing.md", S::missing},
        {"memory.md", S::unreadable},        // not UTF-8
        {"ideas.md", S::present},            // empty
        {"learned.md", S::present},
        {"briefing.md", S::unreadable},      // a folder
        {"pipe.md", S::unreadable},          // never opened in a way that could block
        {"beside-dangling.md", S::unreadable},
        {"alone-dangling.md", S::unreadable},
        {"beside-linked.md", S::unreadable},
        {"beside-folder.md", S::unreadable},
        {"to-text.md", S::present},
        {"to-empty.md", S::present},
        {"to-bad.md", S::unreadable},
        {"to-folder.md", S::unreadable},
        {"dangling.md", S::missing},         // nothing to read, and a write makes its target
        {"loop-a.md", S::unreadable},        // something is there, though nothing reads it
        {"link-beside-placeholder.md", S::unreadable},
        {"inside-a-file.md/todos.md", S::missing},
    };
    // Here a plain file stands where the path needs a folder, so nothing can exist below it. It
    // has to be written before the listing that follows, or the comparison at the end would fail.
    test::writeFile(at("inside-a-file.md"), "");
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const Case& c : cases) {
        const QString file = at(QString::fromUtf8(c.name));
        EXPECT_EQ(VaultFolder::status(file), c.status) << c.name;
        const VaultFolder::Document document = VaultFolder::document(file);
        EXPECT_EQ(document.status, c.status) << c.name;
        EXPECT_EQ(document.text.has_value(), c.status == S::present) << c.name;
    }
    EXPECT_EQ(VaultFolder::document(at("to-text.md")).text, QString::fromUtf8("caf\u00e9"));
    // An empty document is present and has an empty text. An optional without a value would not
    // equal QString(), so this tells the two apart.
    EXPECT_EQ(VaultFolder::document(at("ideas.md")).text, QString());
    EXPECT_TRUE(VaultFolder::hasPlaceholder(at("alone-dangling.md")));
    EXPECT_FALSE(VaultFolder::hasPlaceholder(at("learned.md")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), before)
        << "asking changes nothing";
    // Asking about a dangling link must not bring its target into being.
    EXPECT_FALSE(QFileInfo::exists(at("nowhere")));
    EXPECT_EQ(VaultFolder::readText(at("learned.md")), QString::fromUtf8("caf\u00e9"));
    // Opening a FIFO to read could block for lack of a writer; the answer has to come without
    // that.
    EXPECT_FALSE(VaultFolder::readText(at("pipe.md")).has_value());
}

TEST(VaultFolder, FolderFromTheEnvironment)
{
    {
        // The inner block ends this override before the empty value is set below.
        test::ScopedEnv env("CORVANTIS_VAULT", "/tmp/scratch-vault");
        const VaultFolder v = VaultFolder::fromEnvironment();
        EXPECT_EQ(v.root, "/tmp/scratch-vault");
        EXPECT_EQ(v.mode, StoreMode::scratch);
        EXPECT_EQ(v.path("todos.md"), "/tmp/scratch-vault/todos.md");
    }
    // An empty variable counts like one that isn't set: the mode is local, not scratch with an
    // empty root.
    test::ScopedEnv empty("CORVANTIS_VAULT", "");
    EXPECT_EQ(VaultFolder::fromEnvironment().mode, StoreMode::local);
    EXPECT_TRUE(VaultFolder::fromEnvironment().root.endsWith("/scheduler"));
    EXPECT_EQ(toText(StoreMode::scratch), "SCRATCH");
    EXPECT_EQ(storeModeFromText(u"LOCAL"), StoreMode::local);
    // Mode names are matched by exact case; anything else gives no value instead of a default.
    EXPECT_FALSE(storeModeFromText(u"local").has_value());
    const QHash<StoreMode, int> byMode {{StoreMode::local, 1}, {StoreMode::scratch, 2}};
    EXPECT_EQ(byMode.value(StoreMode::scratch), 2);
}
