/*
 * Checks what the desktop does with attachments: scaled thumbnails, file icons, opening a file and
 * revealing it in its folder. Each fixture test writes real files into a temporary home and goes
 * through the preview functions or the attachment service, which holds one opener shared by the
 * whole program. A recording opener stands in for the desktop there, so nothing is launched and
 * the tests can see which URLs and paths got through. The opener is a local object, so each test
 * that installs one must set it back to null before returning.
 */
#include "platform/desktop/AttachmentPreview.h"
#include "platform/desktop/DesktopAttachmentOpener.h"
#include "store/AttachmentService.h"

#include "Pictures.h"
#include "support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::platform;

namespace {

// Replaces the two steps that reach the desktop and keeps the rest of the base class, so its
// choice between file manager and folder is still exercised.
struct RecordingOpener : DesktopAttachmentOpener {
    QList<QUrl> launched;
    QStringList asked;
    bool fileManagerThere = false;
    // The fallback handed over with the last accepted request; calling it plays a file manager
    // that took the request and failed afterwards.
    std::function<void()> lateFailure;

    RecordingOpener()
        : DesktopAttachmentOpener(QDBusConnection(QStringLiteral("no-such-connection")))
    {
    }
    bool launchUrl(const QUrl& url, std::function<void()>) override
    {
        launched.append(url);
        return true;
    }
    bool askFileManager(const QString& path, std::function<void()> fallback) override
    {
        // Returning false means there is no file manager to ask, which leaves the caller to open
        // the folder at once.
        if (!fileManagerThere)
            return false;
        asked.append(path);
        lateFailure = std::move(fallback);
        return true;
    }
};

class AttachmentDesktopTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString folder() const { return AttachmentService::attachmentsFolder(home.path()); }
    // Returns the path relative to the scheduler folder, the form the service and the preview
    // take. It uses EXPECT because ASSERT needs a function returning void.
    Attachment stored(const QString& name, const QByteArray& bytes)
    {
        EXPECT_TRUE(test::writeFile(folder() + u'/' + name, bytes));
        return Attachment{"attachments/" + name};
    }
};

TEST_F(AttachmentDesktopTest, ThumbnailFitsTheSideInProportionAndNeverEnlarges)
{
    const Attachment wide = stored("wide.PNG", test::pngBytes(3000, 1500));
    const Attachment tall = stored("tall.png", test::pngBytes(90, 900));
    const Attachment small = stored("small.png", test::pngBytes(100, 50));

    const auto w = AttachmentPreview::thumbnail(wide, 320, home.path());
    ASSERT_TRUE(w);
    // The longer side becomes 320 and the other follows: 3000 x 1500 gives 320 x 160, and 90 x 900
    // below gives 32 x 320. The upper-case extension of this file must be accepted too.
    EXPECT_EQ(w->size(), QSize(320, 160));
    const auto t = AttachmentPreview::thumbnail(tall, 320, home.path());
    ASSERT_TRUE(t);
    EXPECT_EQ(t->size(), QSize(32, 320));
    const auto s = AttachmentPreview::thumbnail(small, 320, home.path());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->size(), QSize(100, 50));
    EXPECT_FALSE(AttachmentPreview::thumbnail(wide, 0, home.path()));
}

TEST_F(AttachmentDesktopTest, NoThumbnailForOtherFilesOrPathsOutsideTheFolder)
{
    const Attachment text = stored("notes.txt", "plain words");
    // Real PNG bytes under a .txt name: the name alone rules the file out, however decodable its
    // content is.
    const Attachment pngNamedText = stored("picture.txt", test::pngBytes(10, 10));
    const Attachment broken = stored("broken.png", "not an image");
    // A valid picture outside the attachments folder. It is reached once through ".." and once
    // through a link lying inside the folder, so a refusal can only come from where the file
    // really is.
    ASSERT_TRUE(test::writeFile(home.path() + "/scheduler/outside.png", test::pngBytes(10, 10)));
    ASSERT_TRUE(QFile::link(home.path() + "/scheduler/outside.png", folder() + "/link.png"));

    for (const Attachment& a : {text, pngNamedText, broken, Attachment{"attachments/missing.png"},
                                Attachment{"attachments/../outside.png"}, Attachment{"attachments/link.png"}})
        EXPECT_FALSE(AttachmentPreview::thumbnail(a, 320, home.path())) << a.relativePath.toStdString();
}

