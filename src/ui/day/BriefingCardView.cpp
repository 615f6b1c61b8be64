/*
 * Shows the store's briefing as rich text, either whole or folded to its lead on one line.
 * refresh() sets everything that depends on the briefing or the fold, and runs when the briefing,
 * the clock or the saved fold changes. The fold is not kept in the card but in the settings, as
 * the day on which it was folded, so it ends by itself when the day changes. Clicked links don't
 * open directly; they pass through openLink(), which checks them first.
 */
#include "ui/day/BriefingCardView.h"

#include "platform/DesktopOpen.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Indicators.h"
#include "ui/controls/OpenForPerson.h"
#include "ui/day/BriefingMarkup.h"
#include "ui/day/DayCardKit.h"
#include "ui/design/Casing.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"
#include "ui/kit/Defaults.h"
#include "ui/design/FoldBox.h"
#include "ui/kit/ViewEnvironment.h"
#include "vault/BriefingText.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace corvantis {

namespace {

// A label drawn in a design colour: the colour of the text is set at every paint, since the
// appearance can change under it.
class BriefingLabel : public QLabel {
public:
    explicit BriefingLabel(QWidget* parent) : QLabel(parent) {}
    Color ink = OV::chalk();

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPalette p = palette();
        const QColor c = ink.resolve(ViewEnvironment::isDarkFor(this));
        // Set only when the colour differs: setPalette() asks for another repaint, so doing it at
        // every paint would keep the label repainting without end.
        if (p.color(QPalette::WindowText) != c) {
            p.setColor(QPalette::WindowText, c);
            p.setColor(QPalette::Text, c);
            setPalette(p);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

BriefingCardView::BriefingCardView(ScheduleStore& store, bool collapsible, QWidget* parent)
    : QWidget(parent), m_store(store), m_collapsible(collapsible)
{
    setObjectName(QStringLiteral("briefingCard"));
    auto* panel = DayCardKit::cardPanel(this, false);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    auto* pip = new GlyphPip(true, DotInk::burnInk(), 5, panel);
    pip->setFixedSize(9, 9);
    header->addWidget(pip, 0, Qt::AlignVCenter);
    // Only a collapsible card gets the button and its word, so refresh() tests m_fold before using
    // either.
    if (collapsible) {
        auto* fold = new QPushButton(panel);
        fold->setFlat(true);
        fold->setCursor(Qt::PointingHandCursor);
        fold->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        auto* words = new QHBoxLayout(fold);
        words->setContentsMargins(0, 0, 0, 0);
        words->setSpacing(6);
        words->addWidget(new StencilLabel(QStringLiteral("briefing"), 10, QFont::DemiBold, OV::bone(), fold));
        m_foldWord = new StencilLabel(QStringLiteral("hide"), 9, QFont::Medium, OV::whisper(), fold);
        words->addWidget(m_foldWord);
        connect(fold, &QAbstractButton::clicked, this, &BriefingCardView::toggleFold);
        // A push button takes its size from its own text and icon, not from a layout placed inside
        // it, so the size of the words is set by hand. A hint of 70 by 14 becomes 78 by 14.
        fold->setMinimumSize(words->sizeHint() + QSize(8, 0));
        m_fold = fold;
        header->addWidget(fold, 0, Qt::AlignVCenter);
    } else {
        header->addWidget(new StencilLabel(QStringLiteral("briefing"), 10, QFont::DemiBold, OV::bone(), panel), 0,
                          Qt::AlignVCenter);
    }
    header->addStretch(1);
    header->addWidget(new StencilLabel(QStringLiteral("your agent"), 9, QFont::Medium, OV::whisper(), panel), 0,
                      Qt::AlignVCenter);
    column->addLayout(header);

    auto* text = new BriefingLabel(panel);
    text->setTextFormat(Qt::RichText);
    // With this off, a click arrives as linkActivated and goes through openLink(); with it on, the
    // label would open the address itself.
    text->setOpenExternalLinks(false);
    text->setTextInteractionFlags(Qt::TextBrowserInteraction);
    text->setFont(Typeface::system(12));
    text->setMaximumWidth(720);
    // The folded text isn't wrapped, so its natural width can be long; ignoring that hint keeps it
    // from stretching the card.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(text, &QLabel::linkActivated, this, [text](const QString& link) { openLink(link, text); });
    m_text = text;
    // Folding and unfolding glide: the card's height follows the text on the glide spring.
    column->addWidget(new FoldBox(text, Motion::glide(), true, {}, panel));

    connect(&store, &ScheduleStore::briefingChanged, this, &BriefingCardView::refresh);
    // A new day can unfold the card, since isExpanded() compares the saved day with the current
    // one.
    connect(&store, &ScheduleStore::nowChanged, this, &BriefingCardView::refresh);
    connect(&Defaults::shared(), &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(foldedKey))
            refresh();
    });
    refresh();
}

bool BriefingCardView::isExpanded() const
{
    if (!m_collapsible)
        return true;
    // Folded on Monday, the saved day equals today's and the card stays folded; on Tuesday the two
    // differ and it opens again, without anything being reset.
    return Defaults::shared().string(QLatin1String(foldedKey), QString()) != DayCardKit::dayText(m_store.now());
}

void BriefingCardView::toggleFold()
{
    Haptics::shared().tick();
    // isExpanded() is read before the value is written, so it still tells the old state: an open
    // card saves today and folds, a folded one clears the day and opens.
    Defaults::shared().setValue(QLatin1String(foldedKey),
                                isExpanded() ? DayCardKit::dayText(m_store.now()) : QString());
    refresh();
}

// Returns false, with nothing opened, for a link that doesn't parse strictly or that
// BriefingMarkup doesn't list as openable. With a widget the link goes through OpenForPerson,
// without one straight to the desktop.
bool BriefingCardView::openLink(const QString& link, QWidget* from)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || !BriefingMarkup::isOpenable(url))
        return false;
    if (from)
        OpenForPerson::link(from, url);
    else
        platform::DesktopOpen::open(url, nullptr, {});
    return true;
}

