/*
 * Carries out what a person can do with a card: time, copy, edit, hand off or delete the task,
 * open its attachments, and drag it or drop on it. The context menu leads to the same methods, so
 * their own guards hold whichever way they are reached. Changes to the task go to the store along
 * with m_item, which is not altered here. Work that ends later, such as a send, holds guarded
 * pointers and copies, because the card may be gone by then. For drops, the answer given on entry
 * serves the movements, and the handler is asked again to commit.
 */
#include "ui/task/TaskCardView.h"
#include "ui/controls/OpenForPerson.h"

#include "store/AttachmentService.h"
#include "store/ScheduleStore.h"
#include "ui/design/Motion.h"
#include "ui/design/OV.h"
#include "ui/design/Surface.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/kit/PlainText.h"
#include "ui/kit/WaitClock.h"
#include "ui/task/TaskEditorSheet.h"
#include "ui/task/TaskServices.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QUuid>

namespace corvantis {

namespace {
constexpr double kCopiedFor = 1.2; // seconds the check shows
} // namespace

// A title A with the notes b and c gives three lines, A, b and c. Without notes the result is the
// title alone, with no line break after it.
QString TaskCardView::copyText(const TodoItem& task)
{
    QStringList lines{task.title};
    lines << task.notes;
    return lines.join(u'\n');
}

// The id in its hyphenated form, upper case and without braces. A drop target that compares text
// instead of parsed ids has to use the same form.
QString TaskCardView::dragText(const TodoItem& task)
{
    return task.id.toString(QUuid::WithoutBraces).toUpper();
}

void TaskCardView::toggleTimer()
{
    if (m_item.isCompleted)
        return;
    Haptics::shared().tick();
    if (m_item.isTiming())
        m_store.pauseTimer(m_item);
    else
        m_store.startTimer(m_item);
}

void TaskCardView::copyTask()
{
    // Plain text only: a title is never handed on as markup another program would render.
    auto* data = new QMimeData;
    data->setText(copyText(m_item));
    // The clipboard takes ownership of data, so it is neither deleted nor touched after this call.
    QGuiApplication::clipboard()->setMimeData(data);
    m_justCopied = true;
    refreshControls();
    WaitClock::after(kCopiedFor, this, [this] {
        m_justCopied = false;
        refreshControls();
    });
}

void TaskCardView::openEditor()
{
    // m_editor is a QPointer and turns null once the sheet is destroyed, so this blocks a second
    // sheet only while the first exists. If present() returned null, the next call simply tries
    // again.
    if (m_editor)
        return;
    m_editor = TaskEditorSheet::present(m_store, m_item, this);
}

void TaskCardView::openAttachments()
{
    // The service opens only files inside the attachments folder that exist; the rest are skipped.
    const QString home = TaskServices::of(this).home;
    const QPointer<TaskCardView> self(this);
    for (const Attachment& a : m_item.attachments()) {
        // Worked out before the call so that the failure message has a path to name; an attachment
        // that does not resolve is named by its stored relative path.
        const QString path = AttachmentService::resolve(a, home).value_or(a.relativePath);
        // The callback can run after the card is gone, so it checks the QPointer and keeps its own
        // copy of the path.
        AttachmentService::open(a, home, [self, path] {
            if (self)
                OpenForPerson::tellNotOpened(self, OpenForPerson::fileNotOpened(path));
        });
    }
}

void TaskCardView::deleteTask()
{
    m_store.removeTask(m_item);
}

void TaskCardView::handOff(int peerIndex)
{
    TaskHandoff* handoff = TaskServices::of(this).handoff;
    if (!handoff || m_item.isCompleted)
        return;
    const QList<HandoffPeer> peers = handoff->peers();
    // The index may come from a menu opened earlier, while the peers are read afresh here; a
    // negative index or one past the end does nothing. These checks come before begin(), so that
    // no return leaves a send marked as begun without its end().
    if (peerIndex < 0 || peerIndex >= peers.size())
        return;
    // One send per task at a time: a second choice would send twice and remove twice.
    if (!handoff->begin(m_item))
        return;
    QPointer<ScheduleStore> store(&m_store);
    QPointer<TaskHandoff> service(handoff);
    // A copy, because setItem() may give the card another task before the send is answered; end()
    // and removeTask() must name the task that was sent.
    const TodoItem task = m_item;
    // The callback does not capture the card, which may be gone when the answer comes. The store
    // and the service are checked separately, as either can go first.
    handoff->send(task, peers[peerIndex], [store, service, task](bool accepted) {
        if (service)
            service->end(task);
        // Removed only once the co-worker has it; a failed send leaves the task where it was.
        if (accepted && store)
            store->removeTask(task);
    });
}

QMenu* TaskCardView::buildContextMenu(QWidget* parent)
{
    // The menu belongs to parent, and the entries describe the task as it is at this moment. With
    // the card as context object, the actions' connections end when the card is destroyed.
    auto* menu = new QMenu(parent);
    const bool open = !m_item.isCompleted;
    if (!open) {
        menu->addAction(QIcon::fromTheme(QStringLiteral("edit-undo")), QStringLiteral("Mark not done"), this,
                        [this] { m_store.uncompleteTask(m_item); });
    } else {
        menu->addAction(QIcon::fromTheme(QStringLiteral("object-select")), QStringLiteral("Complete"), this,
                        &TaskCardView::clear);
        const bool timing = m_item.isTiming();
        menu->addAction(QIcon::fromTheme(timing ? QStringLiteral("media-playback-pause")
                                                : QStringLiteral("media-playback-start")),
                        timing ? QStringLiteral("Pause timer") : QStringLiteral("Start timer"), this,
                        &TaskCardView::toggleTimer);
    }
    menu->addAction(QIcon::fromTheme(QStringLiteral("document-edit")), QStringLiteral("Edit\u2026"), this,
                    &TaskCardView::openEditor);
    menu->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), QStringLiteral("Copy"), this, &TaskCardView::copyTask);
    TaskHandoff* handoff = TaskServices::of(this).handoff;
    if (open && handoff && !handoff->peers().isEmpty()) {
        QMenu* peers = menu->addMenu(QIcon::fromTheme(QStringLiteral("mail-send")), QStringLiteral("Hand off to\u2026"));
        const QList<HandoffPeer> list = handoff->peers();
        const bool sending = handoff->isSending(m_item);
        for (int i = 0; i < list.size(); ++i) {
            QAction* a = peers->addAction(PlainText::menuText(list[i].title()), this, [this, i] { handOff(i); });
            // While a send of this task is running the co-workers stay listed but cannot be
            // chosen, in step with begin(), which would turn the choice down.
            a->setEnabled(!sending);
        }
    }
    if (!m_item.attachments().isEmpty())
        menu->addAction(QIcon::fromTheme(QStringLiteral("mail-attachment")), QStringLiteral("Open attachments"), this,
                        &TaskCardView::openAttachments);
    menu->addSeparator();
    menu->addAction(QIcon::fromTheme(QStringLiteral("edit-delete")), QStringLiteral("Delete"), this,
                    &TaskCardView::deleteTask);
    return menu;
}

