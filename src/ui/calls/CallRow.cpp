/*
 * Builds the row for one ringing call and the round close button of the panel. A row is laid out
 * once from its record; afterwards only the waiting time and the problem message change, through
 * setNow() and setProblem(). The two answer buttons don't act on the call themselves but pass an
 * outcome to the callback given at construction. The first row also receives the strip's measures
 * and shapes its header to them, leaving room for the close button that the panel lays over it.
 */
#include "ui/calls/CallRow.h"

#include "agentrecords/CallLine.h"
#include "agentrecords/CallRules.h"
#include "ui/controls/Buttons.h"
#include "ui/design/AgentMark.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/TechChip.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace corvantis {
namespace {

const DotScale kReadoutScale{1.6, 1.0, 2.4};

// A call stamped later than now, as clocks that disagree can produce, counts as zero seconds and
// not as a negative wait.
qint64 waitedSeconds(const CallRecord& r, const QDateTime& now)
{
    return std::max<qint64>(0, r.created.secsTo(now));
}

// A missing text and an empty one are treated alike, so neither leaves a blank line or an empty
// chip.
bool present(const std::optional<QString>& s)
{
    return s && !s->isEmpty();
}

} // namespace

// Minutes and seconds below an hour, hours in front from 3600 on: 75 gives "1:15", 3599 gives
// "59:59" and 3725 gives "1:02:05". Hours aren't folded into days, so 90000 gives "25:00:00".
QString CallRow::waiting(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds);
    if (s < 3600)
        return QString::asprintf("%lld:%02lld", s / 60, s % 60);
    return QString::asprintf("%lld:%02lld:%02lld", s / 3600, (s % 3600) / 60, s % 60);
}

QString CallRow::caller(const QString& agent)
{
    return CallRules::agentDisplayName(agent) + QStringLiteral(" needs you");
}

CallRow::CallRow(const CallRecord& record, const QDateTime& now, bool first, std::optional<CallPanelStrip> strip,
                 std::function<void(CallOutcome)> answer, QWidget* parent)
    : QWidget(parent)
    , m_record(record)
    , m_answer(std::move(answer))
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    // With a strip the top margin is dropped, because the header takes the strip's full height and
    // must start at the panel's edge.
    column->setContentsMargins(16, strip ? 0 : 16, 16, 16);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setSpacing(6);
    // The column already indents by 16, so only the rest of the strip's leading is added: a
    // leading of 40 gives a margin of 24.
    headerRow->setContentsMargins(strip ? int(strip->leading) - 16 : 0, 0, 0, 0);
    if (strip)
        header->setFixedHeight(int(strip->height));
    if (const auto vendor = AgentVendors::fromBy(record.agent))
        headerRow->addWidget(new AgentMark(*vendor, 13, false, header));
    auto* who = new InkLabel(caller(record.agent), OV::smoke(), header);
    who->setFont(Typeface::system(12, QFont::Medium));
    // The name's own width is ignored, so a long agent name can't push the readout out of the row
    // or widen the panel. It takes the space left over, down to 40.
    who->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    who->setMinimumWidth(40);
    headerRow->addWidget(who, 1);
    headerRow->addSpacing(8);
    m_readout = new DotMatrixText(waiting(waitedSeconds(record, now)), kReadoutScale, DotInk::burnInk(), std::nullopt,
                                  false, 1, header);
    m_readout->setAccessibleName(QStringLiteral("Waiting ") + CallLine::waited(waitedSeconds(record, now)));
    headerRow->addWidget(m_readout, 0, Qt::AlignVCenter);
    column->addWidget(header);

    auto* title = new InkLabel(record.title, OV::chalk(), this);
    title->setFont(Typeface::system(13, QFont::DemiBold));
    title->setWordWrap(true);
    column->addWidget(title);

    if (present(record.details)) {
        auto* details = new InkLabel(*record.details, OV::smoke(), this);
        details->setFont(Typeface::system(12));
        details->setWordWrap(true);
        column->addWidget(details);
    }

    // Made up front but hidden; a hidden widget takes no room in the layout, so the row grows only
    // when setProblem() shows it.
    m_problem = new Hint(QString(), OV::ignition(), this);
    m_problem->hide();
    column->addWidget(m_problem);

    const bool hasApp = present(record.app);
    const bool hasProject = present(record.project);
    // The chip line is added only if at least one chip will be in it; an empty line would still
    // cost the column's spacing.
    if (record.urgent || hasApp || hasProject || record.phoned) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(12);
        if (record.urgent)
            chips->addWidget(new TechChip(QStringLiteral("Urgent"), OV::ignition(), OV::ash(), false, std::nullopt, std::nullopt, false, this));
        if (hasApp)
            chips->addWidget(new TechChip(QStringLiteral("in ") + *record.app, OV::smoke(), OV::ash(), false, std::nullopt, std::nullopt, true, this));
        if (hasProject)
            chips->addWidget(new TechChip(*record.project, OV::smoke(), OV::ash(), false, std::nullopt,
                                          OV::projectInks()[std::size_t(ProjectInk::index(*record.project))], true, this));
        if (record.phoned)
            chips->addWidget(new TechChip(QStringLiteral("Your phone too"), OV::whisper(), OV::ash(), false, std::nullopt, std::nullopt, false, this));
        chips->addStretch(1);
        column->addLayout(chips);
    }

    column->addSpacing(4);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cant = new TechButton(QStringLiteral("Can't now"), TechButton::Tone::secondary, true, false, this);
    m_cant->setToolTip(QStringLiteral("Tell the agent you can't do this now"));
    // The return sign is more than decoration: CallPanelView::rebuild() looks for it at the end of
    // the title to tell whether a row was built as the first, and the Return key clicks this
    // button. A change to the text has to be made there too.
    m_done = first ? new TechButton(QStringLiteral("Done \u21A9"), TechButton::Tone::primary, true, false, this)
                   : new TechButton(QStringLiteral("Done"), TechButton::Tone::accent, true, false, this);
    m_done->setToolTip(QStringLiteral("You did it \u2014 the agent carries on"));
    buttons->addWidget(m_cant);
    buttons->addWidget(m_done);
    column->addLayout(buttons);

    // The callback is called without a check, so a row must be given a callable one. It may lead
    // to this row's removal, which is why the panel defers deleting its rows until the click has
    // returned.
    connect(m_cant, &QAbstractButton::clicked, this, [this] { m_answer(CallOutcome::cant); });
    connect(m_done, &QAbstractButton::clicked, this, [this] { m_answer(CallOutcome::done); });
}

