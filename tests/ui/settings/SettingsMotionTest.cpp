#include "SettingsFixture.h"
#include "support/MotionSteps.h"

#include "ui/controls/ChipRow.h"
#include "ui/controls/Fields.h"
#include "ui/design/FoldBox.h"
#include "ui/design/Motion.h"
#include "ui/design/Transition.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/settings/ApplicationPanel.h"
#include "ui/settings/FilesPanel.h"
#include "ui/settings/HudPreview.h"
#include "ui/settings/WriteFault.h"

#include <QVBoxLayout>

using namespace corvantis;
using namespace corvantis::test;

namespace {

// The settings fixture (its motion clock frozen at 0), stepped with stepMotion.
class SettingsMotionTest : public SettingsFixture {};

} // namespace

// A refused write's line comes in sliding from 8 points to the right and goes shrinking towards
// its leading edge, both fading on the crisp spring; under reduced motion it is simply there.
TEST_F(SettingsMotionTest, AFaultLineSlidesInAndShrinksAway)
{
    for (bool reduced : {false, true}) {
        QWidget stage;
        ViewEnvironment::install(&stage)->setReduceMotion(reduced);
        auto* column = new QVBoxLayout(&stage);
        WriteFaultState faults;
        QWidget* line = faults.line(WriteFault::capacity, &stage);
        column->addWidget(line);
        column->addWidget(faults.line(WriteFault::energy, &stage));
        stage.resize(400, 200);
        stage.show();
        stepMotion(0);
        EXPECT_TRUE(line->isHidden());

        faults.set(WriteFault::capacity);
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(Transition::entering(line), !reduced);
        stepMotion(2);
        EXPECT_FALSE(Transition::entering(line));

        faults.set(WriteFault::energy);
        EXPECT_TRUE(line->isHidden());
        const QList<QWidget*> ghosts = Transition::fading(&stage);
        ASSERT_EQ(ghosts.size(), reduced ? 0 : 1);
        if (!reduced) {
            stepMotion(0.05);
            const double p = springAt(Motion::crisp(), {0, 0}, 1, 0.05).position;
            EXPECT_NEAR(static_cast<TransitionGhost*>(ghosts.first())->scale(), 1 - 0.03 * p, 1e-9);
            stepMotion(2);
            EXPECT_TRUE(Transition::fading(&stage).isEmpty());
        }
    }
}

// The files panel's diagnostics unfold under their header on the glide spring and fold away.
TEST_F(SettingsMotionTest, TheDiagnosticsUnfoldOnTheGlideSpring)
{
    openView(SettingsCategory::vault);
    FilesPanel& files = panel<FilesPanel>(SettingsCategory::vault);
    stepMotion(0);
    FoldBox* fold = files.diagnosticsFold();
    ASSERT_NE(fold, nullptr);
    EXPECT_EQ(fold->height(), 0);
    click(files.diagnosticsHeader());
    stepMotion(0.1);
    EXPECT_NEAR(fold->unfolded(), springAt(Motion::glide(), {0, 0}, 1, 0.1).position, 1e-9);
    stepMotion(3);
    EXPECT_GT(fold->height(), 20);
    click(files.diagnosticsHeader());
    stepMotion(0.1);
    EXPECT_NEAR(fold->unfolded(), springAt(Motion::glide(), {1, 0}, 0, 0.1).position, 1e-9);
    EXPECT_NE(fold->content(), nullptr) << "the rows stay while they fold away";
    stepMotion(3);
    EXPECT_EQ(fold->height(), 0);
}

// Changes made in place fade across on the crisp spring: the readout preview turning to another
// mode, and the index list answering a search.
TEST_F(SettingsMotionTest, ThePreviewAndTheIndexFadeAcrossTheirChanges)
{
    SettingsView& settingsView = openView(SettingsCategory::application);
    ApplicationPanel& application = panel<ApplicationPanel>(SettingsCategory::application);
    stepMotion(2);
    QWidget* preview = application.preview();
    click(application.readoutChips()->chips().at(2));
    ASSERT_EQ(Transition::fading(preview->parentWidget()).size(), 1);
    auto* ghost = static_cast<TransitionGhost*>(Transition::fading(preview->parentWidget()).first());
    EXPECT_EQ(ghost->geometry(), preview->geometry());
    stepMotion(0.05);
    EXPECT_NEAR(ghost->opacity(), 1 - springAt(Motion::crisp(), {0, 0}, 1, 0.05).position, 1e-9);
    stepMotion(2);
    EXPECT_TRUE(Transition::fading(preview->parentWidget()).isEmpty());

    TechField* search = settingsView.searchField();
    QWidget* list = nullptr;
    search->setText(QStringLiteral("git"));
    for (QWidget* w : settingsView.findChildren<QWidget*>()) {
        if (!Transition::fading(w).isEmpty())
            list = w;
    }
    ASSERT_NE(list, nullptr) << "the list fades across to what the search finds";
    stepMotion(2);
    EXPECT_TRUE(Transition::fading(list).isEmpty());
}
