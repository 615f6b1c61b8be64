// Paints the app's bundled pictures: the four scenery landscapes, the launch splash frames, the
// brand mark and the desktop icon. The pictures are committed; run this after changing how
// they are drawn:  corvantis_artgen src/ui/art/resources
#include "ui/kit/Blur.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>

namespace {

// Ridge bases, horizon, shore and tree lines are fractions of this canvas, but sun radii, cloud
// sizes, noise scales and stroke widths are plain pixels. Changing the size therefore shifts the
// balance of the picture as well as its resolution.
constexpr int W = 1600;
constexpr int H = 1000;

QColor hex(const char* h, double alpha = 1)
{
    QColor c(QString::fromLatin1(h));
    c.setAlphaF(float(alpha));
    return c;
}

// Blends channel by channel, alpha included: t = 0 gives a, t = 1 gives b. t is not clamped, so
// callers keep it within 0 to 1.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Smooth 1-D value noise summed over octaves, seeded so every run paints the same picture.
struct Ridge {
    std::vector<double> values;
    explicit Ridge(quint32 seed)
    {
        QRandomGenerator rng(seed);
        // The length must stay a power of two, because noise() wraps its index with & 511.
        values.resize(512);
        for (double& v : values)
            v = rng.generateDouble() * 2 - 1;
    }
    // Interpolates between two neighbouring table entries. The smoothstep weight has zero slope at
    // whole numbers, so the curve has no kinks there; at t = 0.25 the weight is 0.0625 * 2.5 =
    // 0.156. The mask makes the noise repeat after 512 units and keeps negative x inside the
    // table, since -1 & 511 is 511.
    double noise(double x) const
    {
        const double fl = std::floor(x);
        const int i = int(fl) & 511;
        const double t = x - fl;
        const double s = t * t * (3 - 2 * t);
        return values[i] * (1 - s) + values[(i + 1) & 511] * s;
    }
    // Six octaves, each half as strong and 2.1 times as fine as the one before. Dividing by the
    // summed weights (1.96875) keeps the result within -1 to 1, which paintRidge relies on for its
    // height range.
    double fbm(double x) const
    {
        double sum = 0, amp = 1, freq = 1, norm = 0;
        for (int o = 0; o < 6; ++o) {
            sum += amp * noise(x * freq);
            norm += amp;
            amp *= 0.5;
            freq *= 2.1;
        }
        return sum / norm;
    }
};

// palette() fills this by position, so the field order here and the value order there must change
// together. Besides drawing stars, the stars flag turns the sun disc into a crescent, and trees
// also colours the shore.
struct Palette {
    QColor skyTop, skyMid, horizon;
    QPointF sun;
    double sunRadius;
    QColor sunCore, sunGlow;
    bool stars;
    bool clouds;
    QColor cloud;
    QColor far, mid, near;
    QColor mist;
    QColor waterTop, waterBottom;
    QColor trees;
    quint32 seed;
};

void paintRidge(QPainter& p, const Ridge& r, double base, double amp, double scale, double offset,
                const QColor& top, const QColor& bottom, double sharp)
{
    QPainterPath path;
    path.moveTo(0, H);
    for (int x = 0; x <= W; x += 4) {
        double n = r.fbm(x / scale + offset);
        // The sign is taken off and put back because pow of a negative number with a fractional
        // exponent is NaN. Exponents below 1 push heights outwards and those above 1 flatten them:
        // 0.5 becomes about 0.57 at 0.8 and about 0.44 at 1.2.
        n = std::copysign(std::pow(std::abs(n), sharp), n);
        path.lineTo(x, base - amp * n);
    }
    path.lineTo(W, H);
    path.closeSubpath();
    QLinearGradient g(0, base - amp, 0, H * 0.78);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(path, g);
}

// The band is centred on y, strongest there, and fades to nothing at height above and below, so it
// covers twice the given height.
void paintMist(QPainter& p, double y, double height, const QColor& mist)
{
    QLinearGradient g(0, y - height, 0, y + height);
    QColor clear = mist;
    clear.setAlpha(0);
    g.setColorAt(0, clear);
    g.setColorAt(0.5, mist);
    g.setColorAt(1, clear);
    p.fillRect(QRectF(0, y - height, W, 2 * height), g);
}

// Plants pines 9 to 22 pixels apart, each 45 to 100 percent of maxH tall. It draws from the
// caller's generator, so the two rows in landscape() differ and depend on everything drawn from it
// earlier.
void paintTrees(QPainter& p, const Palette& pal, QRandomGenerator& rng, double fromX, double toX,
                double baseY, double maxH)
{
    p.setPen(Qt::NoPen);
    p.setBrush(pal.trees);
    for (double x = fromX; x < toX; x += 9 + rng.bounded(14)) {
        const double h = maxH * (0.45 + 0.55 * rng.generateDouble());
        const double w = h * (0.22 + 0.08 * rng.generateDouble());
        QPolygonF tree;
        // A pine of three tiers.
        for (int tier = 0; tier < 3; ++tier) {
            // The tiers overlap by 0.14 of the height. For h = 100 they span 0 to 42, 28 to 70 and
            // 56 to 98 below the tip, each wider than the last.
            const double top = baseY - h + tier * h * 0.28;
            const double half = w * (0.45 + tier * 0.28);
            tree.clear();
            tree << QPointF(x, top) << QPointF(x + half, top + h * 0.42) << QPointF(x - half, top + h * 0.42);
            p.drawPolygon(tree);
        }
        // The trunk runs 6 pixels past the base line so that it sinks into the sloping land.
        p.drawRect(QRectF(x - w * 0.08, baseY - h * 0.2, w * 0.16, h * 0.2 + 6));
    }
}

// Paints back to front: sky, light, clouds, ridges with mist between them, water, shore, trees,
// then grain. Each layer hides the unwanted lower part of those behind it, so the order matters.
QImage landscape(const Palette& pal)
{
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double horizonY = H * 0.74;

    QLinearGradient sky(0, 0, 0, horizonY);
    sky.setColorAt(0, pal.skyTop);
    sky.setColorAt(0.55, pal.skyMid);
    sky.setColorAt(1, pal.horizon);
    // Two extra pixels run under the water's edge so no gap can show at the horizon.
    p.fillRect(QRectF(0, 0, W, horizonY + 2), sky);

    // Stars, clouds and trees share this generator in turn. Adding or removing one draw changes
    // everything drawn from it afterwards, while ripples and grain have generators of their own.
    QRandomGenerator rng(pal.seed);
    if (pal.stars) {
        for (int i = 0; i < 420; ++i) {
            const double x = rng.generateDouble() * W;
            // The exponent crowds stars towards the top: a draw of 0.5 lands at about y = 224
            // rather than 296. The next line also dims them towards the horizon.
            const double y = std::pow(rng.generateDouble(), 1.4) * horizonY * 0.8;
            const double a = 0.25 + 0.75 * rng.generateDouble() * (1 - y / horizonY);
            const double s = rng.generateDouble() < 0.06 ? 2.2 : 1.1;
            p.setPen(Qt::NoPen);
            p.setBrush(hex("#e8ecff", a));
            p.drawEllipse(QPointF(x, y), s, s);
        }
    }

    QRadialGradient glow(pal.sun, pal.sunRadius * 9);
    glow.setColorAt(0, pal.sunGlow);
    QColor glowClear = pal.sunGlow;
    glowClear.setAlpha(0);
    glow.setColorAt(1, glowClear);
    // The glow reaches nine sun radii, 270 pixels for a radius of 30. Past that the gradient holds
    // its last, fully clear colour, so filling the whole picture leaves no edge.
    p.fillRect(img.rect(), glow);
    QPainterPath disc;
    disc.addEllipse(pal.sun, pal.sunRadius, pal.sunRadius);
    if (pal.stars) {
        // The moon is a crescent: its shadowed side lets the glow behind show through.
        QPainterPath shadow;
        shadow.addEllipse(pal.sun + QPointF(pal.sunRadius * 0.55, -pal.sunRadius * 0.2),
                          pal.sunRadius * 0.9, pal.sunRadius * 0.9);
        disc = disc.subtracted(shadow);
    }
    p.fillPath(disc, pal.sunCore);

    if (pal.clouds) {
        // Clouds get their own transparent layer so the blur softens them without touching the sky
        // and sun. The inner scope ends the painter before the blur works on the pixels.
        QImage clouds(W, H, QImage::Format_ARGB32_Premultiplied);
        clouds.fill(Qt::transparent);
        {
            QPainter cp(&clouds);
            cp.setRenderHint(QPainter::Antialiasing);
            cp.setPen(Qt::NoPen);
            for (int c = 0; c < 9; ++c) {
                const QPointF at(rng.generateDouble() * W, H * (0.08 + 0.32 * rng.generateDouble()));
                const double size = 60 + rng.generateDouble() * 110;
                for (int puff = 0; puff < 7; ++puff) {
                    QColor tone = pal.cloud;
                    tone.setAlphaF(float(pal.cloud.alphaF() * (0.55 + 0.45 * rng.generateDouble())));
                    cp.setBrush(tone);
                    // Puff centres lie 0.42 of size apart and each puff reaches at least 0.55 of
                    // size sideways, so neighbours overlap into one cloud.
                    cp.drawEllipse(at + QPointF((puff - 3) * size * 0.42, rng.generateDouble() * size * 0.25),
                                   size * (0.55 + 0.4 * rng.generateDouble()), size * 0.32);
                }
            }
        }
        corvantis::blurImage(clouds, 18);
        p.drawImage(0, 0, clouds);
    }

    // Separate seeds and offsets keep the three skylines from repeating one another.
    const Ridge far(pal.seed * 3 + 1), mid(pal.seed * 5 + 2), near(pal.seed * 7 + 3);
    paintRidge(p, far, H * 0.53, H * 0.13, 380, 3.7, pal.far, mix(pal.far, pal.horizon, 0.45), 0.8);
    paintMist(p, H * 0.60, H * 0.05, pal.mist);
    paintRidge(p, mid, H * 0.62, H * 0.09, 260, 11.2, pal.mid, mix(pal.mid, pal.far, 0.5), 1.0);
    paintMist(p, H * 0.68, H * 0.04, pal.mist);
    paintRidge(p, near, H * 0.70, H * 0.05, 170, 21.9, pal.near, mix(pal.near, pal.mid, 0.4), 1.2);

    // The lake: the sky's colours mirrored, darker, with a streak under the sun or moon.
    QLinearGradient water(0, horizonY, 0, H);
    water.setColorAt(0, pal.waterTop);
    water.setColorAt(1, pal.waterBottom);
    // Covers the feet of the ridges, which were filled down to the bottom edge.
    p.fillRect(QRectF(0, horizonY, W, H - horizonY), water);
    QRandomGenerator ripples(pal.seed + 99);
    for (int i = 0; i < 160; ++i) {
        // The exponent gathers streaks near the horizon. Nearer the viewer, depth approaches 1 and
        // they grow longer, thicker and fainter: thickness goes from 1.5 to 4 pixels.
        const double y = horizonY + std::pow(ripples.generateDouble(), 1.6) * (H - horizonY);
        const double depth = (y - horizonY) / (H - horizonY);
        const double x = ripples.generateDouble() * W;
        const double len = 30 + ripples.generateDouble() * 160 * (0.4 + depth);
        // Tests the streak's centre, so a long one may reach outside the lit column. For a radius
        // of 30 the column extends 105 pixels to either side.
        const bool underLight = std::abs(x - pal.sun.x()) < pal.sunRadius * 3.5;
        QColor streak = underLight ? pal.sunCore : mix(pal.waterTop, pal.horizon, 0.6);
        streak.setAlphaF(float((underLight ? 0.55 : 0.22) * (1 - depth * 0.6)));
        p.fillRect(QRectF(x - len / 2, y, len, 1.5 + depth * 2.5), streak);
    }
    // A thin haze softens the hard line where water meets land.
    paintMist(p, horizonY, H * 0.012, mix(pal.mist, pal.horizon, 0.5));

    QLinearGradient shore(0, H * 0.78, 0, H);
    shore.setColorAt(0, pal.trees);
    shore.setColorAt(1, pal.trees.darker(130));
    // Two banks in one path, leaving open water between 0.32 and 0.73 of the width at the bottom
    // edge.
    QPainterPath land;
    land.moveTo(0, H * 0.785);
    land.lineTo(W * 0.2, H * 0.79);
    land.cubicTo(W * 0.25, H * 0.795, W * 0.28, H * 0.86, W * 0.32, H);
    land.lineTo(0, H);
    land.closeSubpath();
    land.moveTo(W, H * 0.78);
    land.lineTo(W * 0.85, H * 0.785);
    land.cubicTo(W * 0.8, H * 0.79, W * 0.77, H * 0.86, W * 0.73, H);
    land.lineTo(W, H);
    land.closeSubpath();
    p.fillPath(land, shore);
    // Both rows start or end 20 pixels outside the picture so that trees can be cut by its edge,
    // and their base lines sit at or just below the bank's top.
    paintTrees(p, pal, rng, -20, W * 0.2, H * 0.792, H * 0.2);
    paintTrees(p, pal, rng, W * 0.86, W + 20, H * 0.785, H * 0.17);

    // A fine grain, so the large gradients read as a photograph rather than bands.
    QRandomGenerator grain(pal.seed + 7);
    // The painter has to finish before the pixels are edited directly.
    p.end();
    for (int y = 0; y < H; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < W; ++x) {
            // One offset from -3 to 3 serves all three channels, so the grain changes brightness
            // and not tint; the clamp stops 254 + 3 from spilling into the next channel. Sky and
            // water have already made the picture opaque, so qRgb's full alpha loses nothing.
            const int d = int(grain.bounded(7)) - 3;
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                           std::clamp(qBlue(c) + d, 0, 255));
        }
    }
    return img.convertToFormat(QImage::Format_RGB32);
}

