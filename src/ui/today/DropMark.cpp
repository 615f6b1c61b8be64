#include "ui/today/DropMark.h"

#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/design/FadePresence.h"
#include "ui/task/VaultNoticeView.h"

#include <QPainter>
#include <QPainterPath>

namespace corvantis {

namespace {

constexpr int kLine = 2;
constexpr double kReasonSize = 10;

} // namespace

DropMark::DropMark(QWidget* column) : QWidget(column)
{
    setObjectName(QStringLiteral("dropMark"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    FadePresence::attach(this, Motion::crisp());
}

void DropMark::mark(const QRect& across, int y, const std::optional<QString>& reason)
{
    setGeometry(parentWidget()->rect());
    m_line = QRect(across.left() + 6, y - kLine / 2, std::max(0, across.width() - 12), kLine);
    m_reason = reason;
    raise();
    update();
    FadePresence::of(this)->setShown(true);
}

void DropMark::clear()
{
    FadePresence::of(this)->setShown(false);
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
    // The reason stands at the foot of the column, clear of the cards the drag is over, on the
    // card colour so it reads over whatever is below it.
    const QFont font = Typeface::system(kReasonSize, QFont::Medium);
    const QFontMetrics metrics(font);
    const int width = m_line.width();
    // Written as the notice line writes the store's sentences.
    const QString text = VaultNoticeView::sentence(*m_reason);
    const QRect textRect = metrics.boundingRect(QRect(0, 0, width - 16, 1000), Qt::TextWordWrap, text);
    QRect pill(m_line.left(), 0, width, textRect.height() + 12);
    pill.moveBottom(height() - 16);
    QPainterPath back;
    back.addRoundedRect(QRectF(pill), 8, 8);
    p.fillPath(back, OV::carbon().resolve(dark));
    p.setPen(QPen(OV::ignition().resolve(dark), 1));
    p.drawPath(back);
    p.setFont(font);
    p.drawText(pill.adjusted(8, 6, -8, -6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text);
}

} // namespace corvantis
