#include "ui/task/TaskCardView.h"
#include "ui/kit/PlainText.h"

#include "records/TaskSteps.h"
#include "store/ScheduleStore.h"
#include "ui/controls/Buttons.h"
#include "ui/controls/FlowLayout.h"
#include "ui/controls/ScrollActivity.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/ProjectInk.h"
#include "ui/design/Sound.h"
#include "ui/design/Surface.h"
#include "ui/design/Typeface.h"
#include "ui/kit/DebugLaunch.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/task/AttachmentGalleryView.h"
#include "ui/task/CardParts.h"
#include "ui/design/FoldBox.h"
#include "ui/design/FadePresence.h"
#include "ui/task/CardReadout.h"
#include "ui/task/StepLine.h"
#include "ui/task/TaskEditorSheet.h"
#include "ui/task/WrappedText.h"
#include "util/Clock.h"

#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

namespace corvantis {

namespace {

// The clear sequence, in seconds from the tick: the card fades after the tick box fills, the task
// is completed, and the card rests again (the list has rebuilt it by then).
constexpr double kVanishAfter = 0.22;
constexpr double kCompleteAfter = 0.3;
constexpr double kRestAfter = 0.7;
constexpr double kCompletedOpacity = 0.62;

QDate todayOf(const ScheduleStore& store)
{
    const QDateTime now = store.now().isValid() ? store.now() : Clock::current().now();
    return now.toLocalTime().date();
}

// Runs `step` once `seconds` have passed on the motion clock, the clock the sequence's springs
// run on: the steps and the fades between them keep time together, also on a clock a test
// steps. The wait ends with `owner`.
void onMotionClock(double seconds, QObject* owner, std::function<void()> step)
{
    auto* wait = new Animator(0, owner);
    QObject::connect(wait, &Animator::finished, owner, [wait, step = std::move(step)] {
        wait->deleteLater();
        step();
    });
    wait->animateTo(1, TimedCurve::linear(seconds));
}

} // namespace

TaskCardView::TaskCardView(ScheduleStore& store, const TodoItem& item, bool compact, QWidget* parent)
    : BezelPanel(std::nullopt, OV::carbon(), false, parent), m_store(store), m_item(item), m_compact(compact),
      m_fill(0, this), m_vanish(0, this)
{
    setObjectName(QStringLiteral("taskCard"));
    m_hovering = DebugLaunch::isPresent(QStringLiteral("-cv-card-hover"));
    auto* column = new QVBoxLayout(this);
    const int inset = compact ? 10 : 12;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);
    buildMainRow(column);

    connect(&m_fill, &Animator::valueChanged, this, [this] { refreshTick(); });
    connect(&m_vanish, &Animator::valueChanged, this, [this] { refreshFade(); });
    connect(&store, &ScheduleStore::nowChanged, this, [this] { refreshChips(); });
    connect(&ScrollActivity::shared(), &ScrollActivity::scrollingChanged, this, [this](bool scrolling) {
        // A hover change held back while the list scrolled lands when it stops; only the last.
        if (scrolling || !m_latchedHover)
            return;
        const bool pending = *m_latchedHover;
        m_latchedHover.reset();
        if (pending != m_hovering)
            setHovering(pending);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The keyboard's focus inside the card counts as the pointer being over it, so the hover
        // controls can be reached without a mouse.
        const bool within = now && isAncestorOf(now);
        if (within)
            setHovering(true);
        else if (!underMouse())
            setHovering(DebugLaunch::isPresent(QStringLiteral("-cv-card-hover")));
    });
    refresh();
}

TaskCardView::~TaskCardView() = default;

int TaskCardView::mostTitleLines(bool compact, bool expanded)
{
    // A title pasted whole from a document would otherwise make a card as tall as the document
    // and take seconds to lay out; the editor shows all of it.
    return compact && !expanded ? 2 : 12;
}