// The seconds are worked out once, so the readout and the spoken name describe the same moment.
void CallRow::setNow(const QDateTime& now)
{
    const qint64 s = waitedSeconds(m_record, now);
    m_readout->setText(waiting(s));
    m_readout->setAccessibleName(QStringLiteral("Waiting ") + CallLine::waited(s));
}

// Visibility follows whether a value is given, not whether the text is empty. Showing or hiding
// the message changes the row's height, so the caller has to measure afterwards, as
// CallPanelView::showProblems() does.
void CallRow::setProblem(const std::optional<QString>& problem)
{
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());
}

CallCloseDot::CallCloseDot(QWidget* parent)
    : QAbstractButton(parent)
{
    setToolTip(QStringLiteral("Can't now"));
    setAccessibleName(QStringLiteral("Can't now, close"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(13, 13);
}

// Limits clicks to the circle inside the square widget. The centre is (6.5, 6.5): the corner (0,
// 0) gives 42.25 + 42.25 = 84.5, above 42.25, and misses, while (6, 1) gives 30.5 and hits.
bool CallCloseDot::hitButton(const QPoint& pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return d.x() * d.x() + d.y() * d.y() <= 6.5 * 6.5;
}

// The hover flag decides whether the cross is drawn, so entering and leaving each ask for a
// repaint.
void CallCloseDot::enterEvent(QEnterEvent* event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CallCloseDot::leaveEvent(QEvent* event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CallCloseDot::paintEvent(QPaintEvent*)
{
    const bool dark = ViewEnvironment::isDarkFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = OV::whisper().resolve(dark);
    fill.setAlphaF(fill.alphaF() * 0.35);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0, 0, 13, 13));
    // Without the pointer over it, the button is a plain dot; the cross appears on hover only.
    if (!m_hover)
        return;
    QColor cross = OV::bone().resolve(dark);
    cross.setAlphaF(cross.alphaF() * 0.8);
    QPen pen(cross, 1.4);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Both strokes run between 4 and 9, which centres the cross on 6.5, the middle of the 13 wide
    // dot.
    p.drawLine(QPointF(4, 4), QPointF(9, 9));
    p.drawLine(QPointF(9, 4), QPointF(4, 9));
}

} // namespace corvantis