void BriefingCardView::refresh()
{
    const auto& briefing = m_store.briefing();
    DayCardKit::showIf(this, briefing.has_value());
    // The briefing is dereferenced below, so this return must stay ahead of that. The hidden card
    // keeps its previous text.
    if (!briefing)
        return;
    const bool expanded = isExpanded();
    m_markdown = expanded ? BriefingText::reflow(*briefing) : BriefingText::lead(*briefing);
    m_text->setText(BriefingMarkup::html(m_markdown));
    m_text->setWordWrap(expanded);
    // The cast holds because the constructor puts a BriefingLabel into m_text; another kind of
    // label there would break it.
    static_cast<BriefingLabel*>(m_text)->ink = expanded ? OV::chalk() : OV::smoke();
    // Folded, the label is pinned to one line plus 2 points: a line spacing of 15 gives 17. Fixing
    // the height sets both the minimum and the maximum, so the other branch has to release both or
    // the whole text would stay cut.
    if (!expanded)
        m_text->setFixedHeight(m_text->fontMetrics().lineSpacing() + 2);
    else {
        m_text->setMinimumHeight(0);
        m_text->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    // The ink is a plain field, and changing it alone triggers no repaint.
    m_text->update();
    if (m_fold) {
        m_foldWord->setText(Casing::sentence(expanded ? QStringLiteral("hide") : QStringLiteral("show")));
        // The word has just changed and may be wider, so the button's minimum is measured again as
        // in the constructor.
        m_fold->setMinimumSize(m_fold->layout()->sizeHint() + QSize(8, 0));
        m_fold->setAccessibleName(expanded ? QStringLiteral("Fold the briefing")
                                           : QStringLiteral("Show the whole briefing"));
    }
}

} // namespace corvantis
