#include "ui/controls/Buttons.h"
#include "ui/controls/ChipRow.h"
#include "ui/controls/DateChips.h"
#include "ui/controls/DayBandStrip.h"
#include "ui/controls/Fields.h"
#include "ui/controls/Indicators.h"
#include "ui/controls/MetaTags.h"
#include "ui/controls/SpanStrip.h"
#include "ui/controls/StepDial.h"
#include "ui/controls/TickBox.h"
#include "ui/controls/YearGrid.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/MotionClock.h"
#include "ui/kit/RenderHarness.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/Clock.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace corvantis;

// Every control on one sheet per style and appearance: compared with references/ and written,
// whole and cut into pieces, to the build tree's gallery/ folder.
namespace {

struct Sheet {
    std::unique_ptr<QWidget> root;
    std::map<QString, QRect> pieces;
};

template <class W>
W* place(QWidget* root, W* w, QPoint at, QSize size = {})
{
    w->setParent(root);
    w->setGeometry(QRect(at, size.isValid() ? size : w->sizeHint()));
    return w;
}

Sheet buildSheet(AppStyle style, bool dark)
{
    Sheet s;
    s.root = std::make_unique<QWidget>();
    QWidget* root = s.root.get();
    root->resize(640, 760);
    ViewEnvironment::install(root)->setDarkOverride(dark);
    setAppStyle(root, style);
    Surface::apply(root, SurfaceRole::page);

    int x = 16;
    for (auto [title, tone, enabled, compact] :
         {std::tuple{"Later", TechButton::Tone::secondary, true, false},
          std::tuple{"Remove", TechButton::Tone::accent, true, false},
          std::tuple{"ADD TASK", TechButton::Tone::primary, true, false},
          std::tuple{"Add task", TechButton::Tone::primary, false, false},
          std::tuple{"Edit", TechButton::Tone::secondary, true, true}}) {
        auto* b = place(root, new TechButton(title, tone, enabled, compact), {x, 16});
        x = b->geometry().right() + 10;
    }
    place(root, new TechIconButton(QStringLiteral("\u2192")), {x, 16});
    place(root, new MoreMenu("More", true), {x + 40, 16});
    s.pieces["buttons"] = QRect(0, 0, 640, 60);
    place(root, new CommitButton("Close the day"), {16, 70}, {190, 48});
    place(root, new CommitButton("Discard everything", true, true), {222, 70}, {190, 48});
    place(root, new CommitButton("A commit title far too long for its button", false), {428, 70},
          {190, 48});
    s.pieces["commit-buttons"] = QRect(0, 60, 640, 70);

    x = 16;
    for (double fill : {0.0, 0.35, 0.7, 1.0}) {
        place(root, new TickBox(fill >= 1, fill, OV::ash(), TickBox::Tone::ink), {x, 140});
        place(root, new TickBox(fill >= 1, fill, OV::projectInks()[1], TickBox::Tone::burn),
              {x + 180, 140});
        x += 36;
    }
    s.pieces["tick-boxes"] = QRect(0, 130, 400, 48);

    ChipRow::Config wrap;
    wrap.label = "Project";
    wrap.options = {{"work", "work"}, {"home", "home"}, {"garden", "garden"}, {"api", "api docs"}};
    wrap.dot = [](const QVariant& v) -> std::optional<Color> {
        return OV::projectInks()[std::size_t(v.toString().size() % 7)];
    };
    place(root, new ChipRow(wrap, QVariant("home")), {16, 186}, {300, 60});
    ChipRow::Config line;
    line.label = "Effort";
    line.inlineLabel = true;
    line.wraps = false;
    line.options = {{15, "15m"}, {30, "30m"}, {60, "1h"}, {120, "2h"}};
    line.verbatim = true;
    place(root, new ChipRow(line, QVariant(30)), {330, 186}, {300, 40});
    ChipRow::Config none;
    none.label = "Projects";
    none.emptyText = "No projects yet";
    place(root, new ChipRow(none), {330, 222}, {300, 40});
    s.pieces["chip-rows"] = QRect(0, 178, 640, 82);

    place(root, new DateChip(QDateTime(QDate(2026, 3, 9), QTime(9, 0)), true, "Deadline"),
          {16, 270});
    place(root, new MomentChip(std::nullopt, false, "Remind"), {110, 270});
    place(root, new StepDial("Capacity", 240, 0, 480, 15,
                             [](int v) { return QString("%1h %2m").arg(v / 60).arg(v % 60); }),
          {260, 266}, {360, 36});
    s.pieces["date-chips-and-dial"] = QRect(0, 260, 640, 50);

    auto* field = place(root, new TechField("Add a task", 13, false), {16, 318}, {290, 30});
    Q_UNUSED(field);
    auto* filled = place(root, new TechField("", 12, true), {320, 318}, {180, 30});
    filled->setText("deploy | effort: 30m");
    place(root, new StatusTag("Sent", true, DotInk::solid(OV::phosphor())), {514, 318});
    place(root, new StatusTag("Waiting", false, DotInk::burnInk()), {570, 318});
    s.pieces["fields-and-tags"] = QRect(0, 310, 640, 46);

    place(root, new GlyphStrip(0.55, 12, 4, 0.34, false), {16, 370}, {56, 4});
    place(root, new GlyphStrip(1.0001, 12, 4, 0.34, false), {86, 370}, {56, 4});
    place(root, new GlyphStrip(0.8, 10, 6, 0.2, true), {156, 369}, {90, 6});
    place(root, new GlyphPip(true, DotInk::burnInk(), 6), {260, 362}, {18, 18});
    place(root, new GlyphPip(false, DotInk::burnInk(), 6), {282, 362}, {18, 18});
    place(root, new SyncPip(true, DotInk::solid(OV::phosphor()), 4), {304, 362}, {12, 18});
    place(root, new CapsuleGauge(0.6, 6), {330, 369}, {120, 6});
    place(root, new CapsuleGauge(1.2, 6), {466, 369}, {120, 6});
    x = 16;
    for (int percent : {10, 50, 90, 140}) {
        place(root, new LoadBar(percent, percent > 100 ? OV::ignition() : OV::chalk()), {x, 388});
        x += 14;
    }
    place(root, new NoteCountTag(3, OV::smoke()), {80, 390});
    place(root, new ProvenanceTag("claude code"), {120, 390});
    place(root, new ProvenanceTag("bob"), {240, 390});
    place(root, new SpanStrip(MeasuredSpan{90, 60}, 60), {290, 398});
    place(root, new SpanStrip(MeasuredSpan{30, 60}, 60), {370, 398});
    s.pieces["indicators"] = QRect(0, 356, 640, 62);

    place(root,
          new DayBandStrip({{"deep", 5, 12, DotInk::burnInk()},
                            {"light", 12, 17, DotInk::solid(OV::bone())},
                            {"admin", 17, 17, DotInk::solid(OV::smoke())}},
                           0, 24, 10, 0.34, true, true),
          {16, 428}, {400, 60});
    s.pieces["day-bands"] = QRect(0, 420, 640, 72);

    QHash<QString, int> counts;
    const QDate today(2026, 12, 16);
    for (int d = 0; d < 182; ++d) {
        if ((d * 7) % 5 != 0)
            counts.insert(today.addDays(-d).toString("yyyy-MM-dd"), (d * 13) % 11);
    }
    auto* grid = new YearGrid(counts, YearGrid::Feed::corvantis, 26, 11, 0.22);
    grid->setCalendar(today, Qt::Sunday);
    place(root, grid, {16, 500});
    s.pieces["year-grid"] = QRect(0, 492, 640, 150);

    auto* content = new Hint("A sheet's content sits under its title.", OV::chalk());
    place(root, new SheetScaffold("Close the day", content), {16, 648}, {300, 100});
    s.pieces["sheet-scaffold"] = QRect(0, 640, 640, 120);
    return s;
}

QString name(AppStyle style, bool dark)
{
    return toText(style) + (dark ? "-dark" : "-light");
}

} // namespace

