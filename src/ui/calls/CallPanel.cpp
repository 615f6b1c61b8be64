/*
 * Shows the ringing calls in a small window that floats above the others and keeps its size and
 * place right. The controller makes the window for the first non-empty list it is given and drops
 * it on an empty one. Inside, the view builds its rows from the desk, follows the desk's signals
 * and emits heightChanged when the rows need another height, which the controller stores and turns
 * into geometry. Desk and window are held through QPointer, since either can be gone by the time a
 * signal or timer fires.
 */
#include "ui/calls/CallPanel.h"
#include "ui/controls/Buttons.h"

#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/Surface.h"
#include "ui/kit/ViewEnvironment.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace corvantis {
namespace {

Q_LOGGING_CATEGORY(lcPanel, "corvantis.calls")

// A hairline between two rows, inset from both sides.
class CallDivider : public QWidget {
public:
    explicit CallDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor c = OV::ash().resolve(ViewEnvironment::isDarkFor(this));
        c.setAlphaF(c.alphaF() * 0.6);
        // The line starts 16 in and is 32 shorter than the widget, so at the panel's width of 360
        // it runs from 16 to 344.
        p.fillRect(QRect(16, 0, width() - 32, 1), c);
    }
};

// screenAt() gives null when the pointer is on no screen, so the primary screen and then the first
// listed one stand in. The fixed rectangle at the end keeps the caller's arithmetic valid with no
// screen at all. The available geometry leaves out areas the system reserves, such as a taskbar.
QRect screenUnderPointer()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
}

} // namespace

CallPanelView::CallPanelView(CallDesk* desk, CallPanelStrip strip, QWidget* parent)
    : QWidget(parent)
    , m_desk(desk)
    , m_strip(strip)
    , m_column(new QVBoxLayout(this))
    , m_close(new CallCloseDot(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Here and in contentHeight(), width is the class constant 360, which hides QWidget::width().
    setFixedWidth(width);
    Surface::apply(this, SurfaceRole::page, 16);
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_desk)
            m_desk->closePanel();
    });
    if (m_desk) {
        connect(m_desk, &CallDesk::ringingChanged, this, &CallPanelView::rebuild);
        connect(m_desk, &CallDesk::nowChanged, this, &CallPanelView::tick);
        connect(m_desk, &CallDesk::answerProblemsChanged, this, &CallPanelView::showProblems);
    }
    rebuild();
}

// The layout is activated first so that rows just added or changed are counted. Wrapped titles and
// details make the height depend on the width, so it is asked for at 360; the plain size hint
// serves only when nothing in the column wraps.
int CallPanelView::contentHeight() const
{
    m_column->activate();
    return m_column->hasHeightForWidth() ? m_column->totalHeightForWidth(width) : m_column->totalSizeHint().height();
}

// Brings the rows in line with the desk's list and keeps a row wherever it can. What is left in
// old at the end belongs to no ringing call and is removed. Without a desk the list is empty, so
// every row goes.
void CallPanelView::rebuild()
{
    const QList<CallRecord> ringing = m_desk ? m_desk->ringing() : QList<CallRecord>();
    const QDateTime now = m_desk ? m_desk->now() : QDateTime();
    QList<CallRow*> rows;
    QList<CallRow*> old = m_rows;
    for (qsizetype i = 0; i < ringing.size(); ++i) {
        const CallRecord& record = ringing.at(i);
        const bool first = i == 0;
        // A row is kept while its call, its contents and its place at the top stay the same.
        CallRow* kept = nullptr;
        for (CallRow* r : old) {
            // The return sign on the Done button tells whether a row was built as the first. With
            // calls A and B ringing, answering A moves B to the top; B's button lacks the sign, so
            // B is built anew with the strip and the primary button.
            if (r->record() == record && (r->doneButton()->shownTitle().endsWith(u'\u21A9') == first)) {
                kept = r;
                break;
            }
        }
        if (kept) {
            // Taken out of old so that it is neither matched a second time nor deleted below.
            old.removeOne(kept);
            rows << kept;
            continue;
        }
        // The callback holds a guarded pointer and its own copy of the id, because it outlives
        // this function's list and may outlive the desk.
        QPointer<CallDesk> desk = m_desk;
        const QString id = record.id;
        rows << new CallRow(record, now, first, first ? std::optional<CallPanelStrip>(m_strip) : std::nullopt,
                            [desk, id](CallOutcome outcome) {
                                if (desk)
                                    desk->answer(id, outcome);
                            },
                            this);
    }
    // Rows may go away inside their own button's click: they leave the layout now and are
    // deleted once that click has returned.
    for (CallRow* r : old) {
        r->hide();
        r->deleteLater();
    }
    for (QWidget* d : std::as_const(m_dividers)) {
        d->hide();
        d->deleteLater();
    }
    m_dividers.clear();
    // Deletes only the layout items. The widgets remain children of the view, and the kept rows
    // are added again in their new order.
    while (m_column->count() > 0)
        delete m_column->takeAt(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* divider = new CallDivider(this);
            m_dividers << divider;
            m_column->addWidget(divider);
        }
        m_column->addWidget(rows.at(i));
        // A layout leaves hidden widgets out of its size, and a new child starts hidden; showing
        // the row now makes it count in the height measured by showProblems().
        rows.at(i)->show();
    }
    m_column->addStretch(0);
    m_rows = rows;
    // The close dot is in no layout: it is centred by hand in the strip, 13 being its own height.
    // It is raised because rows created later would otherwise lie over it and take its clicks.
    m_close->move(10, int((m_strip.height - 13) / 2));
    m_close->raise();
    showProblems();
}

