#include "ui/task/VaultNoticeView.h"

#include "ui/task/DayDots.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Indicators.h"
#include "ui/controls/OpenForPerson.h"
#include "ui/design/ChromePieces.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Typeface.h"

#include <QBoxLayout>
#include <QUrl>
#include <cmath>

namespace corvantis {

namespace {

class DismissCross : public PressableButton {
public:
    explicit DismissCross(QWidget* parent) : PressableButton(parent)
    {
        setAccessibleName(QStringLiteral("Dismiss"));
        setToolTip(QStringLiteral("Dismiss"));
        const QSizeF s = DotMatrix::size(QStringLiteral("\u00D7"), DayDots::small());
        setFixedSize(int(std::ceil(s.width())) + 8, int(std::ceil(s.height())) + 8);
    }

protected:
    void paintFace(QPainter& p, bool dark) override
    {
        DotMatrix::paint(p, QPointF(4, 4), QStringLiteral("\u00D7"), DayDots::small(), DotInk::solid(OV::smoke()),
                         std::nullopt, false, dark, 1);
    }
};

} // namespace

QString VaultNoticeView::sentence(const QString& text)
{
    if (text.isEmpty() || !text.front().isLower())
        return text;
    qsizetype end = 0;
    while (end < text.size() && !text[end].isSpace())
        ++end;
    const QStringView first = QStringView(text).left(end);
    if (first.contains(u'.') || first.contains(u'/'))
        return text;
    return text.front().toUpper() + text.mid(1);
}

VaultNoticeView::VaultNoticeView(ScheduleStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new BezelPanel(std::nullopt, OV::carbon(), false, this);
    outer->addWidget(panel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->setAlignment(Qt::AlignTop);
    auto* pip = new GlyphPip(true, DotInk::burnInk(), 5, panel);
    pip->setFixedSize(9, 9);
    auto* pipBox = new QVBoxLayout();
    pipBox->setContentsMargins(0, 4, 0, 0);
    pipBox->addWidget(pip);
    pipBox->addStretch(1);
    row->addLayout(pipBox);
    auto* column = new QVBoxLayout();
    column->setSpacing(5);
    column->addWidget(new StencilLabel(QStringLiteral("Files"), 9, QFont::DemiBold, OV::smoke(), panel));
    m_text = new InkLabel(QString(), OV::chalk(), panel);
    m_text->setFont(Typeface::system(13));
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    m_reveal = new TechButton(QStringLiteral("Show in File Manager"), TechButton::Tone::secondary, true, false, panel);
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        if (m_stash)
            OpenForPerson::folder(m_reveal, *m_stash);
    });
    column->addSpacing(2);
    column->addWidget(m_reveal, 0, Qt::AlignLeft);
    row->addLayout(column, 1);
    m_dismiss = new DismissCross(panel);
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tick();
        if (m_shown == Shown::notice)
            m_store.setVaultNotice(std::nullopt);
        else if (m_shown == Shown::migration)
            m_store.setMigrationNotice(std::nullopt);
    });
    row->addWidget(m_dismiss, 0, Qt::AlignTop);

    connect(&store, &ScheduleStore::vaultNoticeChanged, this, &VaultNoticeView::refresh);
    connect(&store, &ScheduleStore::vaultSettlingChanged, this, &VaultNoticeView::refresh);
    connect(&store, &ScheduleStore::migrationNoticeChanged, this, &VaultNoticeView::refresh);
    refresh();
}

QString VaultNoticeView::shownText() const
{
    return m_shown == Shown::nothing ? QString() : m_text->text();
}

void VaultNoticeView::refresh()
{
    m_stash.reset();
    QString text;
    if (const auto& notice = m_store.vaultNotice()) {
        m_shown = Shown::notice;
        text = *notice;
    } else if (m_store.vaultSettling()) {
        m_shown = Shown::settling;
        text = QStringLiteral("Bringing your files across from the cloud folder\u2026");
    } else if (const auto& moved = m_store.migrationNotice()) {
        m_shown = Shown::migration;
        text = moved->message;
        m_stash = moved->stash;
    } else {
        m_shown = Shown::nothing;
    }
    m_text->setText(sentence(text));
    m_reveal->setVisible(m_stash.has_value());
    m_dismiss->setVisible(m_shown == Shown::notice || m_shown == Shown::migration);
    setVisible(m_shown != Shown::nothing);
    setAccessibleName(m_shown == Shown::nothing ? QString() : QStringLiteral("Files: ") + m_text->text());
}

} // namespace corvantis
