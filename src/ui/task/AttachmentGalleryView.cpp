/*
 * Lays out a task's attachments as a grid of square tiles with captions, each of which can be
 * opened, revealed in the file manager or removed. The gallery turns a list into tiles and derives
 * columns and height from its width; a tile joins a clickable face, a remove badge and a context
 * menu. Faces ask the shared thumbnail cache for a picture while painting and repaint when the
 * cache reports one ready. Removal goes only through the callback given at construction, and the
 * gallery changes when setAttachments is called with a new list.
 */
#include "ui/task/AttachmentGalleryView.h"
#include "ui/controls/OpenForPerson.h"
#include "ui/kit/PlainText.h"

#include "ui/task/DayDots.h"
#include "platform/desktop/AttachmentPreview.h"
#include "store/AttachmentService.h"
#include "ui/design/DotMatrixText.h"
#include "ui/design/OV.h"
#include "ui/design/StencilText.h"
#include "ui/design/SurfacePainter.h"
#include "ui/design/Typeface.h"
#include "ui/kit/ViewEnvironment.h"
#include "ui/task/TaskServices.h"
#include "ui/task/ThumbnailCache.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace corvantis {

namespace {

constexpr double kTileGap = 8;
constexpr double kTileCaptionGap = 4;

QFont captionFont()
{
    return Typeface::monospaced(9.5, QFont::Medium);
}

// Only the last dot counts, and one at the very start doesn't: "a.tar.gz" gives "gz", while
// ".profile" and "notes" give an empty string.
QString extensionOf(const Attachment& attachment)
{
    const QString name = attachment.relativePath.section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// The square face of a tile: picture, icon and extension, or "missing".
class ThumbFace : public PressableButton {
public:
    ThumbFace(const Attachment& attachment, double side, QWidget* parent)
        : PressableButton(parent), m_attachment(attachment), m_side(side)
    {
        setFixedSize(int(side), int(side));
        const QString name = AttachmentGalleryView::displayName(attachment);
        setToolTip(PlainText::toolTip(QStringLiteral("Open ") + name));
        setAccessibleName(QStringLiteral("Open ") + name);
        // The handler doesn't check which picture became ready, so each face repaints and asks the
        // cache again for its own.
        connect(&ThumbnailCache::shared(), &ThumbnailCache::ready, this, [this] { update(); });
    }
    void setHovering(bool hovering)
    {
        m_hovering = hovering;
        update();
    }

protected:
    void paintFace(QPainter& p, bool dark) override
    {
        const QRectF r(rect());
        const QPainterPath shape = SurfacePainter::outline(r, 6);
        p.fillPath(shape, OV::well().resolve(dark));
        const QString home = TaskServices::of(this).home;
        // Asked anew at each paint, so a picture that has become ready since the last one replaces
        // the icon without any state kept here.
        const ThumbnailCache::Entry thumb = ThumbnailCache::shared().request(m_attachment, home);
        if (thumb.state == ThumbnailCache::State::picture) {
            p.save();
            p.setClipPath(shape);
            const QSizeF img = thumb.image.size();
            // The larger ratio makes the picture cover the square, and the clip cuts off the rest.
            // On a face of 60, a 200 by 100 picture gets max(0.3, 0.6) = 0.6, is drawn 120 by 60
            // and loses 30 at either side.
            const double k = std::max(r.width() / img.width(), r.height() / img.height());
            const QSizeF drawn(img.width() * k, img.height() * k);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(r.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), thumb.image);
            p.restore();
        } else if (AttachmentService::exists(m_attachment, home)) {
            // Reached for any file that exists without a picture in the cache, including one whose
            // picture may still come.
            const double iconSide = m_side / 2;
            const QString ext = extensionOf(m_attachment);
            const double captionH = 12;
            // Centres icon, gap and caption as one block: for a side of 64 the icon is 32 and the
            // top is (64 - 32 - 4 - 12) / 2 = 8.
            const double top = (m_side - iconSide - 4 - captionH) / 2;
            if (m_icon.isNull())
                m_icon = platform::AttachmentPreview::fileIcon(m_attachment, home);
            m_icon.paint(&p, QRect(int((m_side - iconSide) / 2), int(top), int(iconSide), int(iconSide)));
            // The extension as it is, lower-cased: "pdf", not a word to be sentence-cased.
            p.setFont(StencilText::font(7, QFont::Medium));
            p.setPen(OV::whisper().resolve(dark));
            p.drawText(QRectF(0, top + iconSide + 4, m_side, captionH), Qt::AlignHCenter | Qt::AlignTop, ext);
        } else {
            // The file isn't there: a question mark takes the icon's place, centred with its
            // caption in the same way.
            const QSizeF q = DotMatrix::size(QStringLiteral("?"), DayDots::medium());
            const double captionH = 12;
            const double top = (m_side - q.height() - 4 - captionH) / 2;
            DotMatrix::paint(p, QPointF((m_side - q.width()) / 2, top), QStringLiteral("?"), DayDots::medium(),
                             DotInk::solid(OV::ash()), std::nullopt, false, dark, 1);
            StencilText::draw(p, QRectF(0, top + q.height() + 4, m_side, captionH), QStringLiteral("missing"), 7,
                              QFont::Medium, OV::whisper().resolve(dark), Qt::AlignHCenter | Qt::AlignTop);
        }
        QColor border = m_hovering ? OV::smoke().resolve(dark) : OV::ash().resolve(dark);
        if (m_hovering)
            border.setAlphaF(0.5f);
        p.setPen(QPen(border, 1));
        p.setBrush(Qt::NoBrush);
        // Moving the outline in by half the pen's width keeps the whole stroke inside the widget,
        // and the radius shrinks from 6 to 5.5 to stay parallel to the fill.
        p.drawPath(SurfacePainter::outline(r.adjusted(0.5, 0.5, -0.5, -0.5), 5.5));
        // Drawn after the border and over it, so the keyboard's place shows whether or not the
        // mouse is there.
        if (hasFocus()) {
            p.setPen(QPen(OV::bone().resolve(dark), 1.5));
            p.drawPath(SurfacePainter::outline(r.adjusted(1, 1, -1, -1), 5));
        }
    }

private:
    Attachment m_attachment;
    double m_side;
    bool m_hovering = false;
    QIcon m_icon; // looked up once: the theme lookup is too slow for every repaint
};

// "×" on a dark disc over the tile's corner.
class RemoveBadge : public PressableButton {
public:
    explicit RemoveBadge(QWidget* parent) : PressableButton(parent)
    {
        const QSizeF s = DotMatrix::size(QStringLiteral("\u00D7"), DayDots::small());
        // Takes the larger side of the glyph so that the disc is round, plus 3 of margin on each
        // side.
        const int side = int(std::ceil(std::max(s.width(), s.height()))) + 6;
        setFixedSize(side, side);
        setToolTip(QStringLiteral("Remove attachment"));
        setAccessibleName(QStringLiteral("Remove attachment"));
    }

protected:
    void paintFace(QPainter& p, bool dark) override
    {
        QColor disc = OV::void_().resolve(dark);
        disc.setAlphaF(0.7f);
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(QRectF(rect()));
        const QSizeF s = DotMatrix::size(QStringLiteral("\u00D7"), DayDots::small());
        DotMatrix::paint(p, QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), QStringLiteral("\u00D7"),
                         DayDots::small(), DotInk::solid(OV::bone()), std::nullopt, false, dark, 1);
    }
};

} // namespace

