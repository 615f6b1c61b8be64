#include "ScreenFixture.h"
#include "support/GalleryShot.h"
#include "ui/log/RealisticVault.h"

#include "ui/ideas/IdeaEditorView.h"
#include "ui/ideas/IdeaPreviewCard.h"
#include "ui/ideas/IdeasSession.h"
#include "ui/ideas/IdeasView.h"

using namespace corvantis;
using namespace corvantis::test;

// The Ideas tab on a realistic vault, per style and appearance: the feed with an expanded card
// and the editor with a diagram preview. Each picture is compared with references/<style>-
// <appearance>/ and written at 1x and 2x to the build tree's gallery/ folder.
class IdeasGallery : public ScreenFixture {
protected:
    void shoot(const QString& name, AppStyle style, bool dark)
    {
        const QString sheet = GalleryShot::look(style, dark);
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image = RenderHarness::render(page(), dpr);
            const QString shot = QStringLiteral("%1/%2@%3x/%4.png").arg(QStringLiteral(CORVANTIS_IDEAS_GALLERY), sheet).arg(dpr).arg(name);
            if (dpr == 1)
                GalleryShot::keepAndMatch(image, shot, QStringLiteral("%1/%2/%3.png").arg(QStringLiteral(CORVANTIS_IDEAS_REFERENCES), sheet, name));
            else
                ASSERT_TRUE(RenderHarness::writePng(image, shot));
        }
    }
};

TEST_F(IdeasGallery, FeedAndEditorInEveryStyleAndAppearance)
{
    ScheduleStore& store = vaultWith({{"ideas.md", realistic::ideas()}, {"memory.md", realistic::memory()}});
    ASSERT_EQ(store.ideas().size(), 6);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            IdeasSession session;
            auto* view = new IdeasView(store, session);
            host(view, {980, 760}, style, dark);
            IdeaPreviewCard* card = view->card(QStringLiteral("a1b2c3d4"));
            ASSERT_NE(card, nullptr);
            card->toggleExpand();
            settle();
            shoot(QStringLiteral("feed"), style, dark);

            session.openEditor(store.ideas().first());
            settle();
            ASSERT_NE(view->editor(), nullptr);
            shoot(QStringLiteral("editor"), style, dark);
        }
    }
}
