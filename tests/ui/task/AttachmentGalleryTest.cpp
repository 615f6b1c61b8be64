#include "ui/task/SampleVault.h"
#include "ui/task/UiStoreFixture.h"

#include "store/AttachmentService.h"
#include "ui/task/AttachmentGalleryView.h"
#include "ui/task/TaskServices.h"
#include "ui/task/ThumbnailCache.h"

#include <QAbstractButton>
#include <QFile>
#include <QMenu>
#include <QThread>

using namespace corvantis;
using namespace corvantis::test;

namespace {
class AttachmentGalleryTest : public UiStoreFixture {};
} // namespace

TEST(AttachmentGalleryView, DisplayNameDropsTheImportPrefix)
{
    const std::pair<const char*, const char*> cases[] = {
        {"attachments/3f9a1c2e-diagram.png", "diagram.png"},
        {"attachments/notes-2024.txt", "notes-2024.txt"},      // first hyphen after five characters
        {"attachments/report-2024.pdf", "report-2024.pdf"},    // after six
        {"attachments/abcdefgh-", ""},
        {"attachments/plain.png", "plain.png"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(AttachmentGalleryView::displayName(Attachment{QString::fromLatin1(path)}), QString::fromLatin1(name));
}

// Thumbnails are decoded once per file version, off the main thread: repaints ask the cache,
// not the disk, and a changed file is decoded again.
TEST_F(AttachmentGalleryTest, ThumbnailsAreDecodedOnceAwayFromTheMainThread)
{
    put("attachments/abcdefgh-shot.png", SampleVault::picture(Qt::white, Qt::blue));
    ThumbnailCache& cache = ThumbnailCache::shared();
    cache.clear();
    const Attachment shot{"attachments/abcdefgh-shot.png"};
    const int before = cache.decodesStarted();
    EXPECT_EQ(cache.request(shot, home()).state, ThumbnailCache::State::pending);
    EXPECT_EQ(cache.request(shot, home()).state, ThumbnailCache::State::pending);
    ASSERT_TRUE(waitUntil([&] { return cache.request(shot, home()).state == ThumbnailCache::State::picture; }));
    for (int i = 0; i < 20; ++i)
        cache.request(shot, home());
    EXPECT_EQ(cache.decodesStarted(), before + 1);
    const QImage image = cache.request(shot, home()).image;
    EXPECT_EQ(image.size(), QSize(240, 160)); // smaller than 320: as it is

    // A new version of the file (another size, another time) is read again.
    QThread::msleep(1100);
    put("attachments/abcdefgh-shot.png", SampleVault::picture(Qt::black, Qt::red) + QByteArray(64, '\0'));
    EXPECT_EQ(cache.request(shot, home()).state, ThumbnailCache::State::pending);
    ASSERT_TRUE(waitUntil([&] { return cache.request(shot, home()).state == ThumbnailCache::State::picture; }));
    EXPECT_EQ(cache.decodesStarted(), before + 2);

    // Files that give no picture: not an image, missing, or outside the attachments folder.
    put("attachments/abcdefgh-log.txt", "text");
    EXPECT_EQ(cache.request(Attachment{"attachments/abcdefgh-log.txt"}, home()).state, ThumbnailCache::State::none);
    EXPECT_EQ(cache.request(Attachment{"attachments/abcdefgh-gone.png"}, home()).state, ThumbnailCache::State::none);
    EXPECT_EQ(cache.request(Attachment{"attachments/../todos.png"}, home()).state, ThumbnailCache::State::none);
}

// Without a remove action the tiles offer none; with one, the badge and the menu both call it
// once with the tile's attachment.
TEST_F(AttachmentGalleryTest, RemoveIsOfferedOnlyWhenGiven)
{
    QWidget window;
    TaskServices::put(&window, {nullptr, home()});
    const QList<Attachment> list{{"attachments/abcdefgh-a.png"}, {"attachments/abcdefgh-b.txt"}};
    auto* plain = new AttachmentGalleryView(list, 72, {}, &window);
    ASSERT_EQ(plain->tiles().size(), 2);
    EXPECT_EQ(plain->tiles()[0]->removeBadge(), nullptr);
    std::unique_ptr<QMenu> menu(plain->tiles()[0]->buildMenu(nullptr));
    EXPECT_EQ(menu->actions().size(), 2);

    QList<Attachment> removed;
    auto* removable = new AttachmentGalleryView(list, 76, [&](const Attachment& a) { removed << a; }, &window);
    removable->tiles()[1]->removeBadge()->click();
    std::unique_ptr<QMenu> second(removable->tiles()[0]->buildMenu(nullptr));
    ASSERT_EQ(second->actions().size(), 4);
    EXPECT_EQ(second->actions()[3]->text(), "Remove");
    second->actions()[3]->trigger();
    EXPECT_EQ(removed, (QList<Attachment>{list[1], list[0]}));
    EXPECT_EQ(removable->tiles()[0]->openButton()->accessibleName(), "Open a.png");
}
