/*
 * Shows the store's current notice and hides itself when there is none. Control runs in a loop
 * through the store: Dismiss only clears the notice there, the store's change signal calls
 * refresh(), and refresh() takes text and visibility from the store again.
 */
#include "ui/ideas/NoticeLine.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"

#include <QHBoxLayout>

namespace corvantis {

NoticeLine::NoticeLine(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    Surface::apply(this, SurfaceRole::well);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    auto* pip = new GlyphPip(true, DotInk::solid(OV::ignition()), 4, this);
    row->addWidget(pip, 0, Qt::AlignVCenter);
    m_text = new InkLabel(QString(), OV::chalk(), this);
    m_text->setFont(Typeface::system(12));
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    auto* dismiss = new TechButton(QStringLiteral("Dismiss"), TechButton::Tone::secondary, true, true, this);
    m_dismiss = dismiss;
    row->addWidget(dismiss, 0, Qt::AlignVCenter);
    connect(dismiss, &QAbstractButton::clicked, this, [this] { m_store.setVaultNotice(std::nullopt); });
    connect(&m_store, &ScheduleStore::vaultNoticeChanged, this, &NoticeLine::refresh);
    // The signal reports only later changes, so the state the store already holds has to be shown
    // once here.
    refresh();
}

QString NoticeLine::shownText() const
{
    // Asks the store rather than isVisible(), so a hidden parent does not change the answer.
    return m_store.vaultNotice() ? m_text->text() : QString();
}

void NoticeLine::refresh()
{
    const auto& notice = m_store.vaultNotice();
    m_text->setText(notice.value_or(QString()));
    m_text->setAccessibleName(notice.value_or(QString()));
    setVisible(notice.has_value());
}

} // namespace corvantis
