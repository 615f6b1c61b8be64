/*
 * Checks how attachments get into a vault and which paths may be acted on afterwards. Each test
 * has its own temporary home, with the attachments folder already made, and a recording opener
 * installed in place of a real one. Tests put files and links on disk, call the static service
 * functions, then compare the opener's list and the files left behind. The opener is shared by the
 * whole process, so it has to be set before a test body and taken out after it.
 */
#include "support/TestEnvironment.h"
#include "store/AttachmentService.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// Launches nothing and ignores the callbacks. Both calls write to one list, with reveals marked by
// a prefix, so a single empty check covers opening and revealing.
class RecordingOpener : public AttachmentOpener {
public:
    QStringList opened;
    bool open(const QString& path, std::function<void()>) override
    {
        opened.append(path);
        return true;
    }
    void reveal(const QString& path, std::function<void()>) override { opened.append(QStringLiteral("reveal:") + path); }
};

class AttachmentServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        QDir().mkpath(AttachmentService::attachmentsFolder(home()));
        AttachmentService::setOpener(&opener);
    }
    // The opener is a member of the fixture and dies with it, so the service must not keep its
    // address past the test.
    void TearDown() override { AttachmentService::setOpener(nullptr); }
    QString home() const { return m_home.path(); }
    QString inVault(const QString& rel) const { return home() + "/scheduler/" + rel; }

    RecordingOpener opener;

private:
    QTemporaryDir m_home;
};

