#pragma once

#include "ui/design/DotFont.h"
#include "ui/kit/Animator.h"

#include <QTimer>
#include <QWidget>
#include <optional>

class QPainter;

namespace corvantis {

// A segmented progress bar of lamp segments lighting left to right, a travelling sheen while
// live, solid red past 100 %. As wide as it is given.
class GlyphStrip : public QWidget {
    Q_OBJECT
public:
    GlyphStrip(double progress, int segments, double height, double kerf, bool alive,
               QWidget* parent = nullptr);

    void setProgress(double progress);
    void setAlive(bool alive);
    double shownFill() const { return m_fill.value(); }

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
};

// One round lamp: lit in its ink (with a halo in dark), else ash. Lighting up and going dark
// fade on the crisp spring.
class GlyphPip : public QWidget {
    Q_OBJECT
public:
    GlyphPip(bool lit, const DotInk& ink, double size, QWidget* parent = nullptr);
    void setLit(bool lit);
    bool isLit() const { return m_lit; }
    // How far lit the pip is drawn now: 0 dark, 1 lit.
    double glow() const { return m_glow.value(); }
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
    Animator m_glow;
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
