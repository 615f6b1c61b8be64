/*
 * Lays out the controls at fixed coordinates on one 640 by 760 widget and records, beside the
 * widget, named areas and contrast probes. Appearance and style are set on the root first, then
 * groups are added from top to bottom. place() parents and positions a control and returns it, so
 * that probe() can take its geometry; parts inside a control are probed through rectangles typed
 * by hand. Those numbers are tied to the layout, so moving a control means moving its probes and
 * its named area with it.
 */
#include "ControlsSheet.h"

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
#include "ui/kit/ViewEnvironment.h"

#include <map>
#include <memory>

namespace corvantis::gallery {

namespace {

// Hands ownership of the control to the root and returns it with its concrete type. A default
// QSize is invalid, so leaving out the size selects the control's own hint. The parent is set
// before the hint is asked for, so a hint that depends on the root's style can see it.
template <class W>
W* place(QWidget* root, W* w, QPoint at, QSize size = {})
{
    w->setParent(root);
    w->setGeometry(QRect(at, size.isValid() ? size : w->sizeHint()));
    return w;
}

constexpr double kText = 4.5;
constexpr double kMark = 3;

// Takes a bare rectangle, for a part of a control that has no widget at hand here.
void probe(ControlsSheet& s, const QString& name, QRect rect, double minimum)
{
    s.probes.push_back({name, rect, minimum});
}

// geometry() is relative to the parent, so it matches sheet coordinates only for a direct child of
// the root, which is what place() makes.
void probe(ControlsSheet& s, const QString& name, const QWidget* w, double minimum)
{
    probe(s, name, w->geometry(), minimum);
}

} // namespace

ControlsSheet buildControlsSheet(AppStyle style, bool dark)
{
    ControlsSheet s;
    s.root = std::make_unique<QWidget>();
    // This raw pointer stays usable while the sheet is filled. Returning the sheet moves ownership
    // of the same widget, so the children and their geometry are unaffected.
    QWidget* root = s.root.get();
    root->resize(640, 760);
    // Appearance and style go on before any control is added, so every size hint is taken with
    // them already in force.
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
        // right() is the last column inside the rectangle, so the visible gap is 9 pixels: a
        // button 80 wide at x 16 ends at 95, and the next starts at 105.
        x = b->geometry().right() + 10;
        // A disabled button is meant to recede.
        if (enabled)
            probe(s, QStringLiteral("button %1").arg(title), b, kText);
    }
    probe(s, "icon button", place(root, new TechIconButton(QStringLiteral("\u2192")), {x, 16}), kMark);
    probe(s, "more menu", place(root, new MoreMenu("More", true), {x + 40, 16}), kMark);
    s.pieces["buttons"] = QRect(0, 0, 640, 60);
    probe(s, "commit button", place(root, new CommitButton("Close the day"), {16, 70}, {190, 48}), kText);
    probe(s, "destructive commit button",
          place(root, new CommitButton("Discard everything", true, true), {222, 70}, {190, 48}), kText);
    // Drawn without a probe; it is here to show how a title wider than its 190 pixels is handled.
    place(root, new CommitButton("A commit title far too long for its button", false), {428, 70},
          {190, 48});
    s.pieces["commit-buttons"] = QRect(0, 60, 640, 70);

    x = 16;
    // The ring the task card and the settings toggles give an idle box: smoke at 0.85.
    const Color idleRing = OV::smoke().opacity(0.85);
    // The four fills show the stages of the drawing: no disc, a disc at half its diameter, a full
    // disc with the mark partly drawn, and the finished tick. Ink boxes stand at x 16, 52, 88 and
    // 124, with the burn boxes 180 further right.
    for (double fill : {0.0, 0.35, 0.7, 1.0}) {
        auto* ink = place(root, new TickBox(fill >= 1, fill, idleRing, TickBox::Tone::ink), {x, 140});
        auto* burn = place(root, new TickBox(fill >= 1, fill, OV::projectInks()[1], TickBox::Tone::burn),
                           {x + 180, 140});
        x += 36;
        // Comparing doubles exactly works because the fills are the literals listed above. The two
        // middle stages are drawn but not probed.
        if (fill == 0) {
            probe(s, "empty tick box", ink, kMark);
            probe(s, "empty tick box with a project ring", burn, kMark);
        } else if (fill == 1) {
            // The mark against the disc it is drawn on.
            probe(s, "tick mark", ink->geometry().adjusted(9, 9, -9, -9), kMark);
            probe(s, "tick mark on burn", burn->geometry().adjusted(9, 9, -9, -9), kMark);
        }
    }
    s.pieces["tick-boxes"] = QRect(0, 130, 400, 48);

