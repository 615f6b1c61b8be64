#pragma once

#include "ui/design/Color.h"
#include "ui/kit/Animator.h"

#include <QPainterPath>
#include <QWidget>
#include <memory>
#include <optional>

namespace corvantis {

// The maker of an AI coding agent, for the small mark beside agent activity.
enum class AgentVendor { claude, openai, cursor };

namespace AgentVendors {
// From an agent's name as the agent hookup lists it ("Claude Code", "Codex", ...), whole name.
std::optional<AgentVendor> fromAgent(const QString& name);
// From a task line's by: value ("claude", "codex", "cursor"), whole value.
std::optional<AgentVendor> fromBy(const QString& by);
// The vendor's mark in a 24 by 24 box, parsed once.
const QPainterPath& path(AgentVendor vendor);
const Color& fill(AgentVendor vendor);
} // namespace AgentVendors

// Decoration: hidden from accessibility; the caller's text says what it means.
class AgentMark : public QWidget {
    Q_OBJECT
public:
    AgentMark(AgentVendor vendor, double size, bool dimmed, QWidget* parent = nullptr);
    ~AgentMark() override;
    QSize sizeHint() const override;
    static void paint(QPainter& painter, const QRectF& box, AgentVendor vendor, bool dimmed,
                      bool dark);
    // Dims or brightens on a motion curve. At once under reduced motion and while not on screen.
    void animateDimmed(bool dimmed, const MotionCurve& curve);
    bool isDimmed() const { return m_dimmed; }
    // The opacity the mark is drawn at now: 0.35 dimmed, 1 bright.
    double shownOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AgentVendor m_vendor;
    double m_size;
    bool m_dimmed;
    std::unique_ptr<Animator> m_brightness; // 0 dimmed, 1 bright; made on the first animated change
};

// The Apple sign-in mark, centred in its square.
class AppleMark : public QWidget {
    Q_OBJECT
public:
    AppleMark(double size, const Color& ink, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    // The logo in its 384 by 512 box.
    static const QPainterPath& path();
    // The transform that centres the logo in a box.
    static QTransform placement(const QSizeF& box);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
    Color m_ink;
};

// The Google sign-in mark: the app's "GoogleMark" image when it ships one, else a "G".
class GoogleMark : public QWidget {
    Q_OBJECT
public:
    explicit GoogleMark(double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_size;
};

} // namespace corvantis