TEST(ControlsGallery, EveryControlInEveryStyleAndAppearance)
{
    ASSERT_TRUE(RenderHarness::useBundledFonts());
    MotionClock::freeze(0);
    FixedClock clock(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    Clock::setCurrent(&clock);
    const QString out = QStringLiteral(CORVANTIS_CONTROLS_GALLERY);
    const QString refs = QStringLiteral(CORVANTIS_CONTROLS_REFERENCES);
    for (AppStyle style : {AppStyle::horizon, AppStyle::window, AppStyle::soft}) {
        for (bool dark : {false, true}) {
            Sheet sheet = buildSheet(style, dark);
            for (qreal dpr : {1.0, 2.0}) {
                const QImage image = RenderHarness::render(sheet.root.get(), dpr);
                const QString folder =
                    QStringLiteral("%1/%2@%3x").arg(out, name(style, dark)).arg(dpr);
                ASSERT_TRUE(RenderHarness::writePng(image, folder + "/sheet.png"));
                for (const auto& [piece, rect] : sheet.pieces) {
                    const QRect px(rect.topLeft() * dpr, rect.size() * dpr);
                    ASSERT_TRUE(
                        RenderHarness::writePng(image.copy(px), folder + "/" + piece + ".png"));
                }
                if (dpr == 1) {
                    const QString ref = QStringLiteral("%1/%2.png").arg(refs, name(style, dark));
                    EXPECT_EQ(RenderHarness::matchReference(image, ref), QString())
                        << ref.toStdString();
                }
            }
        }
    }
    Clock::setCurrent(nullptr);
    MotionClock::unfreeze();
}
