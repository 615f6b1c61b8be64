#pragma once

#include "ui/design/AppStyle.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

class QBoxLayout;

namespace corvantis {

class SceneryTile;

// How the main window's rail looks in each style: a flat paper column with a seam (horizon), a
// floating pane of glass inset from the window's edges (window), or nothing at all on the soft
// page (soft). The rail is always 216 points wide.
namespace RailChrome {
inline constexpr int width = 216;
struct Geometry {
    int inset = 0;     // e: the pane's distance from the window's left and bottom edges
    int top = 0;       // t: the pane's distance from the window's top edge
    QMargins content;  // the rail content's margins (left, top, right, bottom)
};
Geometry geometry(AppStyle style);
// Makes `rail` the rail column: fixed width, content margins on its layout and the rail surface
// behind, both following the style.
void apply(QWidget* rail);
} // namespace RailChrome

// The scenery tile of the soft style's rail; in the other styles it is hidden and takes no room.
class RailOutside : public QWidget {
    Q_OBJECT
public:
    explicit RailOutside(const QDateTime& now, QWidget* parent = nullptr);
    void setNow(const QDateTime& now);
    SceneryTile* tile() const { return m_tile; }

private:
    SceneryTile* m_tile;
};

// The account footer's plate: a control surface in the window and soft styles, bare in horizon.
namespace RailAccountPlate {
void apply(QWidget* footer);
}

} // namespace corvantis