void TaskCardView::buildMainRow(QVBoxLayout* column)
{
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->setAlignment(Qt::AlignTop);

    auto* tickColumn = new QVBoxLayout();
    tickColumn->setContentsMargins(0, 2, 0, 0);
    tickColumn->setSpacing(0);
    m_tick = new TickButton(this);
    connect(m_tick, &QAbstractButton::clicked, this, [this] {
        if (m_item.isCompleted)
            m_store.uncompleteTask(m_item);
        else
            clear();
    });
    m_tick->installEventFilter(this);
    tickColumn->addWidget(m_tick);
    tickColumn->addStretch(1);
    row->addLayout(tickColumn);

    m_titleButton = new TitleBlock(this);
    auto* titleColumn = new QVBoxLayout(m_titleButton);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(8);
    m_title = new WrappedText(m_item.title, Typeface::system(13, QFont::Medium), OV::chalk(), m_titleButton);
    m_title->setLineSpacing(1);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    titleColumn->addWidget(m_title);
    m_chipHolder = new QWidget(m_titleButton);
    auto* flow = new FlowLayout(12, 6, m_chipHolder);
    flow->setContentsMargins(0, 0, 0, 0);
    titleColumn->addWidget(m_chipHolder);
    connect(m_titleButton, &QAbstractButton::clicked, this, &TaskCardView::toggleExpand);
    m_titleButton->installEventFilter(this);
    row->addWidget(m_titleButton, 1);
    row->addSpacing(6);

    // The trailing column takes its reserved width in the row; a running readout too wide for it
    // reaches further toward the title, over the slot's leading edge.
    m_slot = new QWidget(this);
    m_slot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_slot->installEventFilter(this);
    row->addWidget(m_slot, 0, Qt::AlignTop);

    m_trail = new QWidget(this);
    auto* trail = new QVBoxLayout(m_trail);
    trail->setContentsMargins(0, 0, 0, 0);
    trail->setSpacing(6);
    trail->setAlignment(Qt::AlignTop | Qt::AlignRight);
    m_readout = new CardReadout(m_item, m_trail);
    trail->addWidget(m_readout, 0, Qt::AlignRight);
    m_controls = new QWidget(m_trail);
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(0);
    m_timerControl = new IconControl(PixelIcon::play(), m_controls);
    m_copyControl = new IconControl(PixelIcon::copy(), m_controls);
    m_editControl = new IconControl(PixelIcon::edit(), m_controls);
    m_copyControl->setToolTip(QStringLiteral("Copy task"));
    m_copyControl->setAccessibleName(QStringLiteral("Copy task"));
    m_editControl->setToolTip(QStringLiteral("Edit task"));
    m_editControl->setAccessibleName(QStringLiteral("Edit task"));
    for (QAbstractButton* b : {m_timerControl, m_copyControl, m_editControl}) {
        QSizePolicy keep = b->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        b->setSizePolicy(keep);
        controls->addWidget(b);
    }
    connect(m_timerControl, &QAbstractButton::clicked, this, &TaskCardView::toggleTimer);
    connect(m_copyControl, &QAbstractButton::clicked, this, &TaskCardView::copyTask);
    connect(m_editControl, &QAbstractButton::clicked, this, &TaskCardView::openEditor);
    trail->addWidget(m_controls, 0, Qt::AlignRight);
    m_trail->raise();

    column->addLayout(row);
}

bool TaskCardView::hasDetail() const
{
    return !m_item.notes.isEmpty() || !m_item.attachments().isEmpty();
}

bool TaskCardView::edgeAccent() const
{
    if (m_item.isCompleted)
        return false;
    return (m_item.deadline && *m_item.deadline < todayOf(m_store)) || m_item.priority == 1;
}

double TaskCardView::shownOpacity() const
{
    const double base = m_item.isCompleted ? kCompletedOpacity : 1.0;
    return base * (1 - std::clamp(m_vanish.value(), 0.0, 1.0));
}

void TaskCardView::setItem(const TodoItem& item)
{
    if (item == m_item)
        return;
    const bool hadDetail = hasDetail();
    m_item = item;
    refresh();
    // Losing the last note and attachment folds the card.
    if (hadDetail && !hasDetail() && m_expanded)
        setExpanded(false);
    else if (m_expanded)
        rebuildDetail();
}

void TaskCardView::refresh()
{
    setAccessibleName(m_item.title);
    m_readout->setTask(m_item);
    refreshTick();
    refreshTitle();
    refreshChips();
    refreshControls();
    refreshFade();
    placeTrail();
}

void TaskCardView::refreshTick()
{
    auto* tick = static_cast<TickButton*>(m_tick);
    const double fill = m_item.isCompleted ? 1.0 : (m_clearFill ? std::clamp(m_fill.value(), 0.0, 1.0) : 0.0);
    const Color ring = edgeAccent() && !m_clearFill ? OV::ignition() : OV::smoke().opacity(0.85);
    tick->setLook(m_item.isCompleted, fill, ring);
    const QString words = m_item.isCompleted ? QStringLiteral("Mark as not done") : QStringLiteral("Complete");
    tick->setToolTip(words);
    tick->setAccessibleName(m_item.isCompleted ? words : QStringLiteral("Complete task"));
    tick->setEnabled(!m_clearing);
}