    ChipRow::Config wrap;
    wrap.label = "Project";
    wrap.options = {{"work", "work"}, {"home", "home"}, {"garden", "garden"}, {"api", "api docs"}};
    wrap.dot = [](const QVariant& v) -> std::optional<Color> {
        // Picks an ink from the length of the value, which needs no lookup table and gives the
        // same result on every run: "work" and "home" take index 4, "garden" 6 and "api" 3. The
        // remainder keeps the index below 7, so at least seven project inks must exist.
        return OV::projectInks()[std::size_t(v.toString().size() % 7)];
    };
    place(root, new ChipRow(wrap, QVariant("home")), {16, 186}, {300, 60});
    // The caption and chips lie inside the row, so their areas are typed in sheet coordinates. The
    // chips are probed from 20 pixels below the row's top at 186, and the chosen chip is "home",
    // the second option.
    probe(s, "chip row label", QRect(16, 186, 80, 18), kText);
    probe(s, "chip", QRect(16, 206, 60, 30), kText);
    probe(s, "chosen chip", QRect(84, 206, 66, 30), kText);
    ChipRow::Config line;
    line.label = "Effort";
    line.inlineLabel = true;
    line.wraps = false;
    line.options = {{15, "15m"}, {30, "30m"}, {60, "1h"}, {120, "2h"}};
    line.verbatim = true;
    place(root, new ChipRow(line, QVariant(30)), {330, 186}, {300, 40});
    // Starts 44 pixels into the row, to get past the caption that shares the line with the chips.
    probe(s, "inline chip", QRect(374, 186, 40, 30), kText);
    ChipRow::Config none;
    none.label = "Projects";
    none.emptyText = "No projects yet";
    // No options are given, so the row has only its empty text to show, and that is what the probe
    // reads.
    place(root, new ChipRow(none), {330, 222}, {300, 40});
    probe(s, "empty chip row text", QRect(330, 240, 120, 22), kText);
    s.pieces["chip-rows"] = QRect(0, 178, 640, 82);

    probe(s, "date chip",
          place(root, new DateChip(QDateTime(QDate(2026, 3, 9), QTime(9, 0)), true, "Deadline"), {16, 270}),
          kText);
    probe(s, "moment chip", place(root, new MomentChip(std::nullopt, false, "Remind"), {110, 270}), kText);
    place(root, new StepDial("Capacity", 240, 0, 480, 15,
                             [](int v) { return QString("%1h %2m").arg(v / 60).arg(v % 60); }),
          {260, 266}, {360, 36});
    probe(s, "step dial label", QRect(260, 266, 110, 36), kText);
    probe(s, "step dial readout", QRect(460, 266, 100, 36), kMark);
    // The dial spans x 260 to 620, so 584 is the start of its last 36 pixels, where the right-hand
    // button sits.
    probe(s, "step dial button", QRect(584, 266, 36, 36), kMark);
    s.pieces["date-chips-and-dial"] = QRect(0, 260, 640, 50);

    probe(s, "field placeholder", place(root, new TechField("Add a task", 13, false), {16, 318}, {290, 30}),
          kText);
    auto* filled = place(root, new TechField("", 12, true), {320, 318}, {180, 30});
    // Real text replaces the empty placeholder, so this probe measures typed text while the field
    // before it measures a placeholder.
    filled->setText("deploy | effort: 30m");
    probe(s, "field text", filled, kText);
    probe(s, "status tag", place(root, new StatusTag("Sent", true, DotInk::solid(OV::phosphor())), {514, 318}),
          kText);
    probe(s, "unlit status tag",
          place(root, new StatusTag("Waiting", false, DotInk::burnInk()), {570, 318}), kText);
    s.pieces["fields-and-tags"] = QRect(0, 310, 640, 46);

