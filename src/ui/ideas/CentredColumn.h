#pragma once

class QScrollArea;
class QWidget;

namespace corvantis {

// The Ideas screens' reading column: a frameless scroll area without bars of its own, over the
// window's page surface, holding one column at most a given width wide, centred, with room
// beside and below it. The caller fills the column.
namespace CentredColumn {

struct Parts {
    QScrollArea* scroll = nullptr;
    QWidget* column = nullptr;
};

Parts build(int width, QWidget* parent);

} // namespace CentredColumn

} // namespace corvantis