TEST_F(AttachmentServiceTest, NamesAreSanitised)
{
    // Each refused character turns into its own underscore, so the space and bracket in "report
    // (final)" give two. A precomposed é is replaced whole, while an e with a combining accent
    // keeps its e. Leading marks are dropped, and a name with nothing left becomes "file". Long
    // names are cut to 80 characters.
    const std::pair<QString, QString> cases[] = {
        {"Q3 report (final).pdf", "Q3_report__final_.pdf"},
        {"---", "file"},
        {".hidden.png", "hidden.png"},
        {QString::fromUtf8("r\u00e9sum\u00e9.pdf"), "r_sum_.pdf"},
        {QString::fromUtf8("e\u0301.txt"), "e_.txt"},
        {QString(200, u'a'), QString(80, u'a')},
        {QString::fromUtf8("\U0001F600.png"), "png"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(AttachmentService::sanitize(in).toStdString(), out.toStdString()) << in.toStdString();
}

TEST_F(AttachmentServiceTest, ImportsCopyUnderARandomPrefix)
{
    const QString source = home() + "/Q3 report (final).pdf";
    ASSERT_TRUE(writeFile(source, "pdf bytes"));
    const auto first = AttachmentService::importFile(source, home());
    const auto second = AttachmentService::importFile(source, home());
    // Stops the test here if either import failed, since both results are dereferenced below.
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(QRegularExpression("^attachments/[0-9a-f]{8}-Q3_report__final_\\.pdf$").match(first->relativePath).hasMatch());
    EXPECT_NE(first->relativePath, second->relativePath);
    EXPECT_EQ(readFile(inVault(first->relativePath)), "pdf bytes");
    EXPECT_FALSE(AttachmentService::importFile(home() + "/missing.pdf", home()));

    // The hyphen in the given name becomes an underscore, which leaves the one after the random
    // prefix as the only hyphen.
    const auto pasted = AttachmentService::importImageData("png", "pasted-image.png", home());
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(pasted->relativePath.endsWith("-pasted_image.png"));
    EXPECT_TRUE(AttachmentService::exists(*pasted, home()));
    EXPECT_TRUE(AttachmentService::open(*pasted, home()));
    EXPECT_EQ(opener.opened, QStringList{inVault(pasted->relativePath)});
}

// Paths come from task lines anyone can write: only files inside attachments/ are touched.
TEST_F(AttachmentServiceTest, PathsLeadingOutOfTheFolderAreRefusedAndLeftAlone)
{
    const QString secret = home() + "/secret.txt";
    ASSERT_TRUE(writeFile(secret, "keep me"));
    ASSERT_TRUE(writeFile(inVault("todos.md"), "tasks"));
    // The link's own path lies inside the folder, but its target does not; the linked directory
    // below makes the same case one level up.
    ASSERT_TRUE(QFile::link(secret, inVault("attachments/aaaa0000-link.txt")));
    QDir().mkpath(home() + "/elsewhere");
    ASSERT_TRUE(writeFile(home() + "/elsewhere/x.txt", "keep me too"));
    ASSERT_TRUE(QFile::link(home() + "/elsewhere", inVault("attachments/sub")));

    const QString refused[] = {
        "attachments/../todos.md", "../secret.txt", secret, "attachments/aaaa0000-link.txt",
        "attachments/sub/x.txt", "todos.md", "attachments/", "attachments/missing.pdf",
    };
    for (const QString& path : refused) {
        const Attachment a{path};
        EXPECT_FALSE(AttachmentService::exists(a, home())) << path.toStdString();
        EXPECT_FALSE(AttachmentService::open(a, home())) << path.toStdString();
        // These two calls return nothing to check, so their effect is judged after the loop by the
        // opener's list and the files' contents.
        AttachmentService::reveal(a, home());
        AttachmentService::deleteFile(a, home());
    }
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(readFile(secret), "keep me");
    EXPECT_EQ(readFile(inVault("todos.md")), "tasks");
    EXPECT_EQ(readFile(home() + "/elsewhere/x.txt"), "keep me too");
    // Reading the secret would not show whether the link was deleted, so the link itself is
    // checked.
    EXPECT_TRUE(QFileInfo(inVault("attachments/aaaa0000-link.txt")).isSymLink());

    // A link to another attachment is inside: deleting it removes the link, not the file.
    ASSERT_TRUE(writeFile(inVault("attachments/aaaa0001-real.txt"), "real"));
    ASSERT_TRUE(QFile::link(inVault("attachments/aaaa0001-real.txt"), inVault("attachments/aaaa0002-alias.txt")));
    AttachmentService::deleteFile(Attachment{"attachments/aaaa0002-alias.txt"}, home());
    EXPECT_FALSE(QFileInfo(inVault("attachments/aaaa0002-alias.txt")).isSymLink());
    EXPECT_EQ(readFile(inVault("attachments/aaaa0001-real.txt")), "real");
}

TEST_F(AttachmentServiceTest, ProgramsAndLaunchersAreNeverOpened)
{
    ASSERT_TRUE(writeFile(inVault("attachments/aaaa0003-run.sh"), "#!/bin/sh\n"));
    QFile::setPermissions(inVault("attachments/aaaa0003-run.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // This file is not given execute permission, so it has to be refused as a launcher, and the
    // upper-case ending must not hide that. The notes file below starts with the same header and
    // still opens, so that text alone does not decide.
    ASSERT_TRUE(writeFile(inVault("attachments/aaaa0004-app.DESKTOP"), "[Desktop Entry]\nExec=rm -rf ~\n"));
    ASSERT_TRUE(writeFile(inVault("attachments/aaaa0005-notes.txt"), "[Desktop Entry]\n"));
    // The .txt name belongs only to the link; the refusal must follow from the launcher it leads
    // to.
    ASSERT_TRUE(QFile::link(inVault("attachments/aaaa0004-app.DESKTOP"), inVault("attachments/aaaa0006-harmless.txt")));

    EXPECT_FALSE(AttachmentService::open(Attachment{"attachments/aaaa0003-run.sh"}, home()));
    EXPECT_FALSE(AttachmentService::open(Attachment{"attachments/aaaa0004-app.DESKTOP"}, home()));
    EXPECT_FALSE(AttachmentService::open(Attachment{"attachments/aaaa0006-harmless.txt"}, home()));
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(AttachmentService::open(Attachment{"attachments/aaaa0005-notes.txt"}, home()));
    QFile::remove(inVault("attachments/aaaa0005-notes.txt"));
    EXPECT_FALSE(AttachmentService::open(Attachment{"attachments/aaaa0005-notes.txt"}, home()));
    // Only the notes file opened while it existed is recorded; the try after its removal never
    // reached the opener.
    EXPECT_EQ(opener.opened.size(), 1);
}

} // namespace
