// Curve evaluation and names: every mixer rule shapes its input through one of these curves, and
// the curve editors draw them by evaluating them column by column. Integer arithmetic only.
#include "curves.h"

#include "config/language.h"

namespace {

constexpr int32_t FULL = 10000; // 100 % on the mixer scale
constexpr int32_t ONE = 1024;   // 1.0 in the spline's fixed point

int32_t clamp_full(int32_t x) { return x < -FULL ? -FULL : x > FULL ? FULL : x; }

// Points of a multi-point type (type 9 -> 3 points ... type 14 -> 13 points).
int32_t multipoint_count(unsigned type) { return 2 * static_cast<int32_t>(type) - 15; }

// Blend of the line and the cube of a (0..10000), k percent (1..100) cube, rounded half up.
int32_t expo_shape(int32_t a, int32_t k) {
    int32_t cube = ((a * a) / FULL) * a / FULL;
    return (k * cube + (100 - k) * a + 50) / 100;
}

int32_t expo(int32_t x, const Curve &curve) {
    int32_t k = x >= 0 ? curve.points[0] : curve.points[1];
    // Parameters beyond +-100 % have no meaning (the editor never makes them); held at the ends
    // they keep the curve monotone and within full scale.
    k = k > 100 ? 100 : k < -100 ? -100 : k;
    if (k == 0) return x;
    int32_t a = x < 0 ? -x : x;
    int32_t y = k > 0 ? expo_shape(a, k) : FULL - expo_shape(FULL - a, -k);
    return x < 0 ? -y : y;
}

// Gain (on the 10000 scale) of the deadband curve: 0 inside the band, and the band edge mapped to
// 0 while full input stays full. The band widths are unsigned tenths of a percent.
int32_t deadband_gain(int32_t x, const Curve &curve) {
    int32_t k = static_cast<uint8_t>(x >= 0 ? curve.points[0] : curve.points[1]);
    if (k == 0) return FULL;
    int32_t a = x < 0 ? -x : x;
    if (a < k * 10) return 0;
    int32_t m = ((a - FULL) * 1000 + (1000 - k) * FULL) / (1000 - k);
    return m * FULL / a;
}

// Straight segments between the points, interpolated in whole percent. The segment ends are the
// exact positions truncated to a multiple of 100, and the first segment holding x is used (a
// shared end belongs to the lower segment); inputs past the last end take the last point.
template <int32_t n> int32_t interpolate(int32_t x, const Curve &curve) {
    constexpr int32_t s = 2 * FULL / (n - 1);
    auto end = [&](int32_t i) { return (i * s - FULL + s) / 100 * 100; }; // upper end of segment i
    int32_t i = (x + FULL) / s;
    if (i > n - 2) i = n - 2;
    while (i > 0 && end(i - 1) >= x)
        i--;
    while (i <= n - 2 && end(i) < x)
        i++;
    if (i > n - 2) return curve.points[n - 1] * 100;
    int32_t x1 = (i * s - FULL) / 100 * 100, x2 = end(i);
    int32_t p1 = curve.points[i], p2 = curve.points[i + 1];
    return (p1 + (x - x1) * (p2 - p1) / (x2 - x1)) * 100;
}

// Tangent at an inner point of the spline from the secants l and r beside it, in 1024ths of a slope
// of 1 % per 1 %: 0 at a local extremum or beside a flat segment, else the mean of the two secants,
// held to three times the smaller one. The secants have the same sign here, and so has their mean,
// so (m * 1024) / l > 3 * 1024 (a quotient truncated toward zero) is |m| * 1024 >= 3073 * |l|.
int32_t inner_tangent(int32_t l, int32_t r) {
    if (l == 0 || r == 0 || (l < 0) != (r < 0)) return 0;
    const int32_t m = (l + r) / 2;
    const int32_t am = (m < 0 ? -m : m) * ONE;
    if (am >= (3 * ONE + 1) * (l < 0 ? -l : l)) return 3 * l;
    if (am >= (3 * ONE + 1) * (r < 0 ? -r : r)) return 3 * r;
    return m;
}

// Cubic Hermite spline through the points in fixed point (t runs 0..1024 over the segment), in
// 32-bit arithmetic with each product divided back to 1024ths as it is formed: t^2, t^3 and each
// tangent term truncate toward zero, and the sum is divided once at the end. Points of int8 range
// keep every intermediate below 2^26. The tangent at each end of the segment is the secant there
// at the curve's ends, else the inner tangent; the secants divide by the point spacing in whole
// percent.
template <int32_t n> int32_t spline(int32_t x, const Curve &curve) {
    constexpr int32_t s = 2 * FULL / (n - 1);
    constexpr int32_t delta = 200 / (n - 1);
    // First segment that holds x (a shared end belongs to the lower segment); the last segment
    // ends at full scale, so for 7 and 13 points it is a little wider.
    int32_t i = x + FULL > 0 ? (x + FULL - 1) / s : 0;
    if (i > n - 2) i = n - 2;
    const int8_t *p = curve.points;
    auto secant = [&](int32_t j) { return ((p[j + 1] - p[j]) * ONE) / delta; };
    const int32_t mid = secant(i);
    const int32_t m1 = i == 0 ? mid : inner_tangent(secant(i - 1), mid);
    const int32_t m2 = i == n - 2 ? mid : inner_tangent(mid, secant(i + 1));
    const int32_t y1 = p[i] * 100, y2 = p[i + 1] * 100;

    // x is never left of the segment's start, so t and its powers are not negative.
    const int32_t x1 = i * s - FULL;
    const uint32_t dx = static_cast<uint32_t>(x - x1) * ONE;
    int32_t h = s, t;
    if (i == n - 2) {
        h = FULL - x1;
        t = static_cast<int32_t>(dx / static_cast<uint32_t>(h));
    } else {
        t = static_cast<int32_t>(dx / static_cast<uint32_t>(s));
    }
    const int32_t t2 = (t * t) >> 10, t3 = (t2 * t) >> 10;
    const int32_t h00 = 2 * t3 - 3 * t2 + ONE, h10 = t3 - 2 * t2 + t;
    const int32_t h01 = 3 * t2 - 2 * t3, h11 = t3 - t2;
    const int32_t y = y1 * h00 + ((m1 * h10) / ONE) * h + ((m2 * h11) / ONE) * h + y2 * h01;
    return y / ONE;
}

} // namespace