// Any name other than the first three gets the night palette. Values follow the field order of
// Palette, and the last one is the seed, so changing it rearranges clouds or stars, ridges,
// ripples, trees and grain.
Palette palette(const char* name)
{
    const QString n = QString::fromLatin1(name);
    if (n == "morning")
        return {hex("#7fa6cf"), hex("#c9d7e3"), hex("#f3d2a8"), QPointF(W * 0.30, H * 0.50), 34,
                hex("#fff4df"), hex("#ffd59a", 0.55), false, true, hex("#fbe9de", 0.55),
                hex("#9aa7c0"), hex("#6f7f9c"), hex("#47566b"), hex("#f2e2cf", 0.55),
                hex("#c9ccd0"), hex("#5f7189"), hex("#232c38"), 11};
    if (n == "noon")
        return {hex("#3d7cc4"), hex("#86b8e2"), hex("#d6ecf5"), QPointF(W * 0.74, H * 0.11), 30,
                hex("#ffffff"), hex("#fff6d8", 0.6), false, true, hex("#ffffff", 0.8),
                hex("#88a9c4"), hex("#5b876a"), hex("#3c6a45"), hex("#e2f0f5", 0.5),
                hex("#8fbad6"), hex("#2d5b7a"), hex("#1b3522"), 23};
    if (n == "dusk")
        return {hex("#2b2f5e"), hex("#b65a6e"), hex("#f6a561"), QPointF(W * 0.62, H * 0.515), 40,
                hex("#ffe2a8"), hex("#ff9a5a", 0.6), false, true, hex("#e7879a", 0.45),
                hex("#7a4e72"), hex("#4d3352"), hex("#2e2138"), hex("#f0996f", 0.35),
                hex("#e49a74"), hex("#3b2a44"), hex("#17111d"), 37};
    return {hex("#04060d"), hex("#0d1629"), hex("#22335a"), QPointF(W * 0.70, H * 0.22), 30,
            hex("#f4f1e4"), hex("#8fa3c8", 0.35), true, false, hex("#000000", 0),
            hex("#1d2742"), hex("#131b30"), hex("#0b111f"), hex("#2a3a60", 0.35),
            hex("#1b2846"), hex("#060a14"), hex("#04060b"), 53};
}

