#pragma once

#include <QColor>
#include <QString>

class QWidget;

// How well a text stands out from what is drawn behind it, measured as a person meets it: the
// window is drawn once as it is and once with the text's widget made invisible (nothing
// moves), and the pixels where the two differ are the text's. The text's colour is the one its
// strongest quarter of pixels is drawn in (so tiny dots or thin strokes that never reach their
// ink count as the paler colour they show), and its contrast is the WCAG ratio of that colour to
// what is behind it where that is worst (the picture averaged over a few pixels, so a lone star
// under a stroke is seen with the sky around it).
namespace corvantis::test::TextContrast {

struct Reading {
    double ratio = 0;   // the WCAG contrast ratio, 1 to 21
    int pixels = 0;     // how many pixels the text covers
    QColor text;        // the colour the text is drawn in
    QColor worstBehind; // the pixel behind it that stands out least
    QString describe() const;
};

// `text` must be shown inside `window`.
Reading of(QWidget* window, QWidget* text);

// WCAG 2 relative luminance and contrast ratio.
double luminance(const QColor& c);
double ratio(const QColor& a, const QColor& b);

} // namespace corvantis::test::TextContrast
