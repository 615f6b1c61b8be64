#pragma once

#include "ui/design/AppStyle.h"
#include "ui/kit/RenderHarness.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

// The gallery tests' one way of keeping a picture: written under the build tree for a person to
// look through, and held against the reference picture checked in beside the test.
namespace corvantis::test::GalleryShot {

// A look's name in file names: "horizon-dark".
inline QString look(AppStyle style, bool dark)
{
    return toText(style) + (dark ? "-dark" : "-light");
}

// Writes `image` to `shot` and expects it to match `reference`.
inline void keepAndMatch(const QImage& image, const QString& shot, const QString& reference)
{
    ASSERT_TRUE(RenderHarness::writePng(image, shot)) << shot.toStdString();
    EXPECT_EQ(RenderHarness::matchReference(image, reference), QString()) << reference.toStdString();
}

// `widget` in one look at 1x and 2x, as <out>/<look>@<ratio>x/<piece>.png; the 1x picture is held
// against <refs>/<piece>-<look>.png (the 2x one only kept, as references are kept at 1x).
inline void perRatio(QWidget* widget, const QString& out, const QString& refs, const QString& piece,
                     AppStyle style, bool dark)
{
    for (qreal ratio : {1.0, 2.0}) {
        const QImage image = RenderHarness::render(widget, ratio);
        const QString shot = QStringLiteral("%1/%2@%3x/%4.png").arg(out, look(style, dark)).arg(ratio).arg(piece);
        if (ratio == 1)
            keepAndMatch(image, shot, QStringLiteral("%1/%2-%3.png").arg(refs, piece, look(style, dark)));
        else
            ASSERT_TRUE(RenderHarness::writePng(image, shot)) << shot.toStdString();
    }
}

} // namespace corvantis::test::GalleryShot
