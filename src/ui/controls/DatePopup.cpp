/*
 * Lays out the picker window, finds it a spot next to the chip and handles the keys its children
 * leave over. Opening goes through popUp, which fixes the size, collects the global rectangles of
 * rows marked with keepInView, and shows the window where placement puts it. What a picked day or
 * time means is left to the owning chip, which listens to the grid and the time field. The popup
 * itself reports just a cancel, and passes a stray digit or colon on to the time field.
 */
#include "ui/controls/DatePopup.h"

#include "ui/controls/MonthGrid.h"
#include "ui/controls/TimeField.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <limits>
#include <optional>

namespace corvantis {

namespace {

const char* const kKeepInView = "corvantis.keepInView";

// Sums the shared area with each rectangle, so a spot covered by two of them counts twice.
// Rectangles that don't meet give a null intersection of 0 by 0 and add nothing.
qint64 overlap(const QRect& a, const QList<QRect>& others)
{
    qint64 area = 0;
    for (const QRect& o : others) {
        const QRect both = a.intersected(o);
        area += qint64(both.width()) * both.height();
    }
    return area;
}

} // namespace

DatePopup::DatePopup(bool withTime, QWidget* owner) : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("datePopup"));
    Surface::apply(this, SurfaceRole::page);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->setSizeConstraint(QLayout::SetFixedSize);
    m_grid = new MonthGrid(this);
    column->addWidget(m_grid);
    if (withTime) {
        auto* line = new QHBoxLayout();
        line->setSpacing(10);
        line->addWidget(new StencilLabel(QStringLiteral("Time"), 9.5, QFont::Medium, OV::smoke(), this));
        m_time = new TimeField(this);
        line->addWidget(m_time);
        line->addStretch(1);
        column->addLayout(line);
        // The grid was created first, so without this Tab would reach it before the time field.
        setTabOrder(m_time, m_grid);
    }
}

void DatePopup::keepInView(QWidget* widget)
{
    // The mark is a dynamic property that popUp looks up each time it opens, so there is no list
    // to keep in step when a row is destroyed.
    widget->setProperty(kKeepInView, true);
}

QRect DatePopup::placement(const QRect& anchor, const QSize& size, const QRect& bounds, const QList<QRect>& keepClear)
{
    const int w = size.width();
    const int h = size.height();
    auto alongX = [&](int y) {
        // QRect::right() is left + width - 1, hence the + 1. With bounds 1920 wide from 0, a
        // 300-wide popup and a chip at 1800, the left edge becomes 1620. The inner max keeps the
        // upper limit from falling below the lower one, which std::clamp requires; a popup wider
        // than the bounds starts at their left edge.
        return QRect(std::clamp(anchor.left(), bounds.left(), std::max(bounds.left(), bounds.right() + 1 - w)), y, w, h);
    };
    auto alongY = [&](int x, int y) {
        return QRect(x, std::clamp(y, bounds.top(), std::max(bounds.top(), bounds.bottom() + 1 - h)), w, h);
    };
    const int right = anchor.right() + 1 + gap;
    const int left = anchor.left() - gap - w;
    // The order is the preference. Each side is tried twice, level with the chip's top and then
    // with its bottom.
    const QList<QRect> places{
        alongX(anchor.bottom() + 1 + gap),
        alongX(anchor.top() - gap - h),
        alongY(right, anchor.top()),
        alongY(right, anchor.bottom() + 1 - h),
        alongY(left, anchor.top()),
        alongY(left, anchor.bottom() + 1 - h),
    };
    std::optional<QRect> best;
    qint64 least = std::numeric_limits<qint64>::max();
    for (const QRect& place : places) {
        if (!bounds.contains(place) || place.intersects(anchor))
            continue;
        const qint64 covered = overlap(place, keepClear);
        if (covered == 0)
            return place;
        // Strictly less, so of two places covering the same area the earlier one is kept.
        if (covered < least) {
            least = covered;
            best = place;
        }
    }
    if (best)
        return *best;
    // Nowhere beside the chip is whole on the screen: below it, pushed up until it is.
    const QRect below = places.front();
    // This last resort may lie over the chip and over marked rows.
    return QRect(below.left(), std::clamp(below.top(), bounds.top(), std::max(bounds.top(), bounds.bottom() + 1 - h)), w, h);
}

void DatePopup::popUp(const QWidget* anchor)
{
    // placement works from size(), so the layout's size has to be settled before the window is
    // first shown.
    adjustSize();
    const QRect at(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    // With no screen to ask, a huge square around the chip lets the place below it pass the bounds
    // test.
    const QRect bounds = screen ? screen->availableGeometry() : QRect(at.topLeft() - QPoint(10000, 10000), QSize(20000, 20000));
    QList<QRect> keepClear;
    if (QWidget* window = anchor->window()) {
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w->property(kKeepInView).toBool() && w->isVisible())
                keepClear << QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        }
    }
    setGeometry(placement(at, size(), bounds, keepClear));
    show();
}

bool DatePopup::event(QEvent* event)
{
    // Accepting the override makes Qt deliver Escape as an ordinary key press, which keyPressEvent
    // then handles.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Cancel)) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void DatePopup::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        hide();
        // Hidden first, so slots on cancelled already find the picker closed.
        emit cancelled();
        return;
    }
    // A time typed while the grid has the keys goes to the time field (which takes its own
    // digits itself, so any reaching here were typed elsewhere in the popup).
    const QString typed = event->text();
    if (m_time && typed.size() == 1 && (typed[0].isDigit() || typed[0] == u':')) {
        m_time->setFocus(Qt::OtherFocusReason);
        // The key is sent as a new event straight to the field, since moving the focus does not
        // redeliver the one being handled.
        QKeyEvent again(event->type(), event->key(), event->modifiers(), event->text());
        QCoreApplication::sendEvent(m_time, &again);
        return;
    }
    QWidget::keyPressEvent(event);
}

void DatePopup::paintEvent(QPaintEvent*)
{
    // The page ground is drawn as the popup's surface; a hairline sets it off from the page
    // of the sheet it stands over.
    QPainter p(this);
    p.setPen(QPen(OV::ash().resolve(ViewEnvironment::isDarkFor(this)), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel in, the 1-wide pen fills the outermost pixels instead of straddling the edge.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace corvantis