// The mark: a rounded tile in the burn colours carrying the 4 by 4 grid of the tray glyph.
constexpr double squareAlphas[16] = {0.55, 0.55, 0.55, 0.55, 0.55, 0.55, 0.55, 0.55, 0.55,
                                     1.0,  0.22, 0.22, 0.22, 0.22, 0.22, 0.22};

// Draws the mark inside a square box, taking its width as the side. tileReveal fades and grows the
// tile from its centre, from 60 percent size to full, and squares says how many of the 16 to show,
// row by row.
void paintMark(QPainter& p, const QRectF& box, double tileReveal, int squares, bool dark)
{
    p.setRenderHint(QPainter::Antialiasing);
    const double side = box.width();
    if (tileReveal > 0) {
        QRectF tile = box.adjusted(side * 0.06, side * 0.06, -side * 0.06, -side * 0.06);
        const double s = 0.6 + 0.4 * tileReveal;
        tile = QRectF(tile.center() - QPointF(tile.width() * s / 2, tile.height() * s / 2),
                      tile.size() * s);
        QLinearGradient burn(tile.bottomLeft(), tile.topRight());
        burn.setColorAt(0, dark ? hex("#E23B2F") : hex("#C42718"));
        burn.setColorAt(1, dark ? hex("#F5813F") : hex("#E8652A"));
        QPainterPath path;
        path.addRoundedRect(tile, tile.width() * 0.23, tile.width() * 0.23);
        p.setOpacity(tileReveal);
        p.fillPath(path, burn);
        // Restored so the squares don't inherit the tile's fade.
        p.setOpacity(1);
    }
    const double pitch = side * 0.16;
    const double sq = pitch * 0.75;
    // Centres the grid: three pitches plus one square make 0.48 + 0.12 = 0.60 of the side, so it
    // starts 0.30 before the centre.
    const QPointF origin = box.center() - QPointF(pitch * 1.5 + sq / 2, pitch * 1.5 + sq / 2);
    for (int i = 0; i < squares && i < 16; ++i) {
        QColor c = dark ? hex("#F2F0EC") : hex("#FFFFFF");
        // The lift turns 0.55 into 0.80 and 0.22 into 0.47; 1.0 would become 1.25, hence the cap.
        c.setAlphaF(float(std::min(1.0, squareAlphas[i] + 0.25)));
        p.fillRect(QRectF(origin + QPointF(pitch * (i % 4), pitch * (i / 4)), QSizeF(sq, sq)), c);
    }
}