// Drops a prefix of exactly eight characters and a hyphen: "1a2b3c4d-report.pdf" shows as
// "report.pdf". Only the position of the first hyphen is tested, so "my-report.pdf", with its
// hyphen at 2, stays whole.
QString AttachmentGalleryView::displayName(const Attachment& attachment)
{
    const QString name = attachment.relativePath.section(u'/', -1);
    const qsizetype hyphen = name.indexOf(u'-');
    if (hyphen == 8)
        return name.mid(9);
    return name;
}

AttachmentGalleryView::AttachmentGalleryView(const QList<Attachment>& attachments, double thumbSide, RemoveAction onRemove,
                                     QWidget* parent)
    : QWidget(parent), m_side(thumbSide), m_onRemove(std::move(onRemove))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttachments(attachments);
}

void AttachmentGalleryView::setAttachments(const QList<Attachment>& attachments)
{
    // An unchanged list keeps its tiles, and with them keyboard focus, hover and looked-up icons.
    if (attachments == m_attachments && m_tiles.size() == attachments.size())
        return;
    m_attachments = attachments;
    // The old tiles are deleted at once, even when the call comes from one of them, which is why
    // the remove handlers copy what they need before calling back.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    for (const Attachment& a : m_attachments) {
        auto* tile = new AttachmentThumbView(a, m_side, m_onRemove, this);
        // A child added to a parent already on screen stays hidden until it is shown.
        tile->show();
        m_tiles << tile;
    }
    updateGeometry();
    // The gallery may keep its size, and then no resize event would come to position the new
    // tiles.
    place();
}

