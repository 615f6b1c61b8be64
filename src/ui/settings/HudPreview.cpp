/*
 * Works out the tray's short status text from the schedule store and paints it as a small pill
 * beside the tray icon. The static functions take the store and a mode and keep nothing. line
 * joins title and readout into plain text. paintEvent uses that text only to decide whether a pill
 * is needed, then asks for title and readout again so each can be set in its own font. No text is
 * cached: the store's signals and setMode ask for a repaint, and the repaint reads the store
 * afresh.
 */
#include "ui/settings/HudPreview.h"

#include "planning/Scheduler.h"
#include "records/Calibration.h"
#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace corvantis {

namespace {

constexpr double kCapsuleHeight = 23;
// The width limit for a title in both line and paintEvent, so a long title is cut at about the
// same place in the text and in the drawing.
constexpr double kTitleWidth = 120;

QFont readoutFont()
{
    return Typeface::monospaced(11, QFont::Medium);
}

QFont titleFont()
{
    return Typeface::monospaced(11);
}

// Recolours a mask: SourceIn keeps the alpha already in the image and takes the colour from the
// fill. The painter works on a copy, so the caller's mask is unchanged. The rectangle is in
// device-independent units because a painter on a high-density image scales by its pixel ratio.
QImage tinted(const QImage& mask, const QColor& ink)
{
    QImage out = mask;
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), out.deviceIndependentSize()), ink);
    return out;
}

// Draws a filled octagon with a cross in it, every measure a share of the box width. A 14-pixel
// box has 4.06 cut from each corner, which leaves straight sides of 5.88, and the cross spans the
// middle 5.04. The box is expected to be square, since the height is never read.
void paintFaultMark(QPainter& p, const QRectF& box, bool dark)
{
    QPainterPath octagon;
    const double s = box.width();
    const double k = s * 0.29;
    octagon.moveTo(box.left() + k, box.top());
    octagon.lineTo(box.right() - k, box.top());
    octagon.lineTo(box.right(), box.top() + k);
    octagon.lineTo(box.right(), box.bottom() - k);
    octagon.lineTo(box.right() - k, box.bottom());
    octagon.lineTo(box.left() + k, box.bottom());
    octagon.lineTo(box.left(), box.bottom() - k);
    octagon.lineTo(box.left(), box.top() + k);
    octagon.closeSubpath();
    p.fillPath(octagon, OV::annunciatorFill().resolve(dark));
    QPen pen(OV::annunciatorMark().resolve(dark), 1.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF x = box.adjusted(s * 0.32, s * 0.32, -s * 0.32, -s * 0.32);
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}

} // namespace

HudPreview::HudPreview(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(kCapsuleHeight));
    // The listed signals must share one signature, because the loop variable has a single type.
    // The empty qOverload picks the update that takes no arguments.
    for (auto signal : {&ScheduleStore::queueChanged, &ScheduleStore::errorMessageChanged,
                        &ScheduleStore::completedTodayCountChanged, &ScheduleStore::contextChanged,
                        &ScheduleStore::nowChanged, &ScheduleStore::calendarChanged})
        connect(&store, signal, this, qOverload<>(&QWidget::update));
}

void HudPreview::setMode(const std::optional<QString>& mode)
{
    m_mode = mode;
    updateGeometry();
    update();
}

// The checks run in order of urgency: an error hides all else, then comes the case of no minutes
// left, and only then the choice between minutes and finish time. The mode plays no part here, so
// callers must deal with "icon" themselves.
std::optional<QString> HudPreview::readout(const ScheduleStore& store)
{
    if (store.errorMessage())
        return QStringLiteral("FAULT");
    const MemoryContext& context = store.context();
    qint64 sum = 0;
    for (const TodoItem& task : store.queue().today) {
        const double m = Calibration::multiplier(task.project, context.calibration, context.learned).value;
        sum += Calibration::effectiveMinutes(task.effortMinutes, m);
    }
    // An empty list also sums to 0. "CLEAR" needs at least one task completed today; with none
    // there is nothing to report and the result is unset.
    if (sum < 1) {
        if (store.completedTodayCount() > 0)
            return QStringLiteral("CLEAR");
        return std::nullopt;
    }
    if (!store.cautionActive())
        return DurationParser::format(sum).toUpper();
    const QDateTime finish = store.todayFlow().finish;
    // The C locale keeps the clock in the same form whatever the system language. A finish at
    // 01:15 tomorrow reads "ETA 01:15+1".
    QString text = QStringLiteral("ETA ") + QLocale::c().toString(finish.time(), QStringLiteral("HH:mm"));
    const int days = Scheduler::wheelsDownDayOffset(store.now(), finish);
    if (days >= 1)
        text += u'+' + QString::number(days);
    return text;
}

