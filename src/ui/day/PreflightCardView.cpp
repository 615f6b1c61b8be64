/*
 * Builds the morning card once and afterwards only switches its parts on and off and rewrites
 * their texts. Store signals, a change of the dismissal key and both buttons lead to refresh,
 * which first asks shouldShow and then fills the readouts from the store's day fit. The card holds
 * no record of the day itself: a start is looked up in the store's done day and a dismissal in
 * Defaults, so whether to show is worked out afresh each time.
 */
#include "ui/day/PreflightCardView.h"

#include "records/DurationParser.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/day/DayCardKit.h"
#include "ui/design/Casing.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/kit/Defaults.h"
#include "util/Clock.h"

#include <QBoxLayout>
#include <QPushButton>

namespace corvantis {

namespace {

// The "×" that puts a card away: dot-matrix text on a plain, flat button.
class DismissCross : public QPushButton {
public:
    explicit DismissCross(QWidget* parent) : QPushButton(parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(new DotMatrixText(QStringLiteral("\u00D7"), DayCardKit::tinyScale, DotInk::solid(OV::smoke()),
                                            std::nullopt, false, 1, this));
        // The cross is a child widget in a layout, not the button's text, and a push button's own
        // size hint looks at its text and icon. The size is therefore taken from the layout, and
        // only after the cross has been added to it.
        setFixedSize(layout->sizeHint());
        setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    }
};

QString upper(qint64 minutes)
{
    return DurationParser::format(minutes).toUpper();
}

} // namespace

PreflightCardView::PreflightCardView(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("preflightCard"));
    m_panel = DayCardKit::cardPanel(this, false);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    // Pips and planned readouts come in pairs that differ in ink. refresh shows one of each pair,
    // so going from a plan that fits to one that does not is a switch of visibility, not a
    // recolouring.
    m_pip = new GlyphPip(true, DotInk::burnInk(), 5, m_panel);
    m_pip->setFixedSize(9, 9);
    m_overPip = new GlyphPip(true, DotInk::solid(OV::ignition()), 5, m_panel);
    m_overPip->setFixedSize(9, 9);
    header->addWidget(m_pip, 0, Qt::AlignVCenter);
    header->addWidget(m_overPip, 0, Qt::AlignVCenter);
    header->addWidget(new StencilLabel(QStringLiteral("Morning"), 10, QFont::DemiBold, OV::bone(), m_panel), 0,
                      Qt::AlignVCenter);
    header->addStretch(1);
    m_dismiss = new DismissCross(m_panel);
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss morning card"));
    connect(m_dismiss, &QAbstractButton::clicked, this, &PreflightCardView::dismiss);
    header->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // The readouts over the verdict and "Begin the day": in one row they would not fit the
    // panel's width at the dot scale they are read at.
    auto* readouts = new QHBoxLayout();
    readouts->setSpacing(8);
    m_planned = new DotMatrixText(QString(), DayCardKit::smallScale, DotInk::solid(OV::bone()), std::nullopt, false, 1,
                                  m_panel);
    m_plannedOver = new DotMatrixText(QString(), DayCardKit::smallScale, DotInk::solid(OV::ignition()), std::nullopt,
                                      false, 1, m_panel);
    readouts->addWidget(m_planned, 0, Qt::AlignVCenter);
    readouts->addWidget(m_plannedOver, 0, Qt::AlignVCenter);
    readouts->addWidget(new StencilLabel(QStringLiteral("planned of"), 9, QFont::Medium, OV::smoke(), m_panel), 0,
                        Qt::AlignVCenter);
    m_capacity = new DotMatrixText(QString(), DayCardKit::smallScale, DotInk::solid(OV::bone()), std::nullopt, false, 1,
                                   m_panel);
    readouts->addWidget(m_capacity, 0, Qt::AlignVCenter);
    readouts->addStretch(1);
    column->addLayout(readouts);
    auto* verdict = new QHBoxLayout();
    verdict->setSpacing(10);
    m_queued = new StencilLabel(QString(), 9, QFont::Medium, OV::smoke(), m_panel);
    verdict->addWidget(m_queued, 1, Qt::AlignVCenter);
    m_trim = new Hint(QStringLiteral("Too much for today — trim it or it spills."), OV::ignition(), m_panel);
    m_trim->setWordWrap(true);
    verdict->addWidget(m_trim, 1, Qt::AlignVCenter);
    auto* begin = new TechButton(QStringLiteral("Begin the day"), TechButton::Tone::primary, true, false, m_panel);
    begin->setAccessibleName(QStringLiteral("Begin the day"));
    m_begin = begin;
    connect(m_begin, &QAbstractButton::clicked, this, &PreflightCardView::begin);
    verdict->addWidget(m_begin, 0, Qt::AlignVCenter);
    column->addLayout(verdict);

