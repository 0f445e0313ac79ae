// Fuzzes curve evaluation with arbitrary curve records and inputs: the output must stay within the
// range the curve's type allows, and keep its order where the curve is monotone (straight segments
// only: the smooth curve's rounding may step back by a few units).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "curves.h"

namespace {

volatile int32_t sink;

void check(bool ok) {
    if (!ok) __builtin_trap();
}

int32_t clamp_full(int64_t x) { return static_cast<int32_t>(std::clamp<int64_t>(x, -10000, 10000)); }

// +1: never falls as the input rises; -1: never rises; 0: no order to check.
int direction(const Curve &c) {
    switch (c.type) {
    case CURVE_ABSVAL:
        return 0;
    case CURVE_3POINT:
    case CURVE_5POINT:
    case CURVE_7POINT:
    case CURVE_9POINT:
    case CURVE_11POINT:
    case CURVE_13POINT: {
        if (c.smooth) return 0;
        int n = static_cast<int>(CURVE_NumPoints(c));
        bool up = true, down = true;
        for (int i = 1; i < n; i++) {
            up = up && c.points[i] >= c.points[i - 1];
            down = down && c.points[i] <= c.points[i - 1];
        }
        return up ? 1 : down ? -1 : 0;
    }
    default:
        return 1;
    }
}

void check_range(const Curve &c, int32_t x, int32_t y) {
    if (c.type == CURVE_NONE) return check(y == x);
    if (c.type > CURVE_MAX) return check(y == clamp_full(x));
    unsigned n = CURVE_NumPoints(c);
    if (c.type >= CURVE_3POINT && c.smooth) {
        // Each segment of the spline is monotone between its two points but for rounding, which
        // passes them by a few units at most.
        const int32_t xc = clamp_full(x), s = 20000 / static_cast<int32_t>(n - 1);
        int32_t i = xc > -10000 ? (xc + 9999) / s : 0;
        i = std::min(i, static_cast<int32_t>(n) - 2);
        const int32_t a = c.points[i] * 100, b = c.points[i + 1] * 100, slack = 20;
        return check(y >= std::min(a, b) - slack && y <= std::max(a, b) + slack);
    }
    if (c.type >= CURVE_3POINT) {
        int lo = *std::min_element(c.points, c.points + n), hi = *std::max_element(c.points, c.points + n);
        return check(y >= lo * 100 && y <= hi * 100);
    }
    check(y >= -10000 && y <= 10000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < sizeof(Curve)) return 0;
    Curve c;
    std::memcpy(&c, data, sizeof(c));
    data += sizeof(c);
    size -= sizeof(c);

    int32_t inputs[32];
    size_t count = 0;
    for (; count < 32 && size >= 4; count++, data += 4, size -= 4)
        std::memcpy(&inputs[count], data, 4);
    if (count == 0) return 0;

    int dir = direction(c);
    uint32_t acc = 0;
    for (size_t i = 0; i < count; i++) {
        int32_t x = inputs[i];
        int32_t y = CURVE_Evaluate(x, c);
        check_range(c, x, y);
        acc += static_cast<uint32_t>(y);
        // Neighbouring inputs catch small backward steps of the curve.
        if (dir != 0 && x < INT32_MAX && c.type != CURVE_NONE) {
            int32_t y1 = CURVE_Evaluate(x + 1, c);
            check(dir > 0 ? y1 >= y : y1 <= y);
            acc += static_cast<uint32_t>(y1);
        }
    }
    if (dir != 0 && c.type != CURVE_NONE) {
        std::sort(inputs, inputs + count);
        int32_t prev = CURVE_Evaluate(inputs[0], c);
        for (size_t i = 1; i < count; i++) {
            int32_t y = CURVE_Evaluate(inputs[i], c);
            check(dir > 0 ? y >= prev : y <= prev);
            prev = y;
        }
        acc += static_cast<uint32_t>(prev);
    }
    char name[CURVE_NAME_LEN];
    const char *text = CURVE_GetName(name, c);
    check(text != nullptr && std::strlen(text) < CURVE_NAME_LEN);
    sink = static_cast<int32_t>(acc + CURVE_NumPoints(c) + static_cast<unsigned char>(text[0]));
    return 0;
}
