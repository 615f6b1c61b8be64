/*
 * Builds a fault banner once, in the constructor: a pip and heading, the message below them, and a
 * button that calls recompute on the store. The compact flag is read only while building, so a
 * panel keeps its size for life. Later messages go through setMessage, which keeps the stored
 * text, the label and the accessible name in step. The store is held by reference and has to
 * outlive the panel.
 */
#include "ui/today/FaultPanel.h"

#include "ui/task/DayDots.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"

#include <QBoxLayout>

namespace corvantis {

FaultPanel::FaultPanel(ScheduleStore& store, const QString& message, bool compact, QWidget* parent)
    : QWidget(parent), m_store(store), m_message(message)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new BezelPanel(std::nullopt, OV::carbon(), true, this);
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    const int margin = compact ? 12 : 20;
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(compact ? 8 : 12);

    auto* banner = new QHBoxLayout();
    banner->setSpacing(compact ? 6 : 10);
    const double pipSize = compact ? 6 : 9;
    auto* pip = new GlyphPip(true, DotInk::solid(OV::ignition()), pipSize, panel);
    // Six points more than the pip each way: 12 square when compact, 15 otherwise.
    pip->setFixedSize(int(pipSize) + 6, int(pipSize) + 6);
    banner->addWidget(pip, 0, Qt::AlignVCenter);
    if (compact) {
        banner->addWidget(new StencilLabel(QStringLiteral("Fault"), 11, QFont::DemiBold, OV::ignition(), panel), 0,
                          Qt::AlignVCenter);
    } else {
        banner->addWidget(new FittedMatrixReadout(QStringLiteral("FAULT"), {DayDots::large(), DayDots::medium()},
                                                  DotInk::solid(OV::ignition()), std::nullopt, true, 0.5, panel),
                          0, Qt::AlignVCenter);
    }
    // Takes the spare width, so pip and heading stay together at the left.
    banner->addStretch(1);
    column->addLayout(banner);

    m_text = new InkLabel(message, OV::chalk(), panel);
    m_text->setFont(compact ? Typeface::system(12) : Typeface::system(13, QFont::Medium));
    m_text->setWordWrap(true);
    column->addWidget(m_text);

    auto* retry = new TechButton(QStringLiteral("Retry"), TechButton::Tone::accent, true, compact, panel);
    retry->setToolTip(QStringLiteral("Re-read todos.md and memory.md"));
    retry->setAccessibleName(QStringLiteral("Retry reading your files"));
    // The panel is the connection's context, so the lambda cannot run on a panel that is gone.
    connect(retry, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        m_store.recompute();
    });
    m_retry = retry;
    // The left alignment keeps the button at its own width instead of stretching it across the
    // column.
    column->addWidget(retry, 0, Qt::AlignLeft);
    setAccessibleName(QStringLiteral("Fault: ") + message);
}

void FaultPanel::setMessage(const QString& message)
{
    m_message = message;
    m_text->setText(message);
    setAccessibleName(QStringLiteral("Fault: ") + message);
}

} // namespace corvantis