int AttachmentGalleryView::columns(int width) const
{
    // n tiles need n * side + (n - 1) * gap, which solves to n <= (width + gap) / (side + gap).
    // With a side of 64 and a width of 300 that is 308 / 72, so 4 columns. A width too small for
    // one tile still gives 1, which keeps the divisions by the column count valid.
    return std::max(1, int(std::floor((width + kTileGap) / (m_side + kTileGap))));
}

int AttachmentGalleryView::heightForWidth(int width) const
{
    if (m_tiles.isEmpty())
        return 0;
    const int cols = columns(width);
    // Rounds up: 5 tiles in 4 columns give (5 + 3) / 4 = 2 rows.
    const int rows = int((m_tiles.size() + cols - 1) / cols);
    const int tile = int(m_side) + int(kTileCaptionGap) + AttachmentThumbView::captionHeight();
    return rows * tile + (rows - 1) * int(kTileGap);
}

QSize AttachmentGalleryView::sizeHint() const
{
    // Asks for at most four tiles side by side, with the height that all tiles need at that width.
    // An empty gallery would come to minus one gap, so the width is held at 0.
    const int n = int(std::min<qsizetype>(m_tiles.size(), 4));
    const int w = std::max(0, n * int(m_side) + (n - 1) * int(kTileGap));
    return {w, heightForWidth(w)};
}

QSize AttachmentGalleryView::minimumSizeHint() const
{
    // The narrowest form is a single column, tall enough for every tile.
    return {int(m_side), heightForWidth(int(m_side))};
}

void AttachmentGalleryView::resizeEvent(QResizeEvent*)
{
    place();
}

void AttachmentGalleryView::place()
{
    const int cols = columns(width());
    // Columns share the width, each between the tile's side and 1.6 times it; tiles sit in the
    // middle of their column.
    const double column = std::clamp((width() - kTileGap * (cols - 1)) / cols, m_side, 1.6 * m_side);
    // Must be the same sum as in heightForWidth, or the last row would not fit the height the
    // layout was told.
    const int tileH = int(m_side) + int(kTileCaptionGap) + AttachmentThumbView::captionHeight();
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int c = i % cols;
        const int r = i / cols;
        // With a width of 300, a side of 64 and 4 columns, a column is (300 - 24) / 4 = 69 wide.
        // The second tile then starts at 77 + 2.5 = 79.5, rounded to 80.
        const double x = c * (column + kTileGap) + (column - m_side) / 2;
        m_tiles[i]->setGeometry(int(std::round(x)), r * (tileH + int(kTileGap)), int(m_side), tileH);
    }
}

