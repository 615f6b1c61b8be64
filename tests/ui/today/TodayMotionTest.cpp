#include "ui/task/UiStoreFixture.h"

#include "ui/controls/Fields.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/task/GlideBox.h"
#include "ui/task/Presence.h"
#include "ui/task/PresenceEffect.h"
#include "ui/today/AddTaskView.h"

#include <QBoxLayout>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The Today screen's pieces on a pinned motion clock: each test moves the clock to chosen
// moments and reads what is drawn there (heights, fades, offsets), with and without reduced
// motion.
class TodayMotionTest : public UiStoreFixture {
protected:
    void TearDown() override
    {
        m_host.reset();
        UiStoreFixture::TearDown();
    }
    // A shown host holding `view`, reduced motion as asked, the clock pinned at 0.
    template <class View>
    View* host(View* view, bool reduced)
    {
        m_host = std::make_unique<QWidget>();
        ViewEnvironment::install(m_host.get())->setReduceMotion(reduced);
        auto* column = new QVBoxLayout(m_host.get());
        view->setParent(m_host.get());
        column->addWidget(view);
        column->addStretch(1);
        m_host->resize(420, 700);
        m_host->show();
        pump(20);
        MotionClock::freeze(0);
        return view;
    }
    // The clock at `seconds`, the animations brought up to it and the layouts they asked for done.
    void at(double seconds)
    {
        MotionClock::freeze(seconds);
        tickMotion(m_host.get());
        // Each layout done asks the one around it: as deep as the host's nesting.
        for (int depth = 0; depth < 4; ++depth)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    std::unique_ptr<QWidget> m_host;
};

} // namespace

// Quick add unfolds its rows on the glide spring as the person starts composing: the rows rise
// from 8 points below while fading in; emptied, they fold away shrinking toward their leading
// edge while fading out.
TEST_F(TodayMotionTest, ComposerRowsUnfoldRiseAndFold)
{
    put("memory.md", "## Projects\n- Home\n");
    put("todos.md", "");
    startedStore();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        AddTaskView* add = host(new AddTaskView(store(), false), reduced);
        GlideBox* area = add->detailArea();
        ASSERT_FALSE(area->isVisible());

        add->titleField()->setText("Call the bank");
        at(0);
        at(0.08);
        const double early = area->shownHeight();
        const Presence* presence = nullptr;
        for (QWidget* w : area->findChildren<QWidget*>())
            if (Presence::of(w))
                presence = Presence::of(w);
        ASSERT_NE(presence, nullptr);
        const double full = area->contentHeight();
        ASSERT_GT(full, 100);
        if (reduced) {
            EXPECT_EQ(early, full);
            EXPECT_EQ(presence->effect(), nullptr);
        } else {
            EXPECT_GT(early, 0.1 * full);
            EXPECT_LT(early, 0.95 * full);
            ASSERT_NE(presence->effect(), nullptr);
            EXPECT_GT(presence->effect()->opacity(), 0.05);
            EXPECT_LT(presence->effect()->opacity(), 0.95);
            EXPECT_GT(presence->effect()->offset().y(), 0.2);
            EXPECT_LT(presence->effect()->offset().y(), 8);
            EXPECT_EQ(presence->effect()->scale(), 1);
        }
        at(1.5);
        EXPECT_EQ(area->shownHeight(), full);
        EXPECT_EQ(area->height(), int(full));
        EXPECT_EQ(presence->effect(), nullptr);

        add->titleField()->clear();
        at(1.58);
        if (reduced) {
            EXPECT_FALSE(area->isVisible());
        } else {
            EXPECT_TRUE(area->isVisible());
            ASSERT_NE(presence->effect(), nullptr);
            EXPECT_GT(presence->effect()->scale(), 0.97);
            EXPECT_LT(presence->effect()->scale(), 1);
            EXPECT_EQ(presence->effect()->offset(), QPointF());
        }
        at(3);
        EXPECT_FALSE(area->isVisible());
        m_host.reset();
    }
}
