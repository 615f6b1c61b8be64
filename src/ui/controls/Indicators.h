#pragma once

#include "ui/design/DotFont.h"
#include "ui/kit/Animator.h"

#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace corvantis {

// A segmented progress bar of lamp segments lighting left to right, a travelling sheen while
// live, solid red past 100 %. As wide as it is given.
class GlyphStrip : public QWidget {
    Q_OBJECT
public:
    GlyphStrip(double progress, int segments, double height, double kerf, bool alive,
               QWidget* parent = nullptr);

    // Sweeps to a new share lit; at once under reduced motion and while not on screen.
    void setProgress(double progress);
    void setAlive(bool alive);
    double shownFill() const { return m_fill.value(); }

    // Where one segment is drawn, in shares of the strip's width, and how opaque.
    struct SegmentFrame {
        double x = 0;
        double width = 0;
        double alpha = 1;
        friend bool operator==(const SegmentFrame&, const SegmentFrame&) = default;
    };
    // n segments spread evenly over the width, a kerf's share of each pitch between them.
    static std::vector<SegmentFrame> evenFrames(int segments, double kerf);
    // A new number of segments. On a curve the segments slide to their new places; one that
    // comes fades in where it will stand, one that goes fades out where it stood. At once under
    // reduced motion and while not on screen.
    void setSegments(int segments);
    void setSegments(int segments, const MotionCurve& curve);
    int segments() const { return m_segments; }
    std::vector<SegmentFrame> shownFrames() const;
    bool isResegmenting() const { return m_layout.isRunning(); }

    // The sheen's place in its 2.6 s cycle at a wall-clock time (seconds since 2001-01-01).
    static double phaseAt(double seconds);
    // Opacity of segment i's lit layer and of its glint (0 when none).
    struct SegmentLight {
        double lit = 0;
        double glint = 0;
    };
    static SegmentLight light(int index, int segments, double fill, std::optional<double> phase,
                              bool dark);
    static void paint(QPainter& painter, const QRectF& area, double fill, int segments, double kerf,
                      bool over, std::optional<double> phase, bool dark);
    // The same with the segments drawn where `frames` puts them; `segments` still counts the
    // lit share.
    static void paint(QPainter& painter, const QRectF& area, double fill, int segments,
                      const std::vector<SegmentFrame>& frames, bool over,
                      std::optional<double> phase, bool dark);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_progress;
    int m_segments;
    double m_height;
    double m_kerf;
    bool m_alive;
    Animator m_fill;
    QTimer m_frames;
    // A change of the number of segments: from where they stood to where they go, 0 to 1.
    std::vector<SegmentFrame> m_layoutFrom;
    std::vector<SegmentFrame> m_layoutTo;
    Animator m_layout;
};

// One round lamp: lit in its ink (with a halo in dark), else ash. Lighting up and going dark
// fade on the crisp spring.
class GlyphPip : public QWidget {
    Q_OBJECT
public:
    GlyphPip(bool lit, const DotInk& ink, double size, QWidget* parent = nullptr);
    ~GlyphPip() override;
    // Lights or darkens on the crisp spring.
    void setLit(bool lit);
    // Lights or darkens on a motion curve, the lit look fading over the dark one. At once under
    // reduced motion and while not on screen.
    void animateLit(bool lit, const MotionCurve& curve);
    bool isLit() const { return m_lit; }
    // How lit the pip is drawn now: 0 dark, 1 lit.
    double shownLight() const;
    static void paint(QPainter& painter, QPointF centre, bool lit, const DotInk& ink, double size,
                      bool dark);
    QSize sizeHint() const override;
    const DotInk& ink() const { return m_ink; }
    double diameter() const { return m_size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_lit;
    DotInk m_ink;
    double m_size;
    std::unique_ptr<Animator> m_light; // made on the first animated change
};

// A lit pip that breathes (opacity 0.35 to 1 every 1.2 s) while something is happening.
class SyncPip : public GlyphPip {
    Q_OBJECT
public:
    SyncPip(bool active, const DotInk& ink, double size, QWidget* parent = nullptr);
    void setActive(bool active);
    static double breathAt(double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active;
    QTimer m_frames;
};

// Seconds since 2001-01-01 00:00:00 UTC on the app clock, which decorative motion follows so
// that two views run in step.
double referenceSeconds();

} // namespace corvantis