std::optional<QString> HudPreview::title(const ScheduleStore& store, const std::optional<QString>& mode)
{
    // An unset mode differs from "full", so it gives no title. The error check keeps a task's
    // title from standing beside "FAULT", and the empty check must pass before first() is called.
    if (mode != QStringLiteral("full") || store.errorMessage() || store.queue().today.isEmpty())
        return std::nullopt;
    return store.queue().today.first().title;
}

QString HudPreview::line(const ScheduleStore& store, const std::optional<QString>& mode)
{
    // An unset mode is not "icon", so it goes on and gives the readout alone, without a title.
    if (mode == QStringLiteral("icon"))
        return {};
    QStringList parts;
    if (const auto t = title(store, mode))
        parts << QFontMetrics(titleFont()).elidedText(*t, Qt::ElideRight, int(kTitleWidth));
    if (const auto r = readout(store))
        parts << *r;
    return parts.join(QStringLiteral("  "));
}

QString HudPreview::shownLine() const
{
    return line(m_store, m_mode);
}

bool HudPreview::showsFault() const
{
    return m_store.errorMessage().has_value();
}

QSize HudPreview::sizeHint() const
{
    return {320, int(kCapsuleHeight)};
}

void HudPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewEnvironment::isDarkFor(this);

    // The icon as the tray shows it.
    const QRectF capsule(0, 0, 31, kCapsuleHeight);
    p.fillPath(SurfacePainter::outline(capsule, 6), OV::graphite().resolve(dark));
    // A 15-pixel square centred in the 31 by 23 capsule, so its top left corner is at (8, 4).
    const QRectF glyph(capsule.center().x() - 7.5, capsule.center().y() - 7.5, 15, 15);
    if (showsFault()) {
        paintFaultMark(p, glyph.adjusted(0.5, 0.5, -0.5, -0.5), dark);
    } else {
        // The mask is requested for this screen's pixel ratio and drawn from a corner point only,
        // so its size on screen comes from the image itself.
        const QImage mask = MenubarGlyph::image(devicePixelRatioF());
        p.drawImage(glyph.topLeft(), tinted(mask, OV::bone().resolve(dark)));
    }

    // The line the tray carries in its tooltip and menu.
    const QString text = shownLine();
    // This return is what keeps "icon" mode to the bare icon: readout ignores the mode and would
    // still give a text below.
    if (text.isEmpty())
        return;
    const std::optional<QString> t = title(m_store, m_mode);
    const std::optional<QString> r = readout(m_store);
    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF readoutMetrics(readoutFont());
    const QString shownTitle = t ? titleMetrics.elidedText(*t, Qt::ElideRight, kTitleWidth) : QString();
    // The 16 is 8 pixels of padding at each end, and another 8 part the title from the readout.
    // With a title 60 wide and a readout 40 wide, the pill is 16 + 60 + 8 + 40 = 124.
    double width = 16;
    if (t)
        width += titleMetrics.horizontalAdvance(shownTitle);
    if (t && r)
        width += 8;
    if (r)
        width += readoutMetrics.horizontalAdvance(*r);
    // The pill starts at x = 39, 8 pixels past the capsule, and the beak reaches back 4 of them to
    // 35.
    const QRectF tip(capsule.right() + 8, 0, width, kCapsuleHeight);
    p.fillPath(SurfacePainter::outline(tip, 6), OV::graphite().resolve(dark));
    // The small beak points at the icon, as a tooltip's does.
    QPainterPath beak;
    beak.moveTo(tip.left(), tip.center().y() - 4);
    beak.lineTo(tip.left() - 4, tip.center().y());
    beak.lineTo(tip.left(), tip.center().y() + 4);
    beak.closeSubpath();
    p.fillPath(beak, OV::graphite().resolve(dark));
    double x = tip.left() + 8;
    p.setPen(OV::bone().resolve(dark));
    if (t) {
        p.setFont(titleFont());
        p.drawText(QRectF(x, 0, tip.right() - x, kCapsuleHeight), Qt::AlignVCenter | Qt::AlignLeft, shownTitle);
        // Steps by the width of the shortened title, the same figure used for the pill's width. If
        // the two differed, the readout would lose its right padding or be cut off.
        x += titleMetrics.horizontalAdvance(shownTitle) + 8;
    }
    if (r) {
        p.setFont(readoutFont());
        p.drawText(QRectF(x, 0, tip.right() - x, kCapsuleHeight), Qt::AlignVCenter | Qt::AlignLeft, *r);
    }
}

} // namespace corvantis