void CallPanelView::tick()
{
    if (!m_desk)
        return;
    for (CallRow* r : std::as_const(m_rows))
        r->setNow(m_desk->now());
}

// Sets or clears the message of each row by its call's id, then measures, since a message that
// appears or goes changes the height. m_reported holds back signals for an unchanged height; it
// starts at -1, so the first measurement is always sent.
void CallPanelView::showProblems()
{
    if (m_desk) {
        for (CallRow* r : std::as_const(m_rows))
            r->setProblem(m_desk->answerProblems().contains(r->record().id)
                              ? std::optional<QString>(m_desk->answerProblems().value(r->record().id))
                              : std::nullopt);
    }
    const int h = contentHeight();
    if (h != m_reported) {
        m_reported = h;
        emit heightChanged(h);
    }
}

void CallPanelView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor line = OV::ash().resolve(ViewEnvironment::isDarkFor(this));
    line.setAlphaF(line.alphaF() * 0.7);
    p.setPen(QPen(line, 0.5));
    p.setBrush(Qt::NoBrush);
    // The inset of 0.25 is half the pen's width, which keeps the whole stroke inside the widget.
    // The radius of 16 matches the surface set in the constructor.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 16, 16);
}

CallPanelWindow::CallPanelWindow(CallDesk* desk, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_desk(desk)
    , m_view(new CallPanelView(desk, CallPanelStrip{}, this))
{
    // Shown over the person's work without taking the keyboard from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Corvantis call"));
    // A shortcut of this kind works only while its window is active, so Return typed in another
    // application doesn't answer a call. It clicks the first row's Done button, the one that
    // carries the return sign.
    auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(returnKey, &QShortcut::activated, this, [this] {
        if (!m_view->rows().isEmpty())
            m_view->rows().first()->doneButton()->click();
    });
}

void CallPanelWindow::resizeEvent(QResizeEvent*)
{
    m_view->setGeometry(rect());
}

void CallPanelWindow::closeEvent(QCloseEvent* event)
{
    // The panel goes only when no call is left; closing it answers them all "can't now".
    event->ignore();
    if (m_desk)
        m_desk->closePanel();
}

void CallPanelWindow::mousePressEvent(QMouseEvent* event)
{
    // Keeps the pointer's distance from the window's corner. Pressed at (1000, 50) with the window
    // at (900, 30), it is (100, 20); a move to (1010, 60) then puts the window at (910, 40).
    if (event->button() == Qt::LeftButton)
        m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void CallPanelWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragFrom && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - *m_dragFrom);
}

void CallPanelWindow::mouseReleaseEvent(QMouseEvent*)
{
    m_dragFrom.reset();
}

CallPanelController::CallPanelController(CallDesk* desk, QObject* parent)
    : QObject(parent)
    , m_desk(desk)
{
}

CallPanelController::~CallPanelController()
{
    // The window is created without a parent, so the controller has to delete it. The guarded
    // pointer is null if the window is already gone, and deleting null does nothing.
    delete m_panel;
}

CallPanelWindow* CallPanelController::make()
{
    auto* window = new CallPanelWindow(m_desk);
    ViewEnvironment::install(window);
    AppStyleReader::apply(window);
    m_panel = window;
    // The view already sent its first height from its constructor, before anyone could listen, so
    // it is read here once before connecting.
    m_contentHeight = window->view()->contentHeight();
    connect(window->view(), &CallPanelView::heightChanged, this, [this](int h) {
        m_contentHeight = h;
        fit(false);
    });
    return window;
}

void CallPanelController::present(const QList<CallRecord>& ringing)
{
    if (ringing.isEmpty()) {
        if (m_panel) {
            m_panel->hide();
            // Deletion is deferred because a click inside the panel can be what emptied the list.
            // m_panel is cleared at once all the same, so a call that rings before the deletion
            // gets a new window.
            m_panel->deleteLater();
        }
        m_panel = nullptr;
        m_contentHeight.reset();
        return;
    }
    CallPanelWindow* panel = m_panel ? m_panel.data() : make();
    const bool visible = panel->isVisible();
    // Only a panel not yet visible is moved to the corner, and before it is shown, so it doesn't
    // jump. One already on screen stays where the person dragged it.
    fit(!visible);
    if (!visible)
        panel->show();
    QPointer<CallPanelController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->fit(false);
    });
    if (!visible) {
        QPointer<CallPanelWindow> shown(panel);
        QTimer::singleShot(500, panel, [shown] {
            if (shown)
                qCInfo(lcPanel, "call panel up: window %lld, app active %d, panel key %d", qlonglong(shown->winId()),
                       QGuiApplication::applicationState() == Qt::ApplicationActive, shown->isActiveWindow());
        });
    }
}

void CallPanelController::fit(bool anchorTopRight)
{
    if (!m_panel)
        return;
    // Before a height is known 160 is used, and the result is never under 60: a content height of
    // 40 gives 60.
    const int h = std::max(minimumHeight, m_contentHeight.value_or(provisionalHeight));
    QPoint topLeft = m_panel->pos();
    if (anchorTopRight) {
        const QRect area = screenArea ? screenArea() : screenUnderPointer();
        // On an area of 1440 by 900 at the origin, the panel lands at x = 1440 - 360 - 16 = 1064
        // and y = 16.
        topLeft = QPoint(area.x() + area.width() - CallPanelView::width - margin, area.y() + margin);
    }
    m_panel->setGeometry(topLeft.x(), topLeft.y(), CallPanelView::width, h);
}

} // namespace corvantis
