#include "vault/BriefingText.h"
#include "vault/VaultFolder.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace corvantis;

TEST(BriefingText, ReflowsWrappedLines)
{
    struct Case {
        QString text;
        QString reflowed;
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
    using S = VaultFolder::FileStatus;

    test::writeFile(at("todos.md"), "- task\n");
    test::writeFile(at(".todos.md.icloud"), "");
    test::writeFile(at(".done.md.icloud"), "");
    test::writeFile(at("memory.md"), "\xff\xfe bad");
    test::writeFile(at("ideas.md"), "");
    test::writeFile(at("learned.md"), "caf\xc3\xa9");
    QDir(dir.path()).mkdir("briefing.md");
    ::mkfifo(at("pipe.md").toLocal8Bit().constData(), 0600);

    EXPECT_EQ(VaultFolder::status(at("todos.md")), S::unreadable);
    EXPECT_EQ(VaultFolder::status(at("done.md")), S::unreadable);
    EXPECT_EQ(VaultFolder::status(at("missing.md")), S::missing);
    EXPECT_EQ(VaultFolder::status(at("memory.md")), S::unreadable);
    EXPECT_EQ(VaultFolder::status(at("ideas.md")), S::present);
    EXPECT_EQ(VaultFolder::status(at("learned.md")), S::present);
    EXPECT_EQ(VaultFolder::status(at("briefing.md")), S::unreadable);
    // A pipe is never opened for reading in a way that could block.
    EXPECT_EQ(VaultFolder::status(at("pipe.md")), S::unreadable);
    EXPECT_EQ(VaultFolder::readText(at("learned.md")), QString::fromUtf8("caf\u00e9"));
    EXPECT_FALSE(VaultFolder::readText(at("pipe.md")).has_value());
}

TEST(VaultFolder, FolderFromTheEnvironment)
{
    {
        test::ScopedEnv env("CORVANTIS_VAULT", "/tmp/scratch-vault");
        const VaultFolder v = VaultFolder::fromEnvironment();
        EXPECT_EQ(v.root, "/tmp/scratch-vault");
        EXPECT_EQ(v.mode, StoreMode::scratch);
        EXPECT_EQ(v.path("todos.md"), "/tmp/scratch-vault/todos.md");
    }
    test::ScopedEnv empty("CORVANTIS_VAULT", "");
    EXPECT_EQ(VaultFolder::fromEnvironment().mode, StoreMode::local);
    EXPECT_TRUE(VaultFolder::fromEnvironment().root.endsWith("/scheduler"));
    EXPECT_EQ(toText(StoreMode::scratch), "SCRATCH");
    EXPECT_EQ(storeModeFromText(u"LOCAL"), StoreMode::local);
    EXPECT_FALSE(storeModeFromText(u"local").has_value());
    const QHash<StoreMode, int> byMode {{StoreMode::local, 1}, {StoreMode::scratch, 2}};
    EXPECT_EQ(byMode.value(StoreMode::scratch), 2);
}