    // The braced list deduces a single type, so a signal can join it only with the same signature
    // as the others; one with different arguments needs its own connect.
    for (auto signal : {&ScheduleStore::nowChanged, &ScheduleStore::queueChanged, &ScheduleStore::contextChanged,
                        &ScheduleStore::doneLogChanged, &ScheduleStore::calendarChanged})
        connect(&store, signal, this, &PreflightCardView::refresh);
    // Defaults is shared, so changes to other keys arrive here too and are ignored. Passing this
    // as the context ends the connection together with the card.
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(dismissedKey))
            refresh();
    });
    // Stays last, because refresh writes through the widget pointers set above.
    refresh();
}

// Each check alone is enough to keep the card away. A day without a done-log entry counts as not
// yet started and falls through to the later checks.
bool PreflightCardView::shouldShow() const
{
    const auto day = m_store.todayDoneDay();
    if (day && (day->preflight || day->closed))
        return false;
    const QDateTime now = Clock::current().now().toLocalTime();
    if (Defaults::shared().string(QLatin1String(dismissedKey), QString()) == DayCardKit::dayText(now))
        return false;
    // The hour is the local one: 11:59 has hour 11 and still shows the card, 12:00 has hour 12 and
    // does not.
    if (now.time().hour() > 11)
        return false;
    return !m_store.queue().today.isEmpty();
}

void PreflightCardView::refresh()
{
    const bool show = shouldShow();
    DayCardKit::showIf(this, show);
    // A hidden card keeps the texts of its last showing, so plannedText, capacityText and
    // statusText are current only while the card is due.
    if (!show)
        return;
    const ScheduleStore::DayFit fit = m_store.dayFit();
    m_panel->setLit(!fit.fits);
    m_pip->setVisible(fit.fits);
    m_overPip->setVisible(!fit.fits);
    m_planned->setText(upper(fit.plannedMinutes));
    // Both readouts get the same text, so plannedText can read m_planned whichever of the two is
    // visible.
    m_plannedOver->setText(upper(fit.plannedMinutes));
    m_planned->setVisible(fit.fits);
    m_plannedOver->setVisible(!fit.fits);
    m_capacity->setText(upper(fit.capacityMinutes));
    const qsizetype queued = m_store.queue().today.size();
    // One task gives "1 task queued · plan fits" and three give "3 tasks queued · plan fits",
    // before casing. The text is set on an overfull day as well, but the label is then hidden and
    // statusText returns the trim hint.
    m_queued->setText(Casing::sentence(QString::number(queued)
                                       + (queued == 1 ? QStringLiteral(" task queued · plan fits")
                                                      : QStringLiteral(" tasks queued · plan fits"))));
    m_queued->setVisible(fit.fits);
    m_trim->setVisible(!fit.fits);
}

void PreflightCardView::begin()
{
    Haptics::shared().confirm();
    // The start line is read back from done.md; when the store could not write it the card stays.
    m_store.markPreflight();
    refresh();
}

void PreflightCardView::dismiss()
{
    Haptics::shared().tap();
    // The day is stored instead of a yes or no, so nobody has to clear the key: on a later day
    // shouldShow compares it with a different text.
    Defaults::shared().setValue(QLatin1String(dismissedKey), DayCardKit::dayText(Clock::current().now()));
    refresh();
}

QString PreflightCardView::plannedText() const { return m_planned->text(); }
QString PreflightCardView::capacityText() const { return m_capacity->text(); }
// isHidden asks about the label itself, while isVisible would also be false whenever a parent is
// off screen; the right line is thus returned even before the card is on display.
QString PreflightCardView::statusText() const { return m_trim->isHidden() ? m_queued->text() : m_trim->text(); }
bool PreflightCardView::isLit() const { return m_panel->isLit(); }

} // namespace corvantis
