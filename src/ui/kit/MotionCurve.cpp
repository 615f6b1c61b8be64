/*
 * Computes animation positions directly from elapsed time, without stepping from frame to frame.
 * springAt() picks one of three solutions of the damped spring equation by damping fraction and
 * returns velocity along with position, so the result can serve as the start of another segment.
 * progressAt() maps a fraction of the duration through a Bézier curve.
 */
#include "ui/kit/MotionCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvantis {

double SpringCurve::stiffness() const
{
    // A response of 0.3 gives w of about 20.94 and a stiffness of about 438.6.
    const double w = 2 * std::numbers::pi / response;
    return w * w;
}

double SpringCurve::damping() const
{
    return 4 * std::numbers::pi * dampingFraction / response;
}

SpringState springAt(const SpringCurve& spring, SpringState start, double target, double t)
{
    // A response of 0 would divide by zero below, so such a spring is at rest on its target at
    // once.
    if (spring.response <= 0 || t <= 0)
        return t <= 0 ? start : SpringState{target, 0};
    const double w0 = 2 * std::numbers::pi / spring.response;
    const double zeta = spring.dampingFraction;
    const double x0 = start.position - target;
    const double v0 = start.velocity;
    double x = 0;
    double v = 0;
    if (zeta < 1) {
        const double wd = w0 * std::sqrt(1 - zeta * zeta);
        const double a = x0;
        const double b = (v0 + zeta * w0 * x0) / wd;
        const double e = std::exp(-zeta * w0 * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        x = e * (a * c + b * s);
        v = e * ((-zeta * w0) * (a * c + b * s) + (-a * wd * s + b * wd * c));
    } else if (zeta == 1) {
        // Needs its own case, since wd would be 0 here and the formula above divides by it.
        const double b = v0 + w0 * x0;
        const double e = std::exp(-w0 * t);
        x = e * (x0 + b * t);
        v = e * (b - w0 * (x0 + b * t));
    } else {
        const double r = std::sqrt(zeta * zeta - 1);
        const double r1 = -w0 * (zeta - r);
        const double r2 = -w0 * (zeta + r);
        // c1 and c2 are chosen so that position and velocity at t = 0 equal x0 and v0.
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
        v = c1 * r1 * std::exp(r1 * t) + c2 * r2 * std::exp(r2 * t);
    }
    return {target + x, v};
}

double TimedCurve::progressAt(double fraction) const
{
    const double f = std::clamp(fraction, 0.0, 1.0);
    if (f <= 0 || f >= 1)
        return f;
    // With both control points on the diagonal, x(s) and y(s) are the same polynomial, so no
    // solving is needed.
    if (x1 == y1 && x2 == y2)
        return f;
    // Solve x(s) = f for the curve parameter s by bisection (x is monotonic for control x in
    // 0...1), then read y(s).
    auto bez = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    double lo = 0;
    double hi = 1;
    // Forty halvings narrow the interval to 2^-40, about 1e-12.
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        if (bez(x1, x2, mid) < f)
            lo = mid;
        else
            hi = mid;
    }
    return bez(y1, y2, (lo + hi) / 2);
}

} // namespace corvantis
