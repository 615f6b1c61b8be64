#pragma once

#include "ui/design/AppStyle.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

namespace corvantis {

// The frames of the launch animation, one set per appearance; element 0 of each is the empty
// frame, element k the numbered frame k − 1.
class LaunchFrames {
public:
    static std::optional<LaunchFrames> load();
    // Starts reading the frames on another thread, so the first splash of the process finds
    // them ready; that splash takes them over, later ones read their own. The reading waits for
    // readPreloadedNow() (the splash's first frame is on screen) or a moment at most: before
    // that it would take a core from the first frame, and the frames are not due until later.
    static void preload();
    static void readPreloadedNow();
    // Lets go of preloaded frames nobody took over.
    static void dropPreloaded();
    // Whether a preload was started and is still reading.
    static bool preloading();
    // Tests read frames from a folder ("launch-light-empty.png", "launch-light-0.png", ...);
    // an empty folder restores the app's resources.
    static void overrideFolderForTesting(const QString& folder);

    // The number of the last numbered frame.
    int last() const { return int(m_light.size()) - 2; }
    // Frame -1 is the empty frame; numbers past the last show the last.
    const QImage& image(int frame, bool dark) const;

    static LaunchFrames fromSets(std::vector<QImage> light, std::vector<QImage> dark);

private:
    std::vector<QImage> m_light;
    std::vector<QImage> m_dark;
};

// The animation's clock: every value is a closed-form function of the seconds since the start,
// so any moment can be drawn directly and a late frame never drifts.
namespace LaunchTimeline {
inline constexpr double leadIn = 0.34;
inline constexpr double frameStep = 0.075;
inline constexpr double markSide = 176;

double easeInOutCubic(double p);
// The moment the last frame shows.
double lastAt(int last);
// When the splash ends by itself.
double endAt(int last);
// -1 for the empty frame, else the numbered frame.
int frame(double t, int last);
// The flight's progress (eased), 0 before it starts and 1 after.
double leave(double t, int last);

// Everything drawn at one moment, in the splash's own coordinates.
struct Scene {
    int frame = -1;
    double veilOpacity = 1;
    QPointF centre;
    double scale = 1;
    double opacity = 1;
    bool sheenShown = false;
    double sheenShift = 0; // sideways shift of the sheen band, before the mark's scale
};
Scene scene(double t, int last, const QSizeF& area, const std::optional<QRectF>& target);
} // namespace LaunchTimeline

// Plays once per process over the main window unless the launch asks for it every time.
namespace LaunchGate {
bool played();
void setPlayed(bool played);
} // namespace LaunchGate

// The launch animation laid over the main window: a frosted veil, the mark drawn frame by frame,
// a sheen across it, then a flight to the rail's brand mark while the veil clears. It signals
// `finished` exactly once: when it has run its course, on a click, or at once when its frames
// can't be loaded. The host removes it then. "-cv-launch-at" with a number freezes it at that
// moment until a click.
class LaunchSplash : public QWidget {
    Q_OBJECT
public:
    explicit LaunchSplash(std::optional<QRectF> target, QWidget* parent = nullptr);
    ~LaunchSplash() override;

    // Starts drawing, on another thread, the frosted backdrop a splash `size` large shows in
    // this style and appearance: a window about to show its splash is still being put together
    // meanwhile. A splash whose look turns out different draws its own.
    static void prepareBackdrop(QSize size, AppStyle style, bool dark);

    void setTarget(std::optional<QRectF> target);
    bool isFinished() const { return m_finished; }
    // Whether the veil hides the whole window now, so nothing beneath it is drawn.
    bool coversWindow() const { return testAttribute(Qt::WA_OpaquePaintEvent); }
    // The seconds drawn now (frozen, or since the start).
    double elapsed() const;
    std::optional<double> frozenAt() const;
    const std::optional<LaunchFrames>& frames() const { return m_frames; }

signals:
    void finished();
    // The veil began or stopped hiding the whole window (coversWindow()).
    void coverChanged(bool covers);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void finish();
    void captureBackdrop();
    void refreshCover();
    void takeFrames(std::optional<LaunchFrames> frames);
    void paintVeil(QPainter& painter, double opacity, bool dark) const;
    void poll();
    const QImage& shadowFor(int frame, bool dark);

    std::optional<QRectF> m_target;
    std::optional<LaunchFrames> m_frames;
    double m_start = 0;
    bool m_started = false;
    bool m_waitingForFrames = false;
    bool m_veilShown = false;
    bool m_backdropOpaque = false;
    bool m_finished = false;
    QImage m_backdrop;
    std::vector<QImage> m_shadows[2];
    QTimer m_refresh;
    QTimer m_end;
};

} // namespace corvantis
