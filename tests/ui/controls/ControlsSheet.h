#pragma once

#include "ui/design/AppStyle.h"

#include <QRect>
#include <QString>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

namespace corvantis::gallery {

// Where one control's key mark sits on the sheet and the contrast it must reach against the
// ground around it: 4.5 for text a person reads, 3 for the strokes and fills that show a
// control and its state.
struct ContrastProbe {
    QString name;
    QRect rect;
    double minimum = 3;
};

// Every control on one sheet, in a style and appearance, with named pieces for the gallery and
// the probes the contrast check reads.
struct ControlsSheet {
    std::unique_ptr<QWidget> root;
    std::map<QString, QRect> pieces;
    std::vector<ContrastProbe> probes;
};

ControlsSheet buildControlsSheet(AppStyle style, bool dark);

} // namespace corvantis::gallery
