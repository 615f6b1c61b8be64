#include "ui/onboarding/OnboardingScaffold.h"

#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixReadout.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace corvantis {

namespace OnboardingText {

InkLabel* label(const QString& text, double points, const Color& color, QWidget* parent)
{
    auto* l = new InkLabel(text, color, parent);
    l->setFont(Typeface::system(points));
    l->setWordWrap(true);
    return l;
}

} // namespace OnboardingText

OnboardingScaffold::OnboardingScaffold(const QString& title, QWidget* parent)
    : OnboardingBeatView(parent), m_titleText(title)
{
    // The card sits centred, at most 760 points wide, 48 points from the sides and at least 24
    // from the top and bottom. A beat taller than the window (the smallest window and the tasks
    // beat with a notice, say) scrolls rather than squeezing its rows, chips and readouts.
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("beatScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The thin indicator the Today deck has.
    applyThinScrollIndicator(m_scroll->verticalScrollBar());
    frame->addWidget(m_scroll);
    auto* page = new QWidget(m_scroll);
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(48, 24, 48, 24);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    outer->addStretch(1);
    outer->addLayout(column, 100);
    outer->addStretch(1);
    m_card = new QWidget(page);
    m_card->setMaximumWidth(760 - 2 * 48);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    Surface::apply(m_card, SurfaceRole::panel);
    column->addStretch(1);
    column->addWidget(m_card);
    column->addStretch(1);
    m_scroll->setWidget(page);
    // After setWidget(), which turns filling on: the view's page surface shows through.
    page->setAutoFillBackground(false);

    auto* inside = new QVBoxLayout(m_card);
    inside->setContentsMargins(28, 28, 28, 28);
    inside->setSpacing(20);
    m_title = new FittedMatrixReadout(title, {DotScale{3.2, 1.8, 4.4}, DotScale{2.2, 1.3, 3.2}},
                                      DotInk::solid(OV::bone()), std::nullopt, false, 0.6, m_card);
    m_title->setObjectName(QStringLiteral("beatTitle"));
    inside->addWidget(m_title);
    m_content = new QVBoxLayout;
    m_content->setSpacing(20);
    inside->addLayout(m_content);
    m_controls = new QHBoxLayout;
    m_controls->setSpacing(8);
    m_controls->setContentsMargins(0, 4, 0, 0);
    m_controls->addStretch(1);
    inside->addLayout(m_controls);
}

void OnboardingScaffold::setTitle(const QString& title)
{
    if (title == m_titleText)
        return;
    m_titleText = title;
    m_title->setText(title);
}

} // namespace corvantis
