#include "ui/task/SampleVault.h"
#include "ui/task/UiStoreFixture.h"

#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/today/TodayView.h"

#include <QApplication>
#include <QBoxLayout>

using namespace corvantis;
using namespace corvantis::test;

namespace {

class TodayGallery : public UiStoreFixture {
protected:
    void SetUp() override
    {
        UiStoreFixture::SetUp();
        ASSERT_TRUE(RenderHarness::useBundledFonts());
        put("memory.md", SampleVault::memory());
        put("todos.md", SampleVault::todos());
        put("done.md", SampleVault::done());
        put("attachments/3f9a1c2e-outline-sketch.png", SampleVault::picture(QColor(0xEFEEE7), QColor(0x3F5478)));
        put("attachments/8d21b0aa-about-page.png", SampleVault::picture(QColor(0x1A1E27), QColor(0xF5813F)));
        put("attachments/77c0e1d4-error-log.txt", "GET /about.png 404\n");
    }
};

QString shotName(AppStyle style, bool dark)
{
    return toText(style) + (dark ? "-dark" : "-light");
}

} // namespace

// The Today tab on a realistic vault, per style and appearance, written to the gallery folder and
// held against the reference pictures.
TEST_F(TodayGallery, TodayTabPerStyleAndAppearance)
{
    ScheduleStore& s = startedStore();
    MotionClock::freeze(100);
    const QString out = QStringLiteral(CORVANTIS_TODAY_GALLERY);
    const QString refs = QStringLiteral(CORVANTIS_TODAY_REFERENCES);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            QWidget root;
            root.resize(1280, 820);
            ViewEnvironment::install(&root)->setDarkOverride(dark);
            setAppStyle(&root, style);
            Surface::apply(&root, SurfaceRole::page);
            auto* layout = new QVBoxLayout(&root);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* today = new TodayView(s, TaskServices{nullptr, home()}, std::nullopt, &root);
            layout->addWidget(today);
            root.show();
            pump(300); // thumbnails decode off the main thread
            MotionClock::advance(5); // readouts sweep in when they come on screen
            pump(100);
            const QImage image = RenderHarness::render(&root, 1);
            const QString name = shotName(style, dark);
            ASSERT_TRUE(RenderHarness::writePng(image, out + "/today-" + name + ".png"));
            const QString ref = refs + "/today-" + name + ".png";
            EXPECT_EQ(RenderHarness::matchReference(image, ref), QString()) << ref.toStdString();
        }
    }
}
