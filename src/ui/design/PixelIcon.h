#pragma once

#include "ui/design/Color.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include "ui/kit/Animator.h"

class QPainter;

namespace corvantis {

// A square bitmap icon of 2-point pixels: "." transparent, "*" accent, anything else plain.
struct PixelIcon {
    QString name;
    QStringList rows;
    friend bool operator==(const PixelIcon&, const PixelIcon&) = default;

    static const PixelIcon& today();
    static const PixelIcon& ideas();
    static const PixelIcon& log();
    static const PixelIcon& coworker();
    static const PixelIcon& settings();
    static const PixelIcon& scheduler();
    static const PixelIcon& application();
    static const PixelIcon& files();
    static const PixelIcon& agents();
    static const PixelIcon& account();
    static const PixelIcon& step();
    static const PixelIcon& stepDone();
    static const PixelIcon& edit();
    static const PixelIcon& copy();
    static const PixelIcon& check();
    static const PixelIcon& play();
    static const PixelIcon& pause();
    static const PixelIcon& repeatMark();
    static const PixelIcon& notesMark();
    static QList<PixelIcon> all();

    // Side of the icon's square in points: two per row.
    double side() const { return 2.0 * rows.size(); }
    // Lit: plain pixels in bone and accent pixels in the burn stops; unlit: all in `ink`.
    void paint(QPainter& painter, QPointF origin, bool lit, const Color& ink, bool dark) const;
};

// An icon as a widget; decoration only, the control around it carries the label.
class PixelIconView : public QWidget {
    Q_OBJECT
public:
    PixelIconView(const PixelIcon& icon, bool lit, const Color& ink, QWidget* parent = nullptr);
    void setLit(bool lit);
    void setInk(const Color& ink);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PixelIcon m_icon;
    bool m_lit;
    Color m_ink;
    Animator m_glow; // 1 lit, 0 not; a change of lit springs (crisp)
};

} // namespace corvantis
