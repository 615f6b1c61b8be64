#pragma once

#include <QString>
#include <QSize>
#include <QStringList>

class QWidget;

// Whether a screen keeps every control whole at the size it is shown at: no widget its layout
// squeezed below the least it can be drawn in, no two laid-out siblings on top of each other,
// none pushed past its parent's edge. The findings read as a person would name the widget
// ("TechButton 'continue' \"Continue\" in TasksBeat > ...: 14 px tall, needs 32").
namespace corvantis::test::WidgetFit {

// Every problem under `root` (root itself included), one line each; empty when all fits.
// Only widgets visible in `root` are looked at; a scroll area's content is checked against
// itself, never against the viewport it scrolls under.
QStringList problems(QWidget* root);

// problems() as one message for an expectation, headed by `where`; empty when all fits.
QString report(QWidget* root, const QString& where);

// The least size the widget's own layout would give it: its minimum size where one is set,
// else its minimum size hint or, for a size policy that does not shrink, its size hint.
QSize leastSize(const QWidget* widget);

// How a finding names a widget: class, object name and text where it has them, and the chain of
// named ancestors up to the window.
QString describe(const QWidget* widget);

} // namespace corvantis::test::WidgetFit
