#include "ui/controls/OpenForPerson.h"

#include "platform/DesktopOpen.h"
#include "ui/design/InkLabel.h"
#include "ui/design/OV.h"
#include "ui/design/StyleEnvironment.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "util/SupportPaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace corvantis::OpenForPerson {
namespace {

constexpr int kShownMs = 10000;
constexpr int kGap = 6;
constexpr int kEdge = 8;
constexpr int kWidest = 360;

// The home folder written as "~", as the person thinks of their files.
QString shortPath(const QString& path)
{
    return SupportPaths::fromHome(QDir::cleanPath(path));
}

// The note: a small card over the window, under the control that was pressed (above it where
// the window ends first). It goes at the next press anywhere or after a while, and with the
// control.
class Note : public QWidget {
public:
    Note(QWidget* from, const QString& text) : QWidget(from->window()), m_from(from)
    {
        setObjectName(QStringLiteral("openNote"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        m_text = new InkLabel(text, OV::bone(), this);
        m_text->setFont(Typeface::system(11));
        m_text->setWordWrap(true);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(m_text);
        setAccessibleName(text);
        qApp->installEventFilter(this);
        connect(from, &QObject::destroyed, this, &QWidget::close);
        QTimer::singleShot(kShownMs, this, &QWidget::close);
        place();
        show();
        raise();
    }

    const QWidget* from() const { return m_from; }
    QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Its own card, drawn here: the window paints surfaces under all of its children, and
        // the note stands over them.
        SurfacePainter::paint(p, QRectF(rect()),
                              SurfaceSpec::of(SurfaceRole::card, appStyleOf(this), ViewEnvironment::isDarkFor(this)));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A press on the note itself lets its words be selected and copied.
            if (auto* w = qobject_cast<QWidget*>(watched); w && (w == this || isAncestorOf(w)))
                break;
            close();
            break;
        case QEvent::Resize:
            if (watched == parentWidget())
                place();
            break;
        case QEvent::Hide:
            if (watched == m_from)
                close();
            break;
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    void place()
    {
        QWidget* window = parentWidget();
        if (!window || !m_from)
            return;
        const int width = std::clamp(window->width() - 2 * kEdge, 0, kWidest);
        const int height = std::max(heightForWidth(width), layout()->minimumSize().height());
        const QRect anchor(m_from->mapTo(window, QPoint(0, 0)), m_from->size());
        int y = anchor.bottom() + 1 + kGap;
        if (y + height > window->height() - kEdge)
            y = anchor.top() - kGap - height;
        const int x = std::clamp(anchor.left(), kEdge, std::max(kEdge, window->width() - kEdge - width));
        setGeometry(x, std::clamp(y, kEdge, std::max(kEdge, window->height() - kEdge - height)), width, height);
    }

    QPointer<QWidget> m_from;
    InkLabel* m_text;
};

Note* noteAt(const QWidget* from)
{
    if (!from || !from->window())
        return nullptr;
    for (QWidget* child : from->window()->findChildren<QWidget*>(QStringLiteral("openNote"), Qt::FindDirectChildrenOnly)) {
        auto* note = static_cast<Note*>(child);
        if (note->from() == from && note->isVisible())
            return note;
    }
    return nullptr;
}

void ask(QWidget* from, const QUrl& url, const QString& note)
{
    const QPointer<QWidget> anchor(from);
    platform::DesktopOpen::open(url, from, [anchor, note] {
        if (anchor)
            tellNotOpened(anchor, note);
    });
}

} // namespace

QString fileNotOpened(const QString& path)
{
    return QStringLiteral("Nothing on this desktop opens %1 \u2014 it is at %2")
        .arg(QFileInfo(path).fileName(), shortPath(path));
}

QString folderNotOpened(const QString& path)
{
    return QStringLiteral("Nothing on this desktop opens folders \u2014 this one is %1").arg(shortPath(path));
}

QString linkNotOpened(const QUrl& url)
{
    return QStringLiteral("Nothing on this desktop opens web pages \u2014 the address is %1")
        .arg(url.toDisplayString());
}

void file(QWidget* from, const QString& path)
{
    ask(from, QUrl::fromLocalFile(path), fileNotOpened(path));
}

void folder(QWidget* from, const QString& path)
{
    ask(from, QUrl::fromLocalFile(path), folderNotOpened(path));
}

void link(QWidget* from, const QUrl& url)
{
    ask(from, url, linkNotOpened(url));
}

void tellNotOpened(QWidget* from, const QString& text)
{
    if (!from || !from->window())
        return;
    // One note per control: a second failure replaces the first rather than stacking on it.
    if (Note* standing = noteAt(from))
        standing->close();
    new Note(from, text);
}

QString shownNote(const QWidget* from)
{
    const Note* note = noteAt(from);
    return note ? note->text() : QString();
}

QWidget* noteWidget(const QWidget* from)
{
    return noteAt(from);
}

} // namespace corvantis::OpenForPerson
