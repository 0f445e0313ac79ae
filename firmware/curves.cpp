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
int32_t interpolate(int32_t x, const Curve &curve, int32_t n) {
    int32_t s = 2 * FULL / (n - 1);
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

// Tangent at point k of the spline, in 1024ths of a slope of 1 % per 1 %: the secant at the ends;
// inside, 0 at a local extremum or beside a flat segment, else the mean of the two secants, held to
// three times the smaller one. The secants divide by the point spacing in whole percent.
template <int32_t n> int32_t spline_tangent(const Curve &curve, int32_t k) {
    constexpr int32_t delta = 200 / (n - 1);
    auto secant = [&](int32_t j) { return ((curve.points[j + 1] - curve.points[j]) * ONE) / delta; };
    if (k == 0) return secant(0);
    if (k == n - 1) return secant(n - 2);
    const int32_t l = secant(k - 1), r = secant(k);
    if (l == 0 || r == 0 || (l < 0) != (r < 0)) return 0;
    const int32_t m = (l + r) / 2;
    if ((m * ONE) / l > 3 * ONE) return 3 * l;
    if ((m * ONE) / r > 3 * ONE) return 3 * r;
    return m;
}

// Cubic Hermite spline through the points in fixed point (t runs 0..1024 over the segment), in
// 32-bit arithmetic with each product divided back to 1024ths as it is formed: t^2, t^3 and each
// tangent term truncate toward zero, and the sum is divided once at the end. Points of int8 range
// keep every intermediate below 2^26.
template <int32_t n> int32_t spline(int32_t x, const Curve &curve) {
    constexpr int32_t s = 2 * FULL / (n - 1);
    // First segment that holds x (a shared end belongs to the lower segment); the last segment
    // ends at full scale, so for 7 and 13 points it is a little wider.
    int32_t i = x + FULL > 0 ? (x + FULL - 1) / s : 0;
    if (i > n - 2) i = n - 2;
    const int32_t x1 = i * s - FULL;
    const int32_t h = i == n - 2 ? FULL - x1 : s;
    const int32_t m1 = spline_tangent<n>(curve, i), m2 = spline_tangent<n>(curve, i + 1);
    const int32_t y1 = curve.points[i] * 100, y2 = curve.points[i + 1] * 100;

    const int32_t t = ((x - x1) * ONE) / h;
    const int32_t t2 = t * t / ONE, t3 = t2 * t / ONE;
    const int32_t h00 = 2 * t3 - 3 * t2 + ONE, h10 = t3 - 2 * t2 + t;
    const int32_t h01 = 3 * t2 - 2 * t3, h11 = t3 - t2;
    const int32_t y = y1 * h00 + ((m1 * h10) / ONE) * h + ((m2 * h11) / ONE) * h + y2 * h01;
    return y / ONE;
}

} // namespace

int32_t CURVE_Evaluate(int32_t value, const Curve &curve) {
    if (curve.type == CURVE_NONE) return value;
    int32_t x = clamp_full(value);
    int32_t t = curve.points[0] * 100;
    switch (curve.type) {
    case CURVE_FIXED:
        return FULL;
    case CURVE_MIN_MAX:
        return x < t ? -FULL : FULL;
    case CURVE_ZERO_MAX:
        return x < t ? 0 : FULL;
    case CURVE_GREATER_THAN_0: {
        int32_t d = FULL - t;
        return d <= 0 || x < t ? 0 : (x - t) * FULL / d;
    }
    case CURVE_LESS_THAN_0: {
        int32_t d = -t - FULL;
        return d >= 0 || x > t ? 0 : (t - x) * FULL / d;
    }
    case CURVE_ABSVAL: {
        int32_t d = x < t ? -t - FULL : FULL - t;
        if (x < t ? d >= 0 : d <= 0) return 0;
        return (x - t) * FULL / d;
    }
    case CURVE_EXPO:
        return expo(x, curve);
    case CURVE_DEADBAND:
        return x * deadband_gain(x, curve) / FULL;
    default:
        break;
    }
    if (curve.type > CURVE_MAX) return x;
    int32_t n = multipoint_count(curve.type);
    if (!curve.smooth) return interpolate(x, curve, n);
    // One spline per point count, so that the spacings are constants.
    constexpr int32_t (*SPLINES[])(int32_t, const Curve &) = {spline<3>, spline<5>,  spline<7>,
                                                              spline<9>, spline<11>, spline<13>};
    return SPLINES[curve.type - CURVE_3POINT](x, curve);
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