TEST_F(AttachmentDesktopTest, EveryFileHasAnIcon)
{
    const Attachment text = stored("notes.txt", "plain words");
    for (const Attachment& a : {text, Attachment{"attachments/gone.pdf"}, Attachment{"attachments/noextension"},
                                Attachment{"/etc/passwd"}}) {
        const QIcon icon = AttachmentPreview::fileIcon(a, home.path());
        EXPECT_FALSE(icon.isNull()) << a.relativePath.toStdString();
        // An icon can be non-null and still have nothing to draw, so a pixmap is asked for as
        // well.
        EXPECT_FALSE(icon.pixmap(32, 32).isNull()) << a.relativePath.toStdString();
    }
}

TEST_F(AttachmentDesktopTest, OpensOnlyWhatTheServiceApproves)
{
    RecordingOpener opener;
    AttachmentService::setOpener(&opener);
    const Attachment report = stored("report.pdf", "%PDF-1.4");
    const Attachment launcher = stored("evil.desktop", "[Desktop Entry]\nExec=rm -rf ~\n");
    const Attachment program = stored("run.sh", "#!/bin/sh\n");
    // The owner's execute bit is set on top of the script's name and first line, making it a
    // runnable program on disk.
    QFile::setPermissions(folder() + "/run.sh", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(AttachmentService::open(report, home.path()));
    for (const Attachment& a : {launcher, program, Attachment{"attachments/missing.pdf"},
                                Attachment{"attachments/../../.bashrc"}})
        EXPECT_FALSE(AttachmentService::open(a, home.path())) << a.relativePath.toStdString();
    // Cleared before the ASSERT below, which returns from the test when it fails and would
    // otherwise leave the service pointing at a dead local.
    AttachmentService::setOpener(nullptr);

    ASSERT_EQ(opener.launched.size(), 1);
    EXPECT_EQ(opener.launched[0], QUrl::fromLocalFile(folder() + "/report.pdf"));
}

TEST_F(AttachmentDesktopTest, RevealSelectsTheFileOrOpensItsFolder)
{
    RecordingOpener opener;
    AttachmentService::setOpener(&opener);
    const Attachment report = stored("report.pdf", "%PDF-1.4");
    const QUrl folderUrl = QUrl::fromLocalFile(folder());

    // No file manager on the bus: the folder opens.
    AttachmentService::reveal(report, home.path());
    EXPECT_EQ(opener.launched, QList<QUrl>{folderUrl});

    // A file manager is asked to select the file; only when it fails does the folder open.
    opener.launched.clear();
    opener.fileManagerThere = true;
    AttachmentService::reveal(report, home.path());
    EXPECT_EQ(opener.asked, QStringList{folder() + "/report.pdf"});
    EXPECT_TRUE(opener.launched.isEmpty());
    // The request was accepted, so nothing opened so far; the folder must open only now, through
    // the stored fallback.
    opener.lateFailure();
    EXPECT_EQ(opener.launched, QList<QUrl>{folderUrl});

    // A refused path reaches neither.
    opener.launched.clear();
    AttachmentService::reveal(Attachment{"attachments/../../.ssh/id_rsa"}, home.path());
    // `asked` was not cleared, so the 1 is still the earlier request for report.pdf and the
    // refused path added nothing.
    EXPECT_EQ(opener.asked.size(), 1);
    EXPECT_TRUE(opener.launched.isEmpty());
    AttachmentService::setOpener(nullptr);
}

TEST(DesktopAttachmentOpenerTest, WithoutABusRevealFallsBackToTheFolder)
{
    // Unlike the recorder above, this one leaves `askFileManager` as it is, so the real bus
    // request runs on a disconnected connection and has to give way to the folder.
    struct LaunchRecorder : DesktopAttachmentOpener {
        QList<QUrl> launched;
        LaunchRecorder()
            : DesktopAttachmentOpener(QDBusConnection(QStringLiteral("no-such-connection")))
        {
        }
        bool launchUrl(const QUrl& url, std::function<void()>) override
        {
            launched.append(url);
            return true;
        }
    } opener;
    opener.reveal("/home/someone/scheduler/attachments/a.pdf");
    EXPECT_EQ(opener.launched, QList<QUrl>{QUrl::fromLocalFile("/home/someone/scheduler/attachments")});
}

} // namespace