AttachmentThumbView::AttachmentThumbView(const Attachment& attachment, double side, AttachmentGalleryView::RemoveAction onRemove,
                                 QWidget* parent)
    : QWidget(parent), m_attachment(attachment), m_side(side), m_onRemove(std::move(onRemove))
{
    m_open = new ThumbFace(attachment, side, this);
    m_open->installEventFilter(this);
    connect(m_open, &QAbstractButton::clicked, this, &AttachmentThumbView::open);
    // Without a remove callback there is no badge and no Remove entry, and m_badge stays null, so
    // later uses check it first.
    if (m_onRemove) {
        m_badge = new RemoveBadge(this);
        m_badge->hide();
        m_badge->installEventFilter(this);
        connect(m_badge, &QAbstractButton::clicked, this, [this] {
            // The callback may replace the gallery's tiles, this one included.
            const auto remove = m_onRemove;
            const Attachment a = m_attachment;
            remove(a);
        });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int AttachmentThumbView::captionHeight()
{
    // Rounded up so the caption isn't clipped. The gallery uses this same value for its rows.
    return int(std::ceil(QFontMetricsF(captionFont()).height()));
}

QSize AttachmentThumbView::sizeHint() const
{
    return {int(m_side), int(m_side) + int(kTileCaptionGap) + captionHeight()};
}

void AttachmentThumbView::resizeEvent(QResizeEvent*)
{
    m_open->setGeometry(0, 0, int(m_side), int(m_side));
    if (m_badge)
        m_badge->move(int(m_side) - m_badge->width() - 3, 3);
}

void AttachmentThumbView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(captionFont());
    p.setPen(OV::smoke().resolve(ViewEnvironment::isDarkFor(this)));
    const QFontMetricsF metrics(captionFont());
    // Cutting in the middle keeps both the start of the name and its extension readable.
    const QString shown = metrics.elidedText(AttachmentGalleryView::displayName(m_attachment), Qt::ElideMiddle, m_side);
    p.drawText(QRectF(0, m_side + kTileCaptionGap, m_side, captionHeight()), Qt::AlignHCenter | Qt::AlignTop, shown);
}

void AttachmentThumbView::setHovering(bool hovering)
{
    m_hovering = hovering;
    // The cast holds because the constructor makes m_open a ThumbFace; the header's type for it
    // doesn't offer setHovering.
    static_cast<ThumbFace*>(m_open)->setHovering(hovering);
    if (m_badge) {
        // Keyboard focus on the face or on the badge itself keeps the badge up after the mouse has
        // left, so it can be reached and pressed without a mouse.
        m_badge->setVisible(hovering || m_open->hasFocus() || m_badge->hasFocus());
        m_badge->raise();
    }
}

void AttachmentThumbView::enterEvent(QEnterEvent*)
{
    setHovering(true);
}

void AttachmentThumbView::leaveEvent(QEvent*)
{
    setHovering(false);
}

// A focus change reuses setHovering with the real mouse state, because that method also works out
// the badge's visibility from focus. Nothing is swallowed: both buttons still handle their own
// focus events.
bool AttachmentThumbView::eventFilter(QObject* watched, QEvent* event)
{
    // The badge shows while the keyboard is on the tile, and goes when the keyboard leaves it.
    if ((watched == m_open || (m_badge && watched == m_badge))
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        setHovering(underMouse());
    return QWidget::eventFilter(watched, event);
}

void AttachmentThumbView::open()
{
    // The service refuses a path outside the attachments folder and a missing file.
    const QString home = TaskServices::of(this).home;
    // This path is only for the message on failure. When the attachment doesn't resolve, the
    // stored relative path is shown instead.
    const QString path = AttachmentService::resolve(m_attachment, home).value_or(m_attachment.relativePath);
    // The tile may be deleted before the failure callback runs; the guarded pointer then reads as
    // null and no message is shown.
    const QPointer<AttachmentThumbView> self(this);
    AttachmentService::open(m_attachment, home, [self, path] {
        if (self)
            OpenForPerson::tellNotOpened(self, OpenForPerson::fileNotOpened(path));
    });
}

QMenu* AttachmentThumbView::buildMenu(QWidget* parent)
{
    // The parent owns the menu. The actions use the tile as their receiver, so they are
    // disconnected if the tile is destroyed first.
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Open"), this, &AttachmentThumbView::open);
    menu->addAction(QStringLiteral("Show in File Manager"), this,
                    [this] {
                        const QString home = TaskServices::of(this).home;
                        const QString folder =
                            QFileInfo(AttachmentService::resolve(m_attachment, home).value_or(QString())).absolutePath();
                        const QPointer<AttachmentThumbView> self(this);
                        AttachmentService::reveal(m_attachment, home, [self, folder] {
                            if (self)
                                OpenForPerson::tellNotOpened(self, OpenForPerson::folderNotOpened(folder));
                        });
                    });
    if (m_onRemove) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Remove"), this, [this] {
            // Copied first for the same reason as in the badge's click handler: the callback may
            // delete this tile.
            const auto remove = m_onRemove;
            const Attachment a = m_attachment;
            remove(a);
        });
    }
    return menu;
}

void AttachmentThumbView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildMenu(this);
    // popup returns at once while the menu is still open, so the menu can't live on the stack; it
    // deletes itself on closing instead of piling up under the tile with each right click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace corvantis