void TaskCardView::refreshTitle()
{
    m_title->setText(m_item.title);
    m_title->setColor(m_item.isCompleted ? OV::smoke() : OV::chalk());
    m_title->setStrike(m_item.isCompleted ? std::optional<Color>(OV::smoke()) : std::nullopt);
    m_title->setMaxLines(mostTitleLines(m_compact, m_expanded));
    m_titleButton->setToolTip(PlainText::toolTip(m_item.rationale().value_or(QString())));
    m_titleButton->setAccessibleName(m_item.title);
    m_titleButton->setAccessibleDescription(m_item.rationale().value_or(QString()));
    m_titleButton->setEnabled(!m_clearing);
    m_titleButton->updateGeometry();
}

void TaskCardView::refreshChips()
{
    const QDateTime now = m_store.now().isValid() ? m_store.now() : Clock::current().now();
    const QList<CardChip> chips = CardChips::of(m_item, now);
    // A chip's words can change with the day (today, tmrw) even when the chips do not.
    if (chips == m_chips && now.date() == m_chipsNow.date() && !m_chipHolder->children().isEmpty())
        return;
    if (chips == m_chips && chips.isEmpty())
        return;
    m_chips = chips;
    m_chipsNow = now;
    auto* flow = static_cast<FlowLayout*>(m_chipHolder->layout());
    while (QLayoutItem* item = flow->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const ProjectPalette palette = ProjectPalette::of(this);
    for (const CardChip& chip : m_chips) {
        QWidget* view = CardChips::makeView(chip, now, palette, m_chipHolder);
        flow->addWidget(view);
    }
    m_chipHolder->setVisible(!m_chips.isEmpty());
    m_titleButton->updateGeometry();
}

void TaskCardView::refreshControls()
{
    auto* timer = static_cast<IconControl*>(m_timerControl);
    const bool timing = m_item.isTiming();
    timer->setIcon(timing ? PixelIcon::pause() : PixelIcon::play());
    const QString timerWords = timing ? QStringLiteral("Pause timer") : QStringLiteral("Start timer");
    timer->setToolTip(timerWords);
    timer->setAccessibleName(timerWords);
    auto* copy = static_cast<IconControl*>(m_copyControl);
    // The check comes on the snap spring and the copy icon returns on the crisp one.
    copy->changeTo(m_justCopied ? PixelIcon::check() : PixelIcon::copy(), m_justCopied,
                   m_justCopied ? Motion::snap() : Motion::crisp());
    // The row keeps its room; it only shows, takes clicks and is announced while the pointer
    // (or the keyboard) is on the card and no clear sequence runs.
    const bool shown = m_hovering && !m_clearing;
    m_timerControl->setProperty("corvantis.reserved", !m_item.isCompleted);
    // Hover brings them in and takes them away on the crisp spring; a clear sequence, or a task
    // without a timer, takes them away at once, so they stop taking clicks at once.
    const auto show = [this](QWidget* control, bool visible) {
        FadePresence* presence = FadePresence::attach(control, Motion::crisp());
        if (m_clearing || (control == m_timerControl && m_item.isCompleted))
            presence->setShownAtOnce(visible);
        else
            presence->setShown(visible);
        control->setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    };
    show(m_timerControl, shown && !m_item.isCompleted);
    show(m_copyControl, shown);
    show(m_editControl, shown);
    // A completed task has no timer control at all: its room goes too.
    QSizePolicy policy = m_timerControl->sizePolicy();
    policy.setRetainSizeWhenHidden(!m_item.isCompleted);
    m_timerControl->setSizePolicy(policy);
}

void TaskCardView::refreshFade()
{
    const double opacity = shownOpacity();
    Surface::setOpacity(this, opacity);
    Surface::setScale(this, 1 - 0.04 * std::clamp(m_vanish.value(), 0.0, 1.0));
    if (opacity >= 1) {
        if (graphicsEffect())
            setGraphicsEffect(nullptr);
        return;
    }
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(fade);
    }
    fade->setOpacity(opacity);
}

void TaskCardView::placeTrail()
{
    const int w = CardReadout::trailWidth(m_item);
    const QSize column = m_trail->layout()->totalSizeHint();
    if (m_slot->width() != w || m_slot->height() != column.height()) {
        m_slot->setFixedSize(w, column.height());
    }
    const int overflow = m_readout->overflow();
    const QRect slot = m_slot->geometry();
    m_trail->setGeometry(slot.x() - overflow, slot.y(), w + overflow, column.height());
    m_trail->raise();
}

