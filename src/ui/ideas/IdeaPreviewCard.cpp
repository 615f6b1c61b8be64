#include "ui/ideas/IdeaPreviewCard.h"

#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/Fields.h"
#include "ui/controls/Indicators.h"
#include "ui/design/InkLabel.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Transition.h"
#include "ui/design/Typeface.h"
#include "ui/kit/Animator.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/diagrams/IdeaBodyView.h"
#include "ui/ideas/ConfirmDialog.h"
#include "ui/ideas/IdeasFeed.h"
#include "util/Clock.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace corvantis {

namespace {

// The part of a card below its head: the body and the drawer with Edit. Its height follows what
// they need, on the glide spring when the card expands or collapses, so the card grows and
// shrinks instead of jumping; meanwhile they keep their full height and are cut at its edge.
// Holding nothing, it takes no room (and no spacing) in the card.
class BodyRoom : public QWidget {
public:
    explicit BodyRoom(QWidget* parent) : QWidget(parent), m_inner(new QWidget(this)), m_height(0, this)
    {
        m_column = new QVBoxLayout(m_inner);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(8);
        m_inner->installEventFilter(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(&m_height, &Animator::valueChanged, this, [this] {
            updateGeometry();
            place();
        });
        connect(&m_height, &Animator::finished, this, [this] { setVisible(needed() > 0); });
        hide();
    }
    QVBoxLayout* column() const { return m_column; }
    double shownHeight() const { return m_height.value(); }

    // Heads for the height the content needs now: on the glide spring when `animate` (and the
    // card is on screen with motion allowed), at once otherwise.
    void follow(bool animate)
    {
        // A part shown or hidden just now is counted whether or not its layout has heard of it.
        m_column->invalidate();
        const int target = needed();
        if (animate && parentWidget()->isVisible() && !ViewEnvironment::reduceMotionFor(this)) {
            if (target > 0)
                show();
            m_height.animateTo(target, Motion::glide());
        } else {
            m_height.jumpTo(target);
            setVisible(target > 0);
        }
        updateGeometry();
        place();
    }

    QSize sizeHint() const override
    {
        return {m_inner->sizeHint().width(), int(std::ceil(std::max(0.0, m_height.value())))};
    }
    QSize minimumSizeHint() const override { return {m_inner->minimumSizeHint().width(), sizeHint().height()}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // What the content needs changed by itself (a text reflowed, a picture measured): a move
        // on its way heads for the new height, a card at rest takes it at once.
        if (watched == m_inner && event->type() == QEvent::LayoutRequest)
            QMetaObject::invokeMethod(this, [this] { follow(m_height.isRunning()); }, Qt::QueuedConnection);
        return QWidget::eventFilter(watched, event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (event->oldSize().width() != width() && !m_height.isRunning())
            m_height.jumpTo(needed());
        place();
    }

private:
    int needed() const
    {
        const int w = width() > 0 ? width() : m_inner->sizeHint().width();
        return m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(w) : m_column->totalSizeHint().height();
    }
    void place() { m_inner->setGeometry(0, 0, width(), needed()); }

    QWidget* m_inner;
    QVBoxLayout* m_column;
    Animator m_height;
};

constexpr qint64 kRelativeSeconds = 64800; // 18 hours

QString unitText(qint64 seconds)
{
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" sec.");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral(" min.");
    if (seconds < 86400)
        return QString::number(seconds / 3600) + QStringLiteral(" hr.");
    return QString::number(seconds / 86400) + (seconds / 86400 == 1 ? QStringLiteral(" day") : QStringLiteral(" days"));
}

} // namespace

QString IdeaPreviewCard::relative(const QDateTime& when, const QDateTime& now)
{
    const qint64 age = when.secsTo(now);
    if (age < 0)
        return QStringLiteral("in ") + unitText(-age);
    return unitText(age) + QStringLiteral(" ago");
}

QString IdeaPreviewCard::timeText(const Idea& idea, const QDateTime& now)
{
    if (!IdeasFeed::isDated(idea))
        return QString();
    const qint64 age = idea.createdAt.secsTo(now);
    if (age < kRelativeSeconds)
        return relative(idea.createdAt, now);
    return QLocale::c().toString(idea.createdAt.toLocalTime(), QStringLiteral("MMM d, HH:mm"));
}

std::optional<qint64> IdeaPreviewCard::msUntilTimeTextChanges(const Idea& idea, const QDateTime& now)
{
    if (!IdeasFeed::isDated(idea))
        return std::nullopt;
    const qint64 age = idea.createdAt.msecsTo(now);
    constexpr qint64 relativeMs = kRelativeSeconds * 1000;
    if (age >= relativeMs)
        return std::nullopt;
    const qint64 span = std::abs(age);
    const qint64 unit = span < 60'000 ? 1000 : span < 3'600'000 ? 60'000 : 3'600'000;
    // A count in the past grows at the end of its unit; one in the future shrinks at its start.
    qint64 wait = age >= 0 ? unit - age % unit : span % unit;
    if (wait == 0)
        wait = unit;
    if (age >= 0)
        wait = std::min(wait, relativeMs - age);
    return wait;
}

QString IdeaPreviewCard::copyText(const QString& title, const QString& body)
{
    QStringList parts;
    if (!title.isEmpty())
        parts << title;
    if (!body.isEmpty())
        parts << body;
    return parts.join(QStringLiteral("\n\n"));
}

IdeaPreviewCard::IdeaPreviewCard(ScheduleStore& store, const Idea& idea, std::function<void()> onOpen, QWidget* parent)
    : BezelPanel(std::nullopt, OV::carbon(), idea.pinned, parent), m_store(store), m_idea(idea), m_onOpen(std::move(onOpen))
{
    setCursor(Qt::PointingHandCursor);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(8);

    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    m_pip = new GlyphPip(true, DotInk::burnInk(), 5, this);
    m_pip->setFixedSize(m_pip->sizeHint());
    head->addWidget(m_pip, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new InkLabel(QString(), OV::chalk(), this);
    m_title->setFont(Typeface::system(13, QFont::Medium));
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_time = new StencilLabel(QString(), 8, QFont::Medium, OV::whisper(), this);
    texts->addWidget(m_time);
    head->addLayout(texts, 1);
    m_menu = new MoreMenu(QStringLiteral("Idea actions"), false, this);
    // The menu sits a little above the title's first line, as the ellipsis reads at cap height.
    head->addWidget(m_menu, 0, Qt::AlignTop);
    m_column->addLayout(head);
    buildMenu();
    m_room = new BodyRoom(this);
    m_column->addWidget(m_room);

    m_edit = new TechButton(QStringLiteral("Edit"), TechButton::Tone::accent, true, false, this);
    m_edit->hide();
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        if (m_onOpen)
            m_onOpen();
    });
    // A fresh idea's age is counted in seconds, then minutes, then hours: the label is read
    // again when its count would change, not only at the store's minute tick.
    m_ageTimer = new QTimer(this);
    m_ageTimer->setSingleShot(true);
    connect(m_ageTimer, &QTimer::timeout, this, &IdeaPreviewCard::refreshHead);
    refreshHead();
    auto* drawer = new QHBoxLayout;
    drawer->setContentsMargins(0, 4, 0, 0);
    drawer->addWidget(m_edit);
    drawer->addStretch(1);
    static_cast<BodyRoom*>(m_room)->column()->addLayout(drawer);
    rebuildBody();
    // The task lands on another tab: the card says it is there, so a second press is a choice,
    // not a doubt.
    m_made = new QWidget(this);
    auto* made = new QHBoxLayout(m_made);
    made->setContentsMargins(0, 0, 0, 0);
    made->setSpacing(6);
    made->addWidget(new GlyphPip(true, DotInk::solid(OV::smoke()), 4, m_made), 0, Qt::AlignVCenter);
    m_madeText = new Hint(IdeasFeed::taskMade(), OV::smoke(), m_made);
    made->addWidget(m_madeText, 1);
    m_made->hide();
    m_column->addWidget(m_made);
    connect(&m_store, &ScheduleStore::nowChanged, this, &IdeaPreviewCard::refreshHead);
}

