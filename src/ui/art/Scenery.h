#pragma once

#include "ui/design/AppStyle.h"
#include "ui/design/Color.h"
#include "ui/kit/Animator.h"

#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <future>
#include <optional>

namespace corvantis {

// The four landscape photos, decoded once per process on first request and kept; a photo that
// fails to load is remembered as missing. Safe from any thread.
namespace SceneryImage {
// The resource a scenery's photo is read from.
QString resourcePath(Scenery scenery);
std::optional<QImage> image(Scenery scenery);
// Decodes a scenery's photo on another thread, so the window that shows it later finds it
// ready (the cache's lock makes a concurrent request wait for this decode, not start another).
void preload(Scenery scenery);
// Decodes the first image of a file or resource; nothing when it can't be read.
std::optional<QImage> decode(const QString& path);
// Tests point the loader at another folder (files named "scenery-<name>.jpg") and forget what
// was cached; an empty folder restores the app's resources.
void overrideFolderForTesting(const QString& folder);
} // namespace SceneryImage

// Fitting a photo into a rectangle: aspect fill, the anchor (unit point) staying put; a photo
// or area without size is stretched over the area.
namespace SceneryPhoto {
QRectF placement(const QSizeF& photo, const QRectF& area, QPointF anchor);
void paint(QPainter& painter, const QImage& photo, const QRectF& area, QPointF anchor);
} // namespace SceneryPhoto

namespace SceneryColors {
const Color& paperGround();
const Color& softGround();
const Color& tileWell();
QColor dayShade();
QColor nightShade();
QColor nightOverlay();
} // namespace SceneryColors

// The landscape behind the whole main window, for the style and the scenery of `now`: horizon
// puts a band of the photo behind the date and paper below it, window lets the photo fill the
// window behind glass, soft shows warm paper only. A change of scenery cross-fades over 1.2 s,
// a change of style with the glide spring.
class SceneryBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit SceneryBackdrop(const QDateTime& now, QWidget* parent = nullptr);
    void setNow(const QDateTime& now);
    // What is drawn now: style and scenery ("window.night").
    QString pictureKey() const;
    bool crossFading() const { return m_fade.isRunning(); }
    // Whether the picture drawn last came ready from another thread (see event()).
    bool drewAhead() const { return m_drewAhead; }

    // Draws one style's backdrop for a scenery into `rect` (the picture cross-fade is left out).
    static void paintPicture(QPainter& painter, const QRectF& rect, AppStyle style, Scenery scenery,
                             bool dark);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refreshKey(bool animate);
    void drawAhead();
    QPixmap cached(AppStyle style, Scenery scenery, bool dark);

    QDateTime m_now;
    QString m_key;
    QString m_previousKey;
    Animator m_fade{1};
    struct Cache {
        QString key;
        QSize size;
        qreal dpr = 0;
        bool dark = false;
        QPixmap pixmap;
    };
    Cache m_cache[2];
    // The picture for the size and key the backdrop was shown with, drawn on another thread.
    struct Ahead {
        QString key;
        QSize size;
        qreal dpr = 0;
        bool dark = false;
        std::shared_future<QImage> picture;
    };
    std::optional<Ahead> m_ahead;
    bool m_drewAhead = false;
};

// The small window onto the landscape with the label "Outside" and the 24-hour clock, shown in
// the soft style's rail.
class SceneryTile : public QWidget {
    Q_OBJECT
public:
    explicit SceneryTile(const QDateTime& now, QWidget* parent = nullptr);
    void setNow(const QDateTime& now);
    QString clockText() const;
    QSize sizeHint() const override;
    // The scenery shown, and how far it has faded in over the one before (1: alone).
    Scenery shownScenery() const { return m_shown; }
    double fadeIn() const { return m_fade.value(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(Scenery scenery);

    QDateTime m_now;
    QWidget* m_plate = nullptr;
    Scenery m_shown = Scenery::noon;
    std::optional<Scenery> m_before;
    Animator m_fade{1};
};

} // namespace corvantis