    // The strip alone is 4 pixels high, and markContrast takes the most common colour as the
    // ground. Growing the area by 4 above and below makes it 12 high, of which 8 are page, so the
    // page wins as ground and the strip is measured as the mark. The gauge, load bar and span
    // strip probes are enlarged for the same reason.
    probe(s, "glyph strip", place(root, new GlyphStrip(0.55, 12, 4, 0.34, false), {16, 370}, {56, 4})->geometry().adjusted(0, -4, 0, 4), kMark);
    place(root, new GlyphStrip(1.0001, 12, 4, 0.34, false), {86, 370}, {56, 4});
    place(root, new GlyphStrip(0.8, 10, 6, 0.2, true), {156, 369}, {90, 6});
    probe(s, "lit pip", place(root, new GlyphPip(true, DotInk::burnInk(), 6), {260, 362}, {18, 18}), kMark);
    place(root, new GlyphPip(false, DotInk::burnInk(), 6), {282, 362}, {18, 18});
    // The sync pip breathes down to a third of its light on purpose; the steady pip is probed.
    place(root, new SyncPip(true, DotInk::solid(OV::phosphor()), 4), {304, 362}, {12, 18});
    probe(s, "capsule gauge", place(root, new CapsuleGauge(0.6, 6), {330, 369}, {120, 6})->geometry().adjusted(0, -6, 0, 6),
          kMark);
    place(root, new CapsuleGauge(1.2, 6), {466, 369}, {120, 6});
    x = 16;
    // The bars cover low, middle, high and over capacity; only 140 passes 100 and takes the other
    // colour. The 50 percent bar alone is probed.
    for (int percent : {10, 50, 90, 140}) {
        auto* bar = place(root, new LoadBar(percent, percent > 100 ? OV::ignition() : OV::chalk()), {x, 388});
        if (percent == 50)
            probe(s, "load bar", bar->geometry().adjusted(-3, -3, 3, 3), kMark);
        x += 14;
    }
    probe(s, "note count tag", place(root, new NoteCountTag(3, OV::smoke()), {80, 390}), kText);
    probe(s, "agent provenance tag", place(root, new ProvenanceTag("claude code"), {120, 390}), kText);
    probe(s, "person provenance tag", place(root, new ProvenanceTag("bob"), {240, 390}), kText);
    probe(s, "span strip", place(root, new SpanStrip(MeasuredSpan{90, 60}, 60), {290, 398})->geometry().adjusted(0, -4, 0, 4),
          kMark);
    place(root, new SpanStrip(MeasuredSpan{30, 60}, 60), {370, 398});
    s.pieces["indicators"] = QRect(0, 356, 640, 62);

    // The last band starts and ends at 17, which makes it unset. Its caption is probed separately
    // from the others, because it is drawn for a band with no hours.
    place(root,
          new DayBandStrip({{"deep", 5, 12, DotInk::burnInk()},
                            {"light", 12, 17, DotInk::solid(OV::bone())},
                            {"admin", 17, 17, DotInk::solid(OV::smoke())}},
                           0, 24, 10, 0.34, true, true),
          {16, 428}, {400, 60});
    // The next four areas cut the strip into segments, hours and captions. The segments only need
    // to be seen, so they use the lower minimum, while the rest is text to be read.
    probe(s, "day band segments", QRect(16, 428, 400, 14), kMark);
    probe(s, "day band hours", QRect(16, 442, 400, 16), kText);
    probe(s, "day band caption", QRect(16, 466, 190, 22), kText);
    probe(s, "unset day band caption", QRect(206, 466, 110, 22), kText);
    s.pieces["day-bands"] = QRect(0, 420, 640, 72);

    QHash<QString, int> counts;
    const QDate today(2026, 12, 16);
    // Fills 182 days, the 26 weeks the grid shows, from plain arithmetic so that each build is
    // identical. Every fifth day, today included, gets no entry. The others get 0 to 10: one day
    // back is 13 % 11 = 2, two days back is 26 % 11 = 4, and eleven days back is an explicit 0.
    for (int d = 0; d < 182; ++d) {
        if ((d * 7) % 5 != 0)
            counts.insert(today.addDays(-d).toString("yyyy-MM-dd"), (d * 13) % 11);
    }
    auto* grid = new YearGrid(counts, YearGrid::Feed::corvantis, 26, 11, 0.22);
    grid->setCalendar(today, Qt::Sunday);
    place(root, grid, {16, 500});
    // The grid was placed at its own size hint, so its probes are offsets from the resulting
    // geometry. The legend is measured from the right and bottom edges and follows them if the
    // grid's size changes.
    const QRect g = grid->geometry();
    probe(s, "year grid total", QRect(g.left(), g.top(), 200, 16), kText);
    probe(s, "year grid months", QRect(g.left() + 30, g.top() + 18, 200, 14), kText);
    probe(s, "year grid weekdays", QRect(g.left(), g.top() + 34, 26, 90), kText);
    probe(s, "year grid legend", QRect(g.right() - 140, g.bottom() - 20, 140, 20), kText);
    s.pieces["year-grid"] = QRect(0, 492, 640, 150);

    auto* content = new Hint("A sheet's content sits under its title.", OV::chalk());
    place(root, new SheetScaffold("Close the day", content), {16, 648}, {300, 100});
    // The title and the content are probed as two areas of the scaffold, since the content is laid
    // out by the scaffold and its own geometry would not be in sheet coordinates.
    probe(s, "sheet title", QRect(16, 648, 300, 50), kText);
    probe(s, "sheet hint", QRect(16, 700, 300, 40), kText);
    s.pieces["sheet-scaffold"] = QRect(0, 640, 640, 120);
    return s;
}

} // namespace corvantis::gallery