void TaskCardView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildContextMenu(this);
    // popup() returns at once, so the menu cannot be deleted here. Without this attribute each
    // opening would leave one more menu as a child of the card.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A request from the keyboard has no useful pointer position, so the menu's place is taken
    // from the title button.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                          ? mapToGlobal(QPoint(m_titleButton->x() + 8, m_titleButton->geometry().bottom()))
                          : event->globalPos();
    menu->popup(at);
    event->accept();
}

void TaskCardView::setDraggable(bool draggable)
{
    m_draggable = draggable;
}

void TaskCardView::setDropHandler(DropHandler handler)
{
    m_drop = std::move(handler);
    // An empty handler also switches drops off, so the card then gets no drag events.
    setAcceptDrops(bool(m_drop));
}

void TaskCardView::setDropHover(std::function<void(bool)> hover)
{
    m_dropHover = std::move(hover);
}

void TaskCardView::startDrag()
{
    // Sent before exec(), which does not return until the drag is over; a host told afterwards
    // could not react during the drag.
    emit dragStarted();
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(dragText(m_item));
    drag->setMimeData(data);
    // The preview: the title on a small card.
    const QFont font = Typeface::system(13, QFont::Medium);
    const QFontMetricsF metrics(font);
    const QString title = metrics.elidedText(m_item.title, Qt::ElideRight, 320);
    const QSizeF size(metrics.horizontalAdvance(title) + 16, metrics.height() + 16);
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels but painted in logical ones. With a ratio of 2, a title
    // 84 wide and 16 high gives a size of 100 by 32 and a pixmap of 200 by 64, and the text still
    // starts at 8.
    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = ViewEnvironment::isDarkFor(this);
        SurfaceSpec look = SurfaceSpec::of(SurfaceRole::card, appStyleOf(this), dark);
        look.radius = 10;
        look.drops.clear();
        SurfacePainter::paint(p, QRectF(QPointF(0, 0), size), look);
        p.setFont(font);
        p.setPen(OV::chalk().resolve(dark));
        p.drawText(QPointF(8, 8 + metrics.ascent()), title);
    }
    drag->setPixmap(pixmap);
    drag->setHotSpot(QPoint(12, int(size.height() / 2)));
    drag->exec(Qt::MoveAction);
}

void TaskCardView::dragEnterEvent(QDragEnterEvent* event)
{
    // Asked once per entry: whether a reorder is one the plan keeps costs a re-plan, too much for
    // every movement of the pointer.
    m_dropOffered = m_drop && m_drop(event->mimeData(), false);
    if (m_dropHover)
        m_dropHover(true);
    if (m_dropOffered)
        event->acceptProposedAction();
}

void TaskCardView::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_dropOffered)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TaskCardView::dragLeaveEvent(QDragLeaveEvent*)
{
    if (m_dropHover)
        m_dropHover(false);
}

void TaskCardView::dropEvent(QDropEvent* event)
{
    // The hover is ended first, since the card may not outlive the handler below.
    if (m_dropHover)
        m_dropHover(false);
    // The handler may rebuild the list this card is in; it runs last.
    const DropHandler handler = m_drop;
    // A copy of the handler is called, so the function stays alive even if the card, and m_drop
    // with it, is destroyed while it runs.
    if (handler && handler(event->mimeData(), true))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace corvantis
