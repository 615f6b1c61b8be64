#pragma once

#include "ui/design/AppStyle.h"

#include <QObject>

class QWidget;

namespace corvantis {

// The style as the widget's environment carries it; horizon where nothing sets it.
AppStyle appStyleOf(const QWidget* widget);

// Puts the resolved style into the environment of a window root and keeps it current: the
// stored "appStyle" is re-read whenever it changes, from anywhere; a launch override wins.
class AppStyleReader : public QObject {
    Q_OBJECT
public:
    static AppStyleReader* apply(QWidget* root);
    AppStyle current() const;

private:
    explicit AppStyleReader(QWidget* root);
    void evaluate();
    QWidget* m_root;
};

// A sheet's content reads the window style as horizon; horizon and soft stay as they are.
void applySheetPaper(QWidget* sheetRoot);

} // namespace corvantis

namespace corvantis {
// Fixes the style of everything under `root` (previews, galleries, tests).
void setAppStyle(QWidget* root, AppStyle style);
} // namespace corvantis
