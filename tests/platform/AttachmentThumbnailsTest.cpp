/*
 * Checks the cache that gives a gallery its thumbnails without holding up painting. A request
 * answers at once with a state: pending while a decode runs on another thread, ready with the
 * image, or none. Results come back through the event loop, so a test must process events before a
 * pending answer can change. The decoder is wrapped to count its runs and note its threads, which
 * is how the tests tell a cached answer from a fresh decode.
 */
#include "platform/desktop/AttachmentPreview.h"
#include "platform/desktop/AttachmentThumbnails.h"
#include "store/AttachmentService.h"

#include "Pictures.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace corvantis;
using namespace corvantis::platform;

namespace {

// The gallery's decoder, watched: how often it ran and on which threads.
struct WatchedDecoder {
    // Guards `runs` and `threads`, which are written on the decoding threads and read from the
    // test.
    QMutex mutex;
    int runs = 0;
    QSet<QThread*> threads;
    AttachmentThumbnails::Decoder decoder()
    {
        // The returned function keeps a pointer to this object, so it has to outlive the cache. In
        // these tests it is a fixture member and the cache is a local, which is destroyed first.
        return [this](const Attachment& a, qreal side, const QString& home) {
            {
                // The lock covers only the bookkeeping and is released before the decode, so
                // watching does not force decodes to run one at a time.
                QMutexLocker locked(&mutex);
                ++runs;
                threads.insert(QThread::currentThread());
            }
            return AttachmentPreview::thumbnail(a, side, home);
        };
    }
    int count()
    {
        QMutexLocker locked(&mutex);
        return runs;
    }
};

class AttachmentThumbnailsTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    WatchedDecoder watched;

    Attachment stored(const QString& name, const QByteArray& bytes)
    {
        EXPECT_TRUE(test::writeFile(AttachmentService::attachmentsFolder(home.path()) + u'/' + name, bytes));
        return Attachment{"attachments/" + name};
    }
    // Paints until the thumbnail is there, as a gallery repainting on `ready` would.
    AttachmentThumbnails::Thumbnail settle(AttachmentThumbnails& thumbs, const Attachment& a, qreal side)
    {
        QElapsedTimer timer;
        timer.start();
        AttachmentThumbnails::Thumbnail t = thumbs.thumbnail(a, side);
        // Gives up after five seconds and returns the pending state, so a decode that never
        // arrives fails the caller's check instead of hanging the run.
        while (t.state == AttachmentThumbnails::Thumbnail::State::pending && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            t = thumbs.thumbnail(a, side);
        }
        return t;
    }
};

using State = AttachmentThumbnails::Thumbnail::State;

TEST_F(AttachmentThumbnailsTest, APaintNeverDecodesAndAPictureIsDecodedOnceOffTheMainThread)
{
    AttachmentThumbnails thumbs(home.path(), watched.decoder());
    const Attachment photo = stored("photo.png", test::pngBytes(2400, 1200));
    int readies = 0;
    QObject::connect(&thumbs, &AttachmentThumbnails::ready, [&](const Attachment& a) {
        EXPECT_EQ(a, photo);
        ++readies;
    });

    // Hovering repaints many times before the decode is back: one decode, never here.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(thumbs.thumbnail(photo, 320).state, State::pending);
    const AttachmentThumbnails::Thumbnail t = settle(thumbs, photo, 320);
    ASSERT_EQ(t.state, State::ready);
    EXPECT_EQ(t.image.size(), QSize(320, 160));
    // Twenty-odd requests for the same picture and size lead to one announcement, just as they
    // lead to one decode.
    EXPECT_EQ(readies, 1);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(thumbs.thumbnail(photo, 320).state, State::ready);
    EXPECT_EQ(watched.count(), 1);
    EXPECT_FALSE(watched.threads.contains(QThread::currentThread()));

    // Another size is another picture.
    EXPECT_EQ(settle(thumbs, photo, 64).image.size(), QSize(64, 32));
    EXPECT_EQ(watched.count(), 2);
}

TEST_F(AttachmentThumbnailsTest, AFileReplacedUnderItsNameIsDecodedAfresh)
{
    AttachmentThumbnails thumbs(home.path(), watched.decoder());
    const Attachment photo = stored("photo.png", test::pngBytes(800, 800));
    ASSERT_EQ(settle(thumbs, photo, 100).image.size(), QSize(100, 100));

    stored("photo.png", test::pngBytes(400, 800));
    QFile file(AttachmentService::attachmentsFolder(home.path()) + "/photo.png");
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Two quick writes could carry the same modification time, so it is moved a minute ahead to
    // make the change certain to show.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    // The new file is 400 x 800, so side 100 now gives 50 x 100; the old 100 x 100 would mean the
    // cached image was served for the replaced file.
    EXPECT_EQ(settle(thumbs, photo, 100).image.size(), QSize(50, 100));
    EXPECT_EQ(watched.count(), 2);
}

TEST_F(AttachmentThumbnailsTest, FilesWithoutAPictureAreNotDecodedAgainAndAgain)
{
    AttachmentThumbnails thumbs(home.path(), watched.decoder());
    const Attachment text = stored("notes.txt", "plain words");
    const Attachment broken = stored("broken.png", "not an image");
    // The first answer is already none, not pending: a name without a picture type, a missing file
    // and a path outside the folder are settled without the decoder.
    EXPECT_EQ(thumbs.thumbnail(text, 320).state, State::none);
    EXPECT_EQ(thumbs.thumbnail(Attachment{"attachments/missing.png"}, 320).state, State::none);
    EXPECT_EQ(thumbs.thumbnail(Attachment{"attachments/../../secret.png"}, 320).state, State::none);
    EXPECT_EQ(settle(thumbs, broken, 320).state, State::none);
    EXPECT_EQ(thumbs.thumbnail(broken, 320).state, State::none);
    // Only broken.png reached the decoder, and its failure is remembered, so asking again did not
    // start a second run.
    EXPECT_EQ(watched.count(), 1);
}

} // namespace