namespace {

// One evaluator per type and smoothing, each given the input already clamped to full scale.
int32_t eval_fixed(int32_t, const Curve &) { return FULL; }
int32_t eval_min_max(int32_t x, const Curve &c) { return x < c.points[0] * 100 ? -FULL : FULL; }
int32_t eval_zero_max(int32_t x, const Curve &c) { return x < c.points[0] * 100 ? 0 : FULL; }
int32_t eval_greater_than_0(int32_t x, const Curve &c) {
    const int32_t t = c.points[0] * 100, d = FULL - t;
    return d <= 0 || x < t ? 0 : (x - t) * FULL / d;
}
int32_t eval_less_than_0(int32_t x, const Curve &c) {
    const int32_t t = c.points[0] * 100, d = -t - FULL;
    return d >= 0 || x > t ? 0 : (t - x) * FULL / d;
}
int32_t eval_absval(int32_t x, const Curve &c) {
    const int32_t t = c.points[0] * 100, d = x < t ? -t - FULL : FULL - t;
    if (x < t ? d >= 0 : d <= 0) return 0;
    return (x - t) * FULL / d;
}
int32_t eval_deadband(int32_t x, const Curve &c) { return x * deadband_gain(x, c) / FULL; }
int32_t eval_identity(int32_t x, const Curve &) { return x; }

using Evaluator = int32_t (*)(int32_t, const Curve &);
// Indexed by type x 2 + smooth; the types without points ignore smoothing. Type 0 is handled before
// clamping; an unknown type returns the clamped input.
constexpr Evaluator EVALUATORS[2 * (CURVE_MAX + 1)] = {
    eval_identity,
    eval_identity,
    eval_fixed,
    eval_fixed,
    eval_min_max,
    eval_min_max,
    eval_zero_max,
    eval_zero_max,
    eval_greater_than_0,
    eval_greater_than_0,
    eval_less_than_0,
    eval_less_than_0,
    eval_absval,
    eval_absval,
    expo,
    expo,
    eval_deadband,
    eval_deadband,
    interpolate<3>,
    spline<3>,
    interpolate<5>,
    spline<5>,
    interpolate<7>,
    spline<7>,
    interpolate<9>,
    spline<9>,
    interpolate<11>,
    spline<11>,
    interpolate<13>,
    spline<13>,
};
static_assert(CURVE_3POINT == 9 && CURVE_13POINT == 14 && CURVE_MAX == CURVE_13POINT);

} // namespace