void TaskCardView::resizeEvent(QResizeEvent* event)
{
    BezelPanel::resizeEvent(event);
    placeTrail();
}

bool TaskCardView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slot && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placeTrail();
        return false;
    }
    if ((watched == m_titleButton || watched == m_tick) && event->type() == QEvent::KeyPress) {
        // Alt with an arrow moves the card; the buttons would take the arrow as a focus move.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::AltModifier) {
            switch (key->key()) {
            case Qt::Key_Up: emit moveRequested(Move::up); return true;
            case Qt::Key_Down: emit moveRequested(Move::down); return true;
            case Qt::Key_Left: emit moveRequested(Move::left); return true;
            case Qt::Key_Right: emit moveRequested(Move::right); return true;
            default: break;
            }
        }
    }
    if (watched == m_titleButton) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton)
                m_pressAt = press->position().toPoint();
            break;
        }
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            if (m_draggable && m_pressAt && (move->buttons() & Qt::LeftButton) && !m_clearing
                && (move->position().toPoint() - *m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
                m_pressAt.reset();
                // The press becomes a drag, not a click on the title.
                m_titleButton->setDown(false);
                startDrag();
                return true;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            m_pressAt.reset();
            break;
        default:
            break;
        }
    }
    return BezelPanel::eventFilter(watched, event);
}

void TaskCardView::clear()
{
    if (m_clearing || m_item.isCompleted)
        return;
    Haptics::shared().confirm();
    Sound::shared().playCommit();
    m_clearing = true;
    m_clearFill = 1.0;
    if (ViewEnvironment::reduceMotionFor(this))
        m_fill.jumpTo(1);
    else
        m_fill.animateTo(1, Motion::arm());
    refreshTick();
    refreshTitle();
    refreshControls();
    onMotionClock(kVanishAfter, this, [this] {
        m_vanished = true;
        if (ViewEnvironment::reduceMotionFor(this))
            m_vanish.jumpTo(1);
        else
            m_vanish.animateTo(1, Motion::crisp());
    });
    // The task is completed as it was when ticked, even when the card has left its list by then:
    // the store, not the card, carries the last step.
    QPointer<ScheduleStore> store(&m_store);
    const TodoItem ticked = m_item;
    onMotionClock(kCompleteAfter, &m_store, [store, ticked] {
        if (store)
            store->completeTask(ticked);
    });
    onMotionClock(kRestAfter, this, [this] {
        m_vanished = false;
        if (ViewEnvironment::reduceMotionFor(this))
            m_vanish.jumpTo(0);
        else
            m_vanish.animateTo(0, Motion::crisp());
        m_clearing = false;
        m_clearFill.reset();
        m_fill.jumpTo(0);
        refreshTick();
        refreshTitle();
        refreshControls();
    });
}

void TaskCardView::toggleExpand()
{
    if (!hasDetail() && !m_expanded) {
        openEditor();
        return;
    }
    Haptics::shared().tick();
    setExpanded(!m_expanded);
}

void TaskCardView::setExpanded(bool expanded)
{
    m_expanded = expanded;
    if (expanded) {
        rebuildDetail();
        m_detailBox->setOpen(true);
        FadePresence::of(m_detail)->setShown(true);
    } else if (m_detailBox) {
        // The detail fades out as the card folds up around it, on the glide spring.
        FadePresence::of(m_detail)->setShown(false);
        m_detailBox->setOpen(false);
    }
    refreshTitle();
}