void IdeaPreviewCard::buildMenu()
{
    QMenu* menu = m_menu->menu();
    connect(menu->addAction(QStringLiteral("Edit")), &QAction::triggered, this, [this] {
        if (m_onOpen)
            m_onOpen();
    });
    m_pinAction = menu->addAction(QStringLiteral("Pin"));
    connect(m_pinAction, &QAction::triggered, this, [this] { m_store.toggleIdeaPin(m_idea.id); });
    connect(menu->addAction(QStringLiteral("Make a task")), &QAction::triggered, this, &IdeaPreviewCard::makeTask);
    connect(menu->addAction(QStringLiteral("Copy")), &QAction::triggered, this, [this] {
        QClipboard* board = QGuiApplication::clipboard();
        board->clear();
        board->setText(copyText(m_idea.title, m_idea.body));
    });
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this, &IdeaPreviewCard::askDelete);
}

QAction* IdeaPreviewCard::action(const QString& text) const
{
    for (QAction* a : m_menu->menu()->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

void IdeaPreviewCard::makeTask()
{
    // A refusal is the store's to say, in the feed's notice line.
    if (m_store.promoteIdeaToTask(m_idea, std::nullopt, false))
        m_made->show();
}

QString IdeaPreviewCard::noticeLine() const
{
    return m_made->isVisibleTo(this) ? m_madeText->text() : QString();
}

void IdeaPreviewCard::askDelete()
{
    if (m_confirm)
        return;
    m_confirm = new ConfirmDialog(QStringLiteral("Delete this idea?"), QStringLiteral("Delete"), QStringLiteral("Cancel"),
                                  m_menu);
    const QString id = m_idea.id;
    connect(m_confirm, &QDialog::accepted, this, [this, id] {
        Haptics::shared().tap();
        m_store.deleteIdea(id);
    });
    m_confirm->present();
}

void IdeaPreviewCard::setIdea(const Idea& idea)
{
    const bool bodyChanged = idea.body != m_idea.body;
    m_idea = idea;
    setLit(idea.pinned);
    refreshHead();
    if (bodyChanged) {
        if (m_idea.body.isEmpty() && m_expanded)
            m_expanded = false;
        rebuildBody();
    }
}

void IdeaPreviewCard::refreshHead()
{
    m_title->setText(shownTitle());
    setAccessibleName(shownTitle());
    const QDateTime now = Clock::current().now();
    const QString time = timeText(m_idea, now);
    m_time->setText(time);
    m_time->setVisible(!time.isEmpty());
    const std::optional<qint64> wait = msUntilTimeTextChanges(m_idea, now);
    if (wait && isVisible())
        m_ageTimer->start(int(*wait));
    else
        m_ageTimer->stop();
    m_pip->setVisible(m_idea.pinned);
    m_pinAction->setText(m_idea.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"));
}

QString IdeaPreviewCard::shownTitle() const
{
    return m_idea.title.isEmpty() ? QStringLiteral("Untitled") : m_idea.title;
}

QString IdeaPreviewCard::shownTime() const
{
    return m_time->isVisibleTo(this) ? m_time->text() : QString();
}

bool IdeaPreviewCard::pinMarkShown() const
{
    return m_pip->isVisibleTo(this);
}

void IdeaPreviewCard::rebuildBody()
{
    // The preview and the whole body give way to each other in a fade on the glide spring.
    const bool wasShown = m_body != nullptr;
    if (m_body) {
        Transition::leave(m_body, Motion::glide(), 1);
        m_body->deleteLater();
        m_body = nullptr;
    }
    if (!m_idea.body.isEmpty()) {
        m_body = new IdeaBodyView(m_idea.body, !m_expanded, true, this);
        // Folded, the preview is part of the card's face: a click on it is a click on the card.
        m_body->setAttribute(Qt::WA_TransparentForMouseEvents, !m_expanded);
        static_cast<BodyRoom*>(m_room)->column()->insertWidget(0, m_body);
        // Shown now, not with the layout's next pass: the room measures it for its new height.
        m_body->show();
        if (wasShown)
            Transition::enter(m_body, Motion::glide());
    }
    // The drawer with Edit comes and goes with a fade.
    const bool drawer = m_expanded && m_body;
    if (drawer && !m_edit->isVisibleTo(this)) {
        m_edit->show();
        Transition::enter(m_edit, Motion::glide());
    } else if (!drawer && m_edit->isVisibleTo(this)) {
        Transition::leave(m_edit, Motion::glide(), 1);
    }
    // Expanding and collapsing (also when the body emptied) move the card's height on the glide
    // spring; a new body seen while the card rests is simply there.
    static_cast<BodyRoom*>(m_room)->follow(wasShown != (m_body != nullptr) || m_expanded != m_wasExpanded);
    m_wasExpanded = m_expanded;
}

double IdeaPreviewCard::bodyHeight() const
{
    return static_cast<const BodyRoom*>(m_room)->shownHeight();
}

void IdeaPreviewCard::toggleExpand()
{
    Haptics::shared().tick();
    if (m_idea.body.isEmpty()) {
        if (m_onOpen)
            m_onOpen();
        return;
    }
    m_expanded = !m_expanded;
    rebuildBody();
}

void IdeaPreviewCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    BezelPanel::mousePressEvent(event);
}

void IdeaPreviewCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (rect().contains(event->position().toPoint()))
            toggleExpand();
        event->accept();
        return;
    }
    BezelPanel::mouseReleaseEvent(event);
}

void IdeaPreviewCard::showEvent(QShowEvent* event)
{
    BezelPanel::showEvent(event);
    refreshHead();
}

void IdeaPreviewCard::hideEvent(QHideEvent* event)
{
    BezelPanel::hideEvent(event);
    // A card out of sight (another tab, the editor up) counts nothing; showing it reads again.
    m_ageTimer->stop();
}

} // namespace corvantis