int32_t CURVE_Evaluate(int32_t value, const Curve &curve) {
    const unsigned type = curve.type;
    if (type == CURVE_NONE) return value;
    const int32_t x = clamp_full(value);
    if (type > CURVE_MAX) return x;
    return EVALUATORS[2 * type + curve.smooth](x, curve);
}

unsigned CURVE_NumPoints(const Curve &curve) {
    switch (curve.type) {
    case CURVE_NONE:
    case CURVE_FIXED:
        return 0;
    case CURVE_MIN_MAX:
    case CURVE_ZERO_MAX:
    case CURVE_GREATER_THAN_0:
    case CURVE_LESS_THAN_0:
    case CURVE_ABSVAL:
        return 1;
    case CURVE_EXPO:
    case CURVE_DEADBAND:
        return 2;
    default:
        return curve.type <= CURVE_MAX ? static_cast<unsigned>(multipoint_count(curve.type)) : 0;
    }
}

namespace {

constexpr const char *CURVE_NAMES[CURVE_MAX + 1] = {
    "1-to-1",   "Fixed",   "Min/Max", "Zero/Max", "> 0",     "< 0",      "ABSVAL",   "EXPO %d",
    "Deadband", "3 Point", "5 Point", "7 Point",  "9 Point", "11 Point", "13 Point",
};

// Writes text into buffer, the first "%d" replaced by number and "%%" by "%"; any other '%' is
// copied as it stands, so a translated text cannot make this read or write anything else. The
// result is cut to the buffer and always terminated.
void format_number(std::span<char> buffer, const char *text, int number) {
    if (buffer.empty()) return;
    size_t len = 0, room = buffer.size() - 1;
    auto put = [&](char c) {
        if (len < room) buffer[len++] = c;
    };
    bool done = false;
    for (const char *p = text; *p; p++) {
        if (p[0] == '%' && p[1] == '%') {
            put('%');
            p++;
        } else if (p[0] == '%' && p[1] == 'd' && !done) {
            char digits[12];
            int nd = 0;
            unsigned u = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
            do {
                digits[nd++] = static_cast<char>('0' + u % 10);
                u /= 10;
            } while (u);
            if (number < 0) put('-');
            while (nd)
                put(digits[--nd]);
            done = true;
            p++;
        } else {
            put(*p);
        }
    }
    buffer[len] = '\0';
}

} // namespace

const char *CURVE_GetName(std::span<char> buffer, const Curve &curve) {
    if (curve.type > CURVE_MAX) return _tr("Unknown");
    const char *name = CURVE_NAMES[curve.type];
    if (curve.type == CURVE_GREATER_THAN_0 || curve.type == CURVE_LESS_THAN_0) return name;
    if (curve.type != CURVE_EXPO) return _tr(name);
    format_number(buffer, _tr(name), curve.points[0]);
    return buffer.empty() ? "" : buffer.data();
}