void TaskCardView::rebuildDetail()
{
    if (m_detail && m_detailNotes == m_item.notes && m_detailAttachments == m_item.attachments()
        && m_detailCompleted == m_item.isCompleted)
        return;
    const bool wasShown = m_detail && FadePresence::of(m_detail)->shown();
    if (m_detail) {
        m_detail->hide();
        m_detail->deleteLater();
    }
    if (!m_detailBox) {
        // The detail area unfolds below the main row on the glide spring, fading in as it comes.
        auto* holder = new QWidget();
        auto* holding = new QVBoxLayout(holder);
        holding->setContentsMargins(0, 0, 0, 0);
        m_detailBox = new FoldBox(holder, Motion::glide(), false, {}, this);
        static_cast<QVBoxLayout*>(layout())->addWidget(m_detailBox);
    }
    m_stepButtons.clear();
    m_gallery = nullptr;
    m_detailNotes = m_item.notes;
    m_detailAttachments = m_item.attachments();
    m_detailCompleted = m_item.isCompleted;

    m_detail = new QWidget(m_detailBox->content());
    auto* column = new QVBoxLayout(m_detail);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    column->addWidget(new ChromeRule(1, m_detail));
    auto indented = [this](QWidget* w) {
        auto* box = new QHBoxLayout();
        box->setContentsMargins(26, 0, 0, 0);
        box->addWidget(w);
        return box;
    };
    if (!m_item.notes.isEmpty()) {
        auto* notes = new QWidget(m_detail);
        auto* lines = new QVBoxLayout(notes);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        QHash<qsizetype, TaskStep> steps;
        for (const TaskStep& step : TaskSteps::steps(m_item.notes))
            steps.insert(step.note, step);
        for (qsizetype i = 0; i < m_item.notes.size(); ++i) {
            if (!steps.contains(i)) {
                lines->addWidget(new NoteLabel(m_item.notes[i], notes));
                continue;
            }
            const TaskStep step = steps.value(i);
            if (m_item.isCompleted) {
                // Steps of a completed task are read, not ticked.
                auto* line = new StepLine(step.done, step.text, OV::smoke(), false, notes);
                line->setAccessibleName(step.text);
                line->setAccessibleDescription(step.done ? QStringLiteral("done") : QStringLiteral("not done"));
                lines->addWidget(line);
                continue;
            }
            auto* button = new StepButton(step, notes);
            connect(button, &QAbstractButton::clicked, this, [this, step] {
                Haptics::shared().tick();
                m_store.setStep(m_item, step, !step.done);
            });
            m_stepButtons << button;
            lines->addWidget(button);
        }
        column->addLayout(indented(notes));
    }
    if (!m_item.attachments().isEmpty()) {
        m_gallery = new AttachmentGalleryView(m_item.attachments(), m_compact ? 56 : 72, {}, m_detail);
        column->addLayout(indented(m_gallery));
    }
    m_editButton = new TechButton(QStringLiteral("edit"), TechButton::Tone::accent, true, false, m_detail);
    m_editButton->setAccessibleName(QStringLiteral("Edit task"));
    connect(m_editButton, &QAbstractButton::clicked, this, [this] {
        Haptics::shared().tap();
        openEditor();
    });
    auto* edit = new QHBoxLayout();
    edit->setContentsMargins(26, 0, 0, 0);
    edit->addWidget(m_editButton);
    edit->addStretch(1);
    column->addLayout(edit);
    m_detailBox->content()->layout()->addWidget(m_detail);
    // A detail rebuilt while the card stands open (a note changed) shows at once; a new one
    // waits for the card to open it.
    m_detail->setVisible(wasShown);
    FadePresence::attach(m_detail, Motion::glide());
}

void TaskCardView::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    refreshControls();
}

void TaskCardView::pointerHover(bool hovering)
{
    if (ScrollActivity::shared().isScrolling()) {
        m_latchedHover = hovering;
        return;
    }
    const bool focusWithin = QApplication::focusWidget() && isAncestorOf(QApplication::focusWidget());
    setHovering(hovering || focusWithin || DebugLaunch::isPresent(QStringLiteral("-cv-card-hover")));
}

void TaskCardView::enterEvent(QEnterEvent* event)
{
    BezelPanel::enterEvent(event);
    pointerHover(true);
}

void TaskCardView::leaveEvent(QEvent* event)
{
    BezelPanel::leaveEvent(event);
    pointerHover(false);
}

void TaskCardView::showEvent(QShowEvent* event)
{
    BezelPanel::showEvent(event);
    applyLaunchArguments();
}

void TaskCardView::applyLaunchArguments()
{
    if (m_launchApplied)
        return;
    m_launchApplied = true;
    if (const auto prefix = DebugLaunch::value(QStringLiteral("-cv-open"));
        prefix && m_item.title.startsWith(*prefix) && hasDetail())
        setExpanded(true);
    if (const auto prefix = DebugLaunch::value(QStringLiteral("-cv-edit")); prefix && m_item.title.startsWith(*prefix)) {
        // Opened once the card is in its window, which the sheet covers.
        QTimer::singleShot(0, this, [this] { openEditor(); });
    }
}

void TaskCardView::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() == Qt::AltModifier) {
        switch (event->key()) {
        case Qt::Key_Up: emit moveRequested(Move::up); return;
        case Qt::Key_Down: emit moveRequested(Move::down); return;
        case Qt::Key_Left: emit moveRequested(Move::left); return;
        case Qt::Key_Right: emit moveRequested(Move::right); return;
        default: break;
        }
    }
    BezelPanel::keyPressEvent(event);
}

} // namespace corvantis
