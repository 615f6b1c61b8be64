#include "ui/today/DropMark.h"

#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/design/FadePresence.h"
#include "ui/task/VaultNoticeView.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QPainterPath>

namespace corvantis {

namespace {

constexpr int kLine = 2;
constexpr double kReasonSize = 10;
// Above the foot of what shows, clear of a scrolling area's fading edge (the panel's deck fades
// its last 22 points).
constexpr int kFootGap = 26;

QFont reasonFont()
{
    return Typeface::system(kReasonSize, QFont::Medium);
}

// The part of `w` the person can see: its rect cut by the viewport of every scrolling area it
// stands in (a column taller than the page's view, a section down the panel's deck).
QRect visiblePart(const QWidget* w)
{
    QRect seen = w->rect();
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p)
            seen &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
    }
    return seen.isEmpty() ? w->rect() : seen;
}

} // namespace

DropMark::DropMark(QWidget* list) : QWidget(list)
{
    setObjectName(QStringLiteral("dropMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    FadePresence::attach(this, Motion::crisp());
}

void DropMark::mark(const QRect& across, int y, const std::optional<QString>& reason)
{
    m_told.stop();
    setGeometry(parentWidget()->rect());
    m_line = QRect(across.left() + 6, y - kLine / 2, std::max(0, across.width() - 12), kLine);
    m_reason = reason;
    setAccessibleName(reason ? VaultNoticeView::sentence(*reason) : QString());
    raise();
    update();
    FadePresence::of(this)->setShown(true);
}

void DropMark::tell(const QRect& across, int y, const QString& reason)
{
    mark(across, y, reason);
    m_told.start(toldSeconds, [this] { FadePresence::of(this)->setShown(false); });
}

void DropMark::clear()
{
    m_told.stop();
    FadePresence::of(this)->setShown(false);
}

QRect DropMark::reasonRect() const
{
    if (!m_reason || m_line.isEmpty())
        return {};
    const QFontMetrics metrics(reasonFont());
    const int width = m_line.width();
    const QRect textRect =
        metrics.boundingRect(QRect(0, 0, width - 16, 1000), Qt::TextWordWrap, VaultNoticeView::sentence(*m_reason));
    QRect pill(m_line.left(), 0, width, textRect.height() + 12);
    // At the foot of what shows of the list, clear of the cards the drag is over; never above
    // the top of what shows.
    const QRect seen = visiblePart(this);
    pill.moveBottom(seen.bottom() - kFootGap);
    if (pill.top() < seen.top())
        pill.moveTop(seen.top());
    return pill;
}

void DropMark::paintEvent(QPaintEvent*)
{
    if (m_line.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainterPath line;
    line.addRoundedRect(QRectF(m_line), kLine / 2.0, kLine / 2.0);
    if (m_reason)
        p.fillPath(line, OV::ignition().resolve(dark));
    else
        p.fillPath(line, QBrush(OV::burn().resolve(QRectF(m_line), dark)));
    if (!m_reason)
        return;
    // The reason stands at the foot of the list's visible part, on the card colour so it reads
    // over whatever is below it; written as the notice line writes the store's sentences.
    const QFont font = reasonFont();
    const QString text = VaultNoticeView::sentence(*m_reason);
    const QRect pill = reasonRect();
    QPainterPath back;
    back.addRoundedRect(QRectF(pill), 8, 8);
    p.fillPath(back, OV::carbon().resolve(dark));
    p.setPen(QPen(OV::ignition().resolve(dark), 1));
    p.drawPath(back);
    p.setFont(font);
    p.drawText(pill.adjusted(8, 6, -8, -6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace corvantis
