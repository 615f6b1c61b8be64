/*
 * Reads path data in one forward pass and builds a QPainterPath from it. The scanner yields
 * numbers and flags, parse groups them by the current command letter and tracks the current point
 * and the start of the subpath, and addArc turns each arc into cubic pieces. A command's values
 * are all read before it draws, so one cut short adds nothing and ends the reading with the path
 * built so far.
 */
#include "ui/design/SVGPath.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace corvantis::SVGPath {

namespace {

// Keeps a reference to the text, which must outlive it. Check atEnd before peek, which does no
// bounds check of its own.
class Scanner {
public:
    explicit Scanner(const QString& data) : m_data(data) {}

    bool atEnd() const { return m_pos >= m_data.size(); }
    QChar peek() const { return m_data.at(m_pos); }
    void advance() { ++m_pos; }

    void skipSeparators()
    {
        while (!atEnd() && (peek() == u' ' || peek() == u',' || peek() == u'\n'))
            ++m_pos;
    }

    // Takes the longest run that can still be one number, so values need no separator: "10-5"
    // gives 10 and -5, and "1.5.5" gives 1.5 and .5. Characters consumed by a failed read are not
    // given back; parse stops there anyway.
    std::optional<double> number()
    {
        skipSeparators();
        QString text;
        if (!atEnd() && (peek() == u'-' || peek() == u'+')) {
            text += peek();
            advance();
        }
        bool dot = false;
        while (!atEnd()) {
            const QChar c = peek();
            if (c.isDigit() && c.unicode() < 128) {
                text += c;
                advance();
            } else if (c == u'.' && !dot) {
                dot = true;
                text += c;
                advance();
            } else if (c == u'e' || c == u'E') {
                // A sign belongs to the number only at its start or right after the exponent
                // letter; anywhere else it begins the next number.
                text += c;
                advance();
                if (!atEnd() && (peek() == u'-' || peek() == u'+')) {
                    text += peek();
                    advance();
                }
            } else {
                break;
            }
        }
        bool ok = false;
        const double v = QLocale::c().toDouble(text, &ok);
        // An empty run fails the conversion too, which is how a missing number is noticed.
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        return v;
    }

    // Reads exactly one character, since arc flags may be written without separators: in "0110"
    // the flags are 0 and 1 and the number after them is 10.
    std::optional<bool> flag()
    {
        skipSeparators();
        if (atEnd())
            return std::nullopt;
        if (peek() == u'0' || peek() == u'1') {
            const bool v = peek() == u'1';
            advance();
            return v;
        }
        return std::nullopt;
    }

private:
    const QString& m_data;
    qsizetype m_pos = 0;
};

// The signed angle from a to b, within -pi to pi: from (1, 0) to (0, 1) it is pi/2, the other way
// round -pi/2. The sign comes from the cross product; a zero-length vector gives 0.
double angle(QPointF a, QPointF b)
{
    const double len = std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y());
    double q = len > 0 ? (a.x() * b.x() + a.y() * b.y()) / len : 1.0;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    q = std::clamp(q, -1.0, 1.0);
    double t = std::acos(q);
    if (a.x() * b.y() < a.y() * b.x())
        t = -t;
    return t;
}