// Reports a failure and returns false instead of stopping, so main can go on to the remaining
// pictures.
bool save(const QImage& image, const QString& path, const char* format, int quality = -1)
{
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvantis_artgen <resources folder>\n");
        return 64;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    bool ok = true;
    // A second folder gets small PNG copies of the landscapes to look at.
    const QString preview = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const char* name : {"morning", "noon", "dusk", "night"}) {
        const QImage picture = landscape(palette(name));
        // Uses &= rather than a short-circuiting &&, so a failed write is remembered but later
        // files are still written.
        ok &= save(picture, out + "/scenery-" + name + ".jpg", "JPG", 84);
        if (!preview.isEmpty())
            ok &= save(picture.scaledToWidth(800, Qt::SmoothTransformation),
                       preview + "/scenery-" + name + ".png", "PNG");
    }

    // Launch frames at twice the 176-point mark: the tile blooms over three frames, then the
    // squares light two at a time.
    constexpr int px = 352;
    constexpr int frames = 11;
    for (bool dark : {false, true}) {
        const QString set = dark ? "dark" : "light";
        QImage empty(px, px, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        ok &= save(empty, out + "/launch-" + set + "-empty.png", "PNG");
        for (int f = 0; f < frames; ++f) {
            QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            // Frames 0, 1 and 2 give 1/3, 2/3 and 1.
            const double reveal = std::min(1.0, (f + 1) / 3.0);
            // Frame 2 shows 2 squares, frame 3 shows 4 and frame 9 shows all 16; the clamp holds
            // frame 10 there.
            const int squares = std::clamp((f - 2) * 2 + 2, 0, 16);
            paintMark(p, QRectF(0, 0, px, px), reveal, f < 2 ? 0 : squares, dark);
            p.end();
            ok &= save(img.convertToFormat(QImage::Format_ARGB32), out + QString("/launch-%1-%2.png").arg(set).arg(f), "PNG");
        }
    }

    for (bool dark : {false, true}) {
        QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        // The box overhangs the icon by 4 pixels to offset the mark's own margin: 6 percent of 72
        // is 4.32, so the tile spans 0.32 to 63.68 and nearly fills the 64 pixels.
        paintMark(p, QRectF(-4, -4, 72, 72), 1, 16, dark);
        p.end();
        ok &= save(icon, out + (dark ? "/SidebarIcon-dark.png" : "/SidebarIcon.png"), "PNG");
    }
    QImage appIcon(256, 256, QImage::Format_ARGB32_Premultiplied);
    appIcon.fill(Qt::transparent);
    {
        QPainter p(&appIcon);
        paintMark(p, QRectF(0, 0, 256, 256), 1, 16, true);
    }
    ok &= save(appIcon, out + "/corvantis.png", "PNG");
    // One failed write anywhere makes the exit code 1, so a calling script can notice an
    // incomplete set.
    return ok ? 0 : 1;
}
