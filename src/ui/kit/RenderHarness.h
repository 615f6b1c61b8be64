#pragma once

#include <QImage>
#include <QString>

class QWidget;

// Offscreen rendering of widgets to images, and comparison with reference PNGs. Tests use it
// with the offscreen platform and the bundled DejaVu fonts so text renders the same everywhere.
namespace corvantis::RenderHarness {

// Registers the DejaVu fonts and makes DejaVu Sans the application font. True when found.
bool useBundledFonts();

// The widget drawn with its children into a transparent image at the given pixel ratio.
// A widget without a size is first given its size hint. A widget drawn through an effect of its
// own is drawn as its parent shows it, with what the parent paints under it.
QImage render(QWidget* widget, qreal pixelRatio);

struct Comparison {
    bool sameSize = false;
    int maxChannelDelta = 0;      // largest difference of one channel of one pixel
    double differingFraction = 0; // share of pixels beyond the tolerance
};
Comparison compare(const QImage& a, const QImage& b, int channelTolerance);

// Writes the image as PNG, creating folders.
bool writePng(const QImage& image, const QString& path);

// Compares with the reference PNG; an empty result means it matches. With the environment
// variable CORVANTIS_UPDATE_REFERENCES set to 1 the reference is (re)written instead.
QString matchReference(const QImage& image, const QString& referencePath,
                       int channelTolerance = 24, double allowedFraction = 0.01);

} // namespace corvantis::RenderHarness