// Converts the arc from its two end points to a centre, a start angle and a turn, then draws it in
// pieces of at most a quarter turn. Degenerate input becomes a straight line.
void addArc(QPainterPath& path, QPointF p0, QPointF p, double rx, double ry, double phiDeg,
            bool large, bool sweep)
{
    if (rx == 0 || ry == 0 || std::isnan(rx) || std::isnan(ry) || p0 == p ||
        !std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(phiDeg)) {
        path.lineTo(p);
        return;
    }
    rx = std::abs(rx);
    ry = std::abs(ry);
    const double phi = phiDeg * std::numbers::pi / 180;
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    const double dx = (p0.x() - p.x()) / 2;
    const double dy = (p0.y() - p.y()) / 2;
    // Half the chord, turned into the ellipse's own axes; the centre is worked out in this frame
    // and rotated back below.
    const double x1 = c * dx + s * dy;
    const double y1 = -s * dx + c * dy;
    const double lambda = x1 * x1 / (rx * rx) + y1 * y1 / (ry * ry);
    // Radii too short to span the chord grow until they just do: for a chord of 10 and radii of 2,
    // lambda is 6.25, so both become 5.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    // After such growth this is zero in theory and may round to slightly below, which sqrt must
    // not see.
    const double num = std::max(0.0, rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1);
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    double q = den > 0 ? std::sqrt(num / den) : 0.0;
    // Two centres fit the same end points and radii; the two flags together choose between them.
    if (large == sweep)
        q = -q;
    const double cxp = q * rx * y1 / ry;
    const double cyp = -q * ry * x1 / rx;
    const QPointF u((x1 - cxp) / rx, (y1 - cyp) / ry);
    const QPointF v((-x1 - cxp) / rx, (-y1 - cyp) / ry);
    const double theta1 = angle(QPointF(1, 0), u);
    double delta = angle(u, v);
    // The angle found is the short way round. Where its direction disagrees with the sweep flag, a
    // full turn is added or taken off: -90 degrees with sweep set becomes 270.
    if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    // A turn of 200 degrees needs 3 pieces. The minimum of 1 keeps the division below valid when
    // the turn is zero.
    const int n = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2))));
    const double cx = c * cxp - s * cyp + (p0.x() + p.x()) / 2;
    const double cy = s * cxp + c * cyp + (p0.y() + p.y()) / 2;
    const double step = delta / n;
    // Length of the control handles relative to the tangent, about 0.552 for a quarter turn. It is
    // negative when the step is, so the handles follow the direction of travel.
    const double t = 4.0 / 3.0 * std::tan(step / 4);
    auto e = [&](double th) {
        return QPointF(cx + rx * c * std::cos(th) - ry * s * std::sin(th),
                       cy + rx * s * std::cos(th) + ry * c * std::sin(th));
    };
    auto d = [&](double th) {
        return QPointF(-rx * c * std::sin(th) - ry * s * std::cos(th),
                       -rx * s * std::sin(th) + ry * c * std::cos(th));
    };
    double a = theta1;
    for (int i = 0; i < n; ++i) {
        const double b = a + step;
        // The last piece ends on the given point itself, so rounding leaves no gap before the next
        // command.
        const QPointF end = i == n - 1 ? p : e(b);
        path.cubicTo(e(a) + t * d(a), e(b) - t * d(b), end);
        a = b;
    }
}

} // namespace

QPainterPath parse(const QString& data)
{
    QPainterPath path;
    Scanner in(data);
    QPointF cur(0, 0);
    QPointF start(0, 0);
    // Data that opens with numbers is read as a move.
    QChar cmd = u'M';
    for (;;) {
        in.skipSeparators();
        if (in.atEnd())
            return path;
        bool newLetter = false;
        // An 'e' is left to the number reader, as it can only belong to an exponent.
        if (in.peek().isLetter() && in.peek() != u'e') {
            cmd = in.peek();
            in.advance();
            newLetter = true;
        }
        const bool rel = cmd.isLower();
        // Fixed for the whole command: all three points of a relative curve count from where the
        // curve began.
        const QPointF base = rel ? cur : QPointF(0, 0);
        const QChar op = cmd.toLower();
        auto pair = [&in, &base]() -> std::optional<QPointF> {
            const auto x = in.number();
            if (!x)
                return std::nullopt;
            const auto y = in.number();
            if (!y)
                return std::nullopt;
            return QPointF(*x, *y) + base;
        };
        if (op == u'm') {
            const auto p = pair();
            if (!p)
                return path;
            path.moveTo(*p);
            cur = start = *p;
            // Further pairs after a move are lines: "m10 10 5 0" moves to (10, 10) and draws to
            // (15, 10).
            cmd = rel ? u'l' : u'L';
        } else if (op == u'l') {
            const auto p = pair();
            if (!p)
                return path;
            path.lineTo(*p);
            cur = *p;
        } else if (op == u'h') {
            const auto x = in.number();
            if (!x)
                return path;
            cur.setX(*x + base.x());
            path.lineTo(cur);
        } else if (op == u'v') {
            const auto y = in.number();
            if (!y)
                return path;
            cur.setY(*y + base.y());
            path.lineTo(cur);
        } else if (op == u'c') {
            const auto c1 = pair();
            if (!c1)
                return path;
            const auto c2 = pair();
            if (!c2)
                return path;
            const auto p = pair();
            if (!p)
                return path;
            path.cubicTo(*c1, *c2, *p);
            cur = *p;
        } else if (op == u'a') {
            const auto rx = in.number();
            if (!rx)
                return path;
            const auto ry = in.number();
            if (!ry)
                return path;
            const auto rot = in.number();
            if (!rot)
                return path;
            const auto large = in.flag();
            if (!large)
                return path;
            const auto sweep = in.flag();
            if (!sweep)
                return path;
            const auto p = pair();
            if (!p)
                return path;
            addArc(path, cur, *p, *rx, *ry, *rot, *large, *sweep);
            cur = *p;
        } else if (op == u'z') {
            // Numbers after a close with no new command would close again without moving on.
            if (!newLetter)
                return path;
            path.closeSubpath();
            // A relative command after a close counts from the start of the closed subpath.
            cur = start;
        } else {
            return path;
        }
    }
}

} // namespace corvantis::SVGPath
