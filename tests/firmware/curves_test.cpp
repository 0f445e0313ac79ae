// Curve evaluation, point counts, names and the record layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "curves.h"

namespace {

Curve make_curve(uint8_t type, bool smooth, std::initializer_list<int> points) {
    Curve c;
    std::memset(&c, 0, sizeof(c));
    c.type = type & 0x7f;
    c.smooth = smooth ? 1 : 0;
    int i = 0;
    for (int p : points)
        c.points[i++] = static_cast<int8_t>(p);
    return c;
}

struct Case {
    const char *what;
    uint8_t type;
    bool smooth;
    std::initializer_list<int> points;
    int32_t input;
    int32_t expected;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.what << " @ " << c.input; }

class CurveEvaluate : public ::testing::TestWithParam<Case> {};

TEST_P(CurveEvaluate, GivesExpectedOutput) {
    const Case &c = GetParam();
    EXPECT_EQ(CURVE_Evaluate(c.input, make_curve(c.type, c.smooth, c.points)), c.expected);
}

const Case kCases[] = {
    // 1-to-1 passes everything, even beyond full scale.
    {"none", CURVE_NONE, false, {}, 15000, 15000},
    {"none", CURVE_NONE, false, {}, -15000, -15000},
    {"none", CURVE_NONE, false, {}, -10000, -10000},
    {"none", CURVE_NONE, false, {}, 0, 0},
    {"none", CURVE_NONE, false, {}, 10000, 10000},

    {"fixed", CURVE_FIXED, false, {}, -10000, 10000},
    {"fixed", CURVE_FIXED, false, {}, 0, 10000},
    {"fixed", CURVE_FIXED, false, {}, 10000, 10000},
    {"fixed", CURVE_FIXED, false, {}, -20000, 10000},

    {"min/max 0", CURVE_MIN_MAX, false, {0}, -10000, -10000},
    {"min/max 0", CURVE_MIN_MAX, false, {0}, -1, -10000},
    {"min/max 0", CURVE_MIN_MAX, false, {0}, 0, 10000},
    {"min/max 0", CURVE_MIN_MAX, false, {0}, 10000, 10000},
    {"min/max 50", CURVE_MIN_MAX, false, {50}, 4999, -10000},
    {"min/max 50", CURVE_MIN_MAX, false, {50}, 5000, 10000},

    {"zero/max 0", CURVE_ZERO_MAX, false, {0}, -10000, 0},
    {"zero/max 0", CURVE_ZERO_MAX, false, {0}, -1, 0},
    {"zero/max 0", CURVE_ZERO_MAX, false, {0}, 0, 10000},
    {"zero/max 0", CURVE_ZERO_MAX, false, {0}, 10000, 10000},
    {"zero/max -20", CURVE_ZERO_MAX, false, {-20}, -2001, 0},
    {"zero/max -20", CURVE_ZERO_MAX, false, {-20}, -2000, 10000},

    {"> 0 at 50", CURVE_GREATER_THAN_0, false, {50}, -10000, 0},
    {"> 0 at 50", CURVE_GREATER_THAN_0, false, {50}, 0, 0},
    {"> 0 at 50", CURVE_GREATER_THAN_0, false, {50}, 4000, 0},
    {"> 0 at 50", CURVE_GREATER_THAN_0, false, {50}, 5000, 0},
    {"> 0 at 50", CURVE_GREATER_THAN_0, false, {50}, 7500, 5000},
    {"> 0 at 50", CURVE_GREATER_THAN_0, false, {50}, 10000, 10000},
    {"> 0 at 50 clamps", CURVE_GREATER_THAN_0, false, {50}, 15000, 10000},
    {"> 0 at 0", CURVE_GREATER_THAN_0, false, {0}, 5000, 5000},
    {"> 0 at -100", CURVE_GREATER_THAN_0, false, {-100}, -10000, 0},
    {"> 0 at -100", CURVE_GREATER_THAN_0, false, {-100}, 0, 5000},
    {"> 0 at 100", CURVE_GREATER_THAN_0, false, {100}, 10000, 0},
    {"> 0 at 100", CURVE_GREATER_THAN_0, false, {100}, 9999, 0},

    {"< 0 at 0", CURVE_LESS_THAN_0, false, {0}, -10000, -10000},
    {"< 0 at 0", CURVE_LESS_THAN_0, false, {0}, -5000, -5000},
    {"< 0 at 0", CURVE_LESS_THAN_0, false, {0}, 0, 0},
    {"< 0 at 0", CURVE_LESS_THAN_0, false, {0}, 10000, 0},
    {"< 0 at 0 clamps", CURVE_LESS_THAN_0, false, {0}, -30000, -10000},
    {"< 0 at -50", CURVE_LESS_THAN_0, false, {-50}, -7500, -5000},
    {"< 0 at -50", CURVE_LESS_THAN_0, false, {-50}, -4000, 0},
    {"< 0 at -100", CURVE_LESS_THAN_0, false, {-100}, -10000, 0},

    {"absval 0", CURVE_ABSVAL, false, {0}, -10000, 10000},
    {"absval 0", CURVE_ABSVAL, false, {0}, -5000, 5000},
    {"absval 0", CURVE_ABSVAL, false, {0}, 0, 0},
    {"absval 0", CURVE_ABSVAL, false, {0}, 5000, 5000},
    {"absval 0", CURVE_ABSVAL, false, {0}, 10000, 10000},
    {"absval 50", CURVE_ABSVAL, false, {50}, -10000, 10000},
    {"absval 50", CURVE_ABSVAL, false, {50}, 0, 3333},
    {"absval 50", CURVE_ABSVAL, false, {50}, 5000, 0},
    {"absval 50", CURVE_ABSVAL, false, {50}, 7500, 5000},
    {"absval 50", CURVE_ABSVAL, false, {50}, 10000, 10000},
    {"absval 100", CURVE_ABSVAL, false, {100}, 0, 5000},
    {"absval 100", CURVE_ABSVAL, false, {100}, 10000, 0},

    // Expo: point 0 shapes the positive side, point 1 the negative side.
    {"expo 50/50", CURVE_EXPO, false, {50, 50}, -10000, -10000},
    {"expo 50/50", CURVE_EXPO, false, {50, 50}, -5000, -3125},
    {"expo 50/50", CURVE_EXPO, false, {50, 50}, 0, 0},
    {"expo 50/50", CURVE_EXPO, false, {50, 50}, 5000, 3125},
    {"expo 50/50", CURVE_EXPO, false, {50, 50}, 10000, 10000},
    {"expo 50/50 clamps", CURVE_EXPO, false, {50, 50}, 12000, 10000},
    {"expo 50/0", CURVE_EXPO, false, {50, 0}, -5000, -5000},
    {"expo -50/-50", CURVE_EXPO, false, {-50, -50}, 5000, 6875},
    {"expo -50/-50", CURVE_EXPO, false, {-50, -50}, -5000, -6875},
    {"expo -50/-50", CURVE_EXPO, false, {-50, -50}, 0, 0},
    {"expo -50/-50", CURVE_EXPO, false, {-50, -50}, -10000, -10000},
    {"expo 100", CURVE_EXPO, false, {100, 0}, 2000, 80},
    {"expo 0", CURVE_EXPO, false, {0, 0}, 4321, 4321},
    {"expo 0 clamps", CURVE_EXPO, false, {0, 0}, -10001, -10000},
    {"expo smooth flag ignored", CURVE_EXPO, true, {50, 50}, 5000, 3125},
    // Points past +-100 % act as +-100 % (the curve stays monotone and within full scale).
    {"expo 127", CURVE_EXPO, false, {127, 0}, 2000, 80},
    {"expo -128", CURVE_EXPO, false, {0, -128}, -10000, -10000},

    // Deadband widths are unsigned tenths of a percent.
    {"deadband 10.0", CURVE_DEADBAND, false, {100, 100}, 0, 0},
    {"deadband 10.0", CURVE_DEADBAND, false, {100, 100}, 500, 0},
    {"deadband 10.0", CURVE_DEADBAND, false, {100, 100}, -500, 0},
    {"deadband 10.0", CURVE_DEADBAND, false, {100, 100}, 999, 0},
    {"deadband 10.0", CURVE_DEADBAND, false, {100, 100}, -999, 0},
    {"deadband 10.0", CURVE_DEADBAND, false, {100, 100}, 1000, 0},
    {"deadband 10.0", CURVE_DEADBAND, false, {100, 100}, 5500, 4999},
    {"deadband 10.0", CURVE_DEADBAND, false, {100, 100}, -5500, -4999},
    {"deadband 10.0", CURVE_DEADBAND, false, {100, 100}, 10000, 10000},
    {"deadband 10.0", CURVE_DEADBAND, false, {100, 100}, -10000, -10000},
    {"deadband 10.0 clamps", CURVE_DEADBAND, false, {100, 100}, 20000, 10000},
    {"deadband 10.0/0", CURVE_DEADBAND, false, {100, 0}, -5500, -5500},
    {"deadband 20.0 (byte 200)", CURVE_DEADBAND, false, {200, 0}, 1999, 0},
    {"deadband 20.0 (byte 200)", CURVE_DEADBAND, false, {200, 0}, 6000, 4999},

    // Straight segments interpolate in whole percent, truncating toward zero.
    {"3pt 0,50,100", CURVE_3POINT, false, {0, 50, 100}, -10000, 0},
    {"3pt 0,50,100", CURVE_3POINT, false, {0, 50, 100}, -5000, 2500},
    {"3pt 0,50,100", CURVE_3POINT, false, {0, 50, 100}, 0, 5000},
    {"3pt 0,50,100", CURVE_3POINT, false, {0, 50, 100}, 10000, 10000},
    {"3pt 0,50,100 clamps", CURVE_3POINT, false, {0, 50, 100}, 10500, 10000},
    {"3pt falling", CURVE_3POINT, false, {100, 0, -100}, -3333, 3400},
    {"5pt", CURVE_5POINT, false, {-100, -100, 0, 100, 100}, 2500, 5000},
    {"5pt", CURVE_5POINT, false, {-100, -100, 0, 100, 100}, -10000, -10000},
    {"5pt", CURVE_5POINT, false, {-100, -100, 0, 100, 100}, 0, 0},
    {"5pt", CURVE_5POINT, false, {-100, -100, 0, 100, 100}, 10000, 10000},
    {"7pt", CURVE_7POINT, false, {-100, -60, -30, 0, 30, 60, 100}, -10000, -10000},
    {"7pt", CURVE_7POINT, false, {-100, -60, -30, 0, 30, 60, 100}, -6650, -6100},
    {"7pt", CURVE_7POINT, false, {-100, -60, -30, 0, 30, 60, 100}, 0, 0},
    {"7pt", CURVE_7POINT, false, {-100, -60, -30, 0, 30, 60, 100}, 9000, 8900},
    {"7pt", CURVE_7POINT, false, {-100, -60, -30, 0, 30, 60, 100}, 9900, 10000},
    {"7pt past last segment", CURVE_7POINT, false, {-100, -60, -30, 0, 30, 60, 100}, 9950, 10000},
    {"7pt", CURVE_7POINT, false, {-100, -60, -30, 0, 30, 60, 100}, 10000, 10000},
    {"9pt", CURVE_9POINT, false, {-100, -75, -50, -25, 0, 25, 50, 75, 100}, 1234, 1200},
    {"9pt", CURVE_9POINT, false, {-100, -75, -50, -25, 0, 25, 50, 75, 100}, -10000, -10000},
    {"9pt", CURVE_9POINT, false, {-100, -75, -50, -25, 0, 25, 50, 75, 100}, 10000, 10000},
    {"11pt", CURVE_11POINT, false, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, -9000, 500},
    {"11pt", CURVE_11POINT, false, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 0, 5000},
    {"13pt", CURVE_13POINT, false, {-60, -50, -40, -30, -20, -10, 0, 10, 20, 30, 40, 50, 60}, -8300, -5000},
    {"13pt", CURVE_13POINT, false, {-60, -50, -40, -30, -20, -10, 0, 10, 20, 30, 40, 50, 60}, 0, 0},
    {"13pt past last segment",
     CURVE_13POINT,
     false,
     {-60, -50, -40, -30, -20, -10, 0, 10, 20, 30, 40, 50, 60},
     9950,
     6000},
    {"13pt", CURVE_13POINT, false, {-60, -50, -40, -30, -20, -10, 0, 10, 20, 30, 40, 50, 60}, -10000, -6000},

    // Smooth: the monotone cubic spline.
    {"3pt smooth", CURVE_3POINT, true, {0, 50, 100}, -5000, 2500},
    {"3pt smooth", CURVE_3POINT, true, {-100, 0, 100}, 5000, 5000},
    {"3pt smooth", CURVE_3POINT, true, {-100, 0, 100}, -10000, -10000},
    {"3pt smooth", CURVE_3POINT, true, {-100, 0, 100}, 0, 0},
    {"3pt smooth", CURVE_3POINT, true, {-100, 0, 100}, 10000, 10000},
    {"3pt smooth clamps", CURVE_3POINT, true, {-100, 0, 100}, -16000, -10000},
    {"5pt smooth", CURVE_5POINT, true, {-100, -100, 0, 100, 100}, 2500, 6250},
    {"5pt smooth", CURVE_5POINT, true, {-100, -100, 0, 100, 100}, -2500, -6250},
    {"5pt smooth", CURVE_5POINT, true, {-100, -100, 0, 100, 100}, -10000, -10000},
    {"5pt smooth", CURVE_5POINT, true, {-100, -100, 0, 100, 100}, 0, 0},
    {"5pt smooth", CURVE_5POINT, true, {-100, -100, 0, 100, 100}, 10000, 10000},
    {"13pt smooth",
     CURVE_13POINT,
     true,
     {-60, -50, -40, -30, -20, -10, 0, 10, 20, 30, 40, 50, 60},
     10000,
     6000},

    // Unknown types pass the clamped input.
    {"type 15", 15, false, {50, 50}, 15000, 10000},
    {"type 127", 127, true, {50, 50}, -3000, -3000},
};

INSTANTIATE_TEST_SUITE_P(Table, CurveEvaluate, ::testing::ValuesIn(kCases));

int multipoint_count(uint8_t type) { return 2 * type - 15; }
int spacing(int n) { return 20000 / (n - 1); }

// Monotone curves that stress the tangent rules: flat stretches, a shallow segment between steep
// ones, points at the ends of the range.
const std::vector<std::vector<int>> kMonotone13 = {
    {-100, -100, -90, -20, -18, -17, 0, 1, 60, 61, 61, 99, 100},
    {-100, -50, -45, 5, 6, 56, 57, 58, 100, 100, 100, 100, 100},
    {100, 100, 99, 50, 49, 0, 0, 0, -1, -60, -61, -100, -100},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
    {-100, -99, -98, -97, 97, 98, 99, 100, 100, 100, 100, 100, 100},
    {-127, -127, -126, 0, 126, 127, 127, 127, 127, 127, 127, 127, 127},
};

TEST(CurveSpline, ThirteenPointsStayMonotoneAndPassThroughThePoints) {
    for (const auto &pts : kMonotone13) {
        Curve c = make_curve(CURVE_13POINT, true, {});
        for (int i = 0; i < MAX_POINTS; i++)
            c.points[i] = static_cast<int8_t>(pts[i]);
        bool rising = pts.back() >= pts.front();
        int32_t prev = CURVE_Evaluate(-10000, c);
        EXPECT_EQ(prev, pts[0] * 100);
        for (int32_t x = -9999; x <= 10000; x++) {
            int32_t y = CURVE_Evaluate(x, c);
            ASSERT_TRUE(rising ? y >= prev : y <= prev) << "x=" << x << " y=" << y << " prev=" << prev;
            prev = y;
        }
        // The last segment is stretched to end at exactly full scale.
        for (int i = 0; i < MAX_POINTS - 1; i++)
            EXPECT_EQ(CURVE_Evaluate(i * spacing(MAX_POINTS) - 10000, c), pts[i] * 100) << "point " << i;
        EXPECT_EQ(CURVE_Evaluate(10000, c), pts.back() * 100);
    }
}

// Deterministic monotone point sets for every multi-point type, smooth and straight.
TEST(CurveSpline, EveryMultiPointTypeStaysMonotone) {
    uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    for (uint8_t type = CURVE_3POINT; type <= CURVE_13POINT; type++) {
        int n = multipoint_count(type);
        for (int trial = 0; trial < 40; trial++) {
            Curve c = make_curve(type, trial % 2 == 0, {});
            int v = -100 + next(60);
            for (int i = 0; i < n; i++) {
                if (next(3) != 0) v += next(1 + (100 - v) / (n - i) * 2);
                if (v > 100) v = 100;
                c.points[i] = static_cast<int8_t>(v);
            }
            int32_t prev = CURVE_Evaluate(-10000, c);
            for (int32_t x = -10000; x <= 10000; x += 7) {
                int32_t y = CURVE_Evaluate(x, c);
                ASSERT_GE(y, prev) << "type " << int(type) << " trial " << trial << " x=" << x;
                prev = y;
            }
        }
    }
}

TEST(CurveSpline, ZigzagStaysBetweenNeighbouringPoints) {
    Curve c = make_curve(CURVE_13POINT, true, {-100, 100, -100, 100, 0, 10, -10, 90, 80, 100, -100, 0, 0});
    int s = spacing(MAX_POINTS);
    for (int32_t x = -10000; x <= 10000; x++) {
        int i = (x + 10000) / s;
        if (i > MAX_POINTS - 2) i = MAX_POINTS - 2;
        int lo = std::min(c.points[i], c.points[i + 1]) * 100,
            hi = std::max(c.points[i], c.points[i + 1]) * 100;
        int32_t y = CURVE_Evaluate(x, c);
        ASSERT_TRUE(y >= lo && y <= hi) << "x=" << x << " y=" << y;
    }
}

TEST(CurveNumPoints, ByType) {
    const unsigned expected[] = {0, 0, 1, 1, 1, 1, 1, 2, 2, 3, 5, 7, 9, 11, 13};
    for (uint8_t type = 0; type <= CURVE_MAX; type++) {
        EXPECT_EQ(CURVE_NumPoints(make_curve(type, false, {})), expected[type]) << int(type);
        EXPECT_EQ(CURVE_NumPoints(make_curve(type, true, {})), expected[type]) << int(type);
    }
    EXPECT_EQ(CURVE_NumPoints(make_curve(15, false, {})), 0u);
    EXPECT_EQ(CURVE_NumPoints(make_curve(127, true, {})), 0u);
}

TEST(CurveName, ByType) {
    const char *expected[] = {"1-to-1",  "Fixed",   "Min/Max", "Zero/Max", "> 0",
                              "< 0",     "ABSVAL",  "EXPO 0",  "Deadband", "3 Point",
                              "5 Point", "7 Point", "9 Point", "11 Point", "13 Point"};
    char buf[CURVE_NAME_LEN];
    for (uint8_t type = 0; type <= CURVE_MAX; type++)
        EXPECT_STREQ(CURVE_GetName(buf, make_curve(type, false, {})), expected[type]) << int(type);
    EXPECT_STREQ(CURVE_GetName(buf, make_curve(15, false, {})), "Unknown");
    EXPECT_STREQ(CURVE_GetName(buf, make_curve(127, true, {})), "Unknown");
}

TEST(CurveName, ExpoCarriesPointZeroAndFitsTheBuffer) {
    char buf[CURVE_NAME_LEN];
    EXPECT_STREQ(CURVE_GetName(buf, make_curve(CURVE_EXPO, false, {50, -20})), "EXPO 50");
    EXPECT_STREQ(CURVE_GetName(buf, make_curve(CURVE_EXPO, false, {-100, 0})), "EXPO -100");
    EXPECT_STREQ(CURVE_GetName(buf, make_curve(CURVE_EXPO, false, {-128, 0})), "EXPO -128");
    // The expo name is written into the caller's buffer; a short buffer gets a cut, terminated text.
    char small[7];
    std::memset(small, 'x', sizeof(small));
    const char *name = CURVE_GetName(small, make_curve(CURVE_EXPO, false, {-100, 0}));
    EXPECT_EQ(name, small);
    EXPECT_STREQ(name, "EXPO -");
}

TEST(CurveRecord, TypeInLowBitsSmoothInTopBitPointsFollow) {
    static_assert(offsetof(Curve, points) == 1);
    Curve c = make_curve(CURVE_EXPO, true, {-1, 2});
    unsigned char bytes[sizeof(Curve)];
    std::memcpy(bytes, &c, sizeof(c));
    EXPECT_EQ(bytes[0], 0x87);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x02);

    const unsigned char raw[sizeof(Curve)] = {0x0E, 10, 20};
    std::memcpy(&c, raw, sizeof(c));
    EXPECT_EQ(c.type, CURVE_13POINT);
    EXPECT_EQ(c.smooth, 0);
    EXPECT_EQ(c.points[1], 20);
}

} // namespace
