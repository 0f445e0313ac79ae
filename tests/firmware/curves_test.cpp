// Curve evaluation, point counts, names and the record layout.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "curves.h"

namespace {

// Builds a record from whole-percent points. Points not given stay 0, which the name and
// point-count tests rely on when they pass an empty list. The list is not checked against
// MAX_POINTS, so the caller must not pass more than that.
Curve make_curve(uint8_t type, bool smooth, std::initializer_list<int> points) {
    Curve c;
    std::memset(&c, 0, sizeof(c));
    // The type has only seven bits, since the eighth bit of the same byte is the smooth flag.
    c.type = type & 0x7f;
    c.smooth = smooth ? 1 : 0;
    int i = 0;
    // Points are stored as signed bytes, so a value above 127 changes sign: 200 is kept as -56.
    // The deadband rows use this to check that the width is read back as an unsigned byte.
    for (int p : points)
        c.points[i++] = static_cast<int8_t>(p);
    return c;
}

// One row of the evaluation table. Input and expected output are in hundredths of a percent, so
// 10000 is full scale, while the points are whole percent: a point of 50 stands for 5000.
struct Case {
    const char *what;
    uint8_t type;
    // Chooses between straight segments and the spline for the multi-point types. With the points
    // -100, -100, 0, 100, 100 an input of 2500 gives 5000 on the straight segment and 6250 on the
    // spline.
    bool smooth;
    // A copy of a row shares the list's backing array instead of copying it. That works for the
    // rows of kCases, whose arrays live as long as the program; a row built inside a function
    // would leave its copies pointing at a dead array.
    std::initializer_list<int> points;
    int32_t input;
    int32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// It makes a failing row print as, for example, expo 50/50 @ 5000 instead of as raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.what << " @ " << c.input; }

// The fixture holds no state; it only ties the parameter type to the test below.
class CurveEvaluate : public ::testing::TestWithParam<Case> {};

TEST_P(CurveEvaluate, GivesExpectedOutput) {
    const Case &c = GetParam();
    EXPECT_EQ(CURVE_Evaluate(c.input, make_curve(c.type, c.smooth, c.points)), c.expected);
}

// Some rows worked out. "> 0 at 50" starts at 5000 and stretches the rest to full scale: (7500 -
// 5000) * 10000 / 5000 = 5000. "absval 50" at 0 lies 5000 into a side 15000 wide, which gives
// 3333. Expo 50 at 5000 is half linear and half cubic, 2500 + 625 = 3125. The falling line at
// -3333 moves 66 whole percent down from 100 and gives 3400. Deadband at 5500 would be exactly
// 5000, but truncation on the way leaves 4999.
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

    // Smooth: the cubic spline (more in the table below).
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

// Turns each row into a test of its own, named by its index in kCases, so inserting a row in the
// middle renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Table, CurveEvaluate, ::testing::ValuesIn(kCases));

// Number of points for the multi-point types, whose values run from 9 to 14: 2 * 9 - 15 = 3 and 2
// * 14 - 15 = 13. It means nothing for smaller types; type_for below is the inverse.
int multipoint_count(uint8_t type) { return 2 * type - 15; }

// Smooth curves against values worked out independently from the fixed-point steps (tangents from
// the integer secants, t^2, t^3 and each tangent term truncated toward zero). Point sets monotone
// and not, inputs at and between the points, just inside the segment ends, at and beyond full
// scale. For 7 and 13 points the points stand at multiples of the truncated spacing (3333, 1666),
// and the last segment stretches to 10000.
struct SplineSet {
    // Names the point set in a failure message, next to the input that failed.
    const char *what;
    // The number of points selects the curve type through type_for, so it must be odd and lie
    // between 3 and 13.
    std::vector<int> points;
    // Inputs beyond full scale are clamped first, so even INT32_MIN must give the value of the
    // first point.
    std::vector<std::pair<int32_t, int32_t>> values; // input, output
};

// One row of pairs per line reads better than one pair per line.
// clang-format off
const SplineSet kSplines[] = {
    {"3pt rising line",
     {0, 50, 100},
     {{-15000, 0}, {-10000, 0}, {-9999, 0}, {-7500, 1250}, {-5000, 2500}, {-1234, 4379}, {0, 5000},
      {1, 5000}, {3333, 6665}, {5000, 7500}, {9999, 10000}, {10000, 10000}, {12000, 10000}}},
    // The middle tangent is held to three times the shallow secant.
    {"3pt steep then shallow",
     {-100, 90, 100},
     {{-10000, -10000}, {-6000, -877}, {-2500, 6500}, {-1, 9000}, {0, 9000}, {1, 9000}, {2500, 9537},
      {7777, 9853}, {10000, 10000}}},
    {"3pt valley",
     {100, -100, 100},
     {{-10000, 10000}, {-7500, 4062}, {-5000, -2500}, {-2000, -8574}, {0, -10000}, {2000, -8574},
      {5000, -2500}, {8888, 7539}, {10000, 10000}, {2147483647, 10000}}},
    // Just below 0 the truncated tangent term leaves -9 instead of 0.
    {"5pt flat ends",
     {-100, -100, 0, 100, 100},
     {{-10000, -10000}, {-7500, -10000}, {-5000, -10000}, {-4999, -10000}, {-2500, -6250}, {-1, -9},
      {0, 0}, {1250, 2968}, {2500, 6250}, {3750, 8906}, {5000, 10000}, {7500, 10000}, {10000, 10000}}},
    {"5pt zigzag",
     {-100, 100, -50, 50, 0},
     {{-10000, -10000}, {-8000, -97}, {-5000, 10000}, {-3000, 4741}, {-2500, 2500}, {0, -5000},
      {1, -5000}, {2500, 0}, {4321, 4501}, {5000, 5000}, {6000, 4643}, {9999, 4}, {10000, 0},
      {INT32_MIN, -10000}}},
    {"5pt falling",
     {100, 80, 20, -90, -100},
     {{-10000, 10000}, {-7500, 9249}, {-5000, 8000}, {-2500, 5561}, {0, 2000}, {2500, -4188},
      {5000, -9000}, {6000, -9455}, {7500, -9749}, {10000, -10000}}},
    {"7pt",
     {-100, -60, -30, 0, 30, 60, 100},
     {{-10000, -10000}, {-8333, -7934}, {-6667, -6000}, {-6650, -5983}, {-3333, -3000}, {0, 0},
      {3333, 3000}, {5000, 4438}, {6665, 6000}, {6666, 6000}, {8333, 7934}, {9950, 9938}, {10000, 10000},
      {15000, 10000}}},
    {"13pt monotone with flats",
     {-100, -100, -90, -20, -18, -17, 0, 1, 60, 61, 61, 99, 100},
     {{-10000, -10000}, {-9167, -10000}, {-8334, -10000}, {-8000, -9994}, {-7500, -9890},
      {-6668, -9000}, {-6000, -6138}, {-5002, -2000}, {-4000, -1832}, {-1000, -1084}, {0, 0},
      {500, 47},        {1666, 100},    {2500, 3077},   {3332, 6000},   {4165, 6087},
      {5000, 6100},     {6664, 6100},   {7000, 6498},   {8326, 9900},   {8327, 9900},
      {9000, 9969},     {9999, 10000},  {10000, 10000}, {11000, 10000}}},
    {"13pt zigzag",
     {-100, 100, -100, 100, 0, 10, -10, 90, 80, 100, -100, 0, 0},
     {{-10000, -10000}, {-9500, -2613}, {-8334, 10000}, {-7500, 0},    {-6668, -10000},
      {-5500, 5703},    {-5002, 10000}, {-4200, 5292},  {-3336, 0},    {-2000, 898},
      {-1670, 1000},    {-800, -66},    {-4, -1000},    {900, 4625},   {1666, 9000},
      {2400, 8585},     {3332, 8000},   {4000, 8714},   {4998, 10000}, {6000, -3046},
      {6664, -10000},   {7500, -4941},  {8326, 0},      {9100, 0},     {10000, 0}}},
    // Points past +-100 %, as a model file may carry them.
    {"13pt int8 extremes",
     {-127, -127, -126, 0, 126, 127, 127, 127, 127, 127, 127, 127, 127},
     {{-20000, -12700}, {-10000, -12700}, {-9000, -12700}, {-8334, -12700}, {-7800, -12696},
      {-7500, -12689},  {-6668, -12600},  {-5835, -7900},  {-5002, 0},      {-4500, 4646},
      {-3336, 12600},   {-1000, 12700},   {0, 12700},      {5000, 12700},   {10000, 12700}}},
};
// clang-format on

uint8_t type_for(size_t num_points) { return static_cast<uint8_t>((num_points + 15) / 2); }

// One value followed by hand: "3pt valley" at -7500 is a quarter of the way from 100 to -100. The
// two points contribute 84.375 - 15.625 = 68.75. The end tangent is the secant, -200, and adds
// -200 * 0.140625 = -28.125, while the middle tangent is 0 because the direction turns there. The
// sum of 40.625 percent is expected as 4062.
TEST(CurveSpline, MatchesTheFixedPointSteps) {
    for (const SplineSet &set : kSplines) {
        // Starts without points because make_curve takes an initializer list, which cannot be made
        // from a vector; the loop then fills them in.
        Curve c = make_curve(type_for(set.points.size()), true, {});
        for (size_t i = 0; i < set.points.size(); i++)
            c.points[i] = static_cast<int8_t>(set.points[i]);
        for (auto [x, y] : set.values)
            EXPECT_EQ(CURVE_Evaluate(x, c), y) << set.what << " @ " << x;
    }
}

// At a point the lower segment ends with t = 1.0, where the truncated basis still gives exactly
// the point: every type, at the truncated point positions, and the last point at full scale.
TEST(CurveSpline, PassesThroughEveryPoint) {
    // Each type uses the first n entries, so the later ones only matter for the larger types. The
    // set changes direction often and includes both int8 extremes; -128 has to come out as -12800,
    // which shows that the spline's output is not held to full scale.
    const int pts[MAX_POINTS] = {-100, 37, -5, 100, 99, -64, 0, 12, -128, 127, 50, -1, 80};
    for (uint8_t type = CURVE_3POINT; type <= CURVE_13POINT; type++) {
        // The spacing is truncated just as the evaluation does it: 3333 for 7 points and 1666 for
        // 13.
        const int n = multipoint_count(type), s = 20000 / (n - 1);
        Curve c = make_curve(type, true, {});
        for (int i = 0; i < n; i++)
            c.points[i] = static_cast<int8_t>(pts[i]);
        // Stops before the last point, since its truncated position falls short of full scale: for
        // 7 points 6 * 3333 - 10000 is 9998. That point is checked at 10000 instead.
        for (int i = 0; i < n - 1; i++)
            EXPECT_EQ(CURVE_Evaluate(i * s - 10000, c), pts[i] * 100) << n << " points, point " << i;
        EXPECT_EQ(CURVE_Evaluate(10000, c), pts[n - 1] * 100) << n << " points, last point";
    }
}

// Deterministic monotone point sets for every multi-point type: straight segments never step back.
TEST(CurveSegments, MonotonePointsGiveAMonotoneCurve) {
    // A fixed seed makes every run use the same curves, so a reported type and trial can be
    // reproduced.
    uint32_t seed = 12345;
    // Returns a number from 0 to range - 1; range must be at least 1, or the modulo divides by
    // zero.
    auto next = [&seed](int range) {
        // The unsigned product wraps modulo 2^32, which is well defined and is what this kind of
        // generator counts on.
        seed = seed * 1103515245u + 12345u;
        // Uses the upper half because the low bits of such a generator repeat after a short
        // period.
        return static_cast<int>((seed >> 16) % static_cast<uint32_t>(range));
    };
    for (uint8_t type = CURVE_3POINT; type <= CURVE_13POINT; type++) {
        int n = multipoint_count(type);
        for (int trial = 0; trial < 20; trial++) {
            Curve c = make_curve(type, false, {});
            // Starts somewhere from -100 to -41, which leaves room to rise.
            int v = -100 + next(60);
            for (int i = 0; i < n; i++) {
                // About one time in three the value stays put, which produces flat segments.
                // Otherwise the step goes up to about twice the average rise still available: with
                // v = -100 and 3 points left, 200 / 3 * 2 = 132, so it is 0 to 132. The 1 added
                // keeps the range positive when v has reached 100.
                if (next(3) != 0) v += next(1 + (100 - v) / (n - i) * 2);
                // Double-sized steps can overshoot. The cap keeps the points within full scale and
                // also keeps 100 - v from going negative in the next step.
                if (v > 100) v = 100;
                c.points[i] = static_cast<int8_t>(v);
            }
            // Evaluated at the first x of the loop, so the first comparison is between equal
            // values.
            int32_t prev = CURVE_Evaluate(-10000, c);
            // A step of 7 does not divide the point spacings, so the samples fall at changing
            // places within the segments. The last x reached is 9999.
            for (int32_t x = -10000; x <= 10000; x += 7) {
                int32_t y = CURVE_Evaluate(x, c);
                // ASSERT ends the test at the first step back instead of reporting every later
                // sample. The cast makes the uint8_t type print as a number, not as a character.
                ASSERT_GE(y, prev) << "type " << int(type) << " trial " << trial << " x=" << x;
                prev = y;
            }
        }
    }
}

TEST(CurveNumPoints, ByType) {
    // Indexed by the numeric curve type, so the order must follow the type values and there must
    // be an entry for each one up to and including CURVE_MAX. From index 9 on the counts agree
    // with multipoint_count.
    const unsigned expected[] = {0, 0, 1, 1, 1, 1, 1, 2, 2, 3, 5, 7, 9, 11, 13};
    for (uint8_t type = 0; type <= CURVE_MAX; type++) {
        EXPECT_EQ(CURVE_NumPoints(make_curve(type, false, {})), expected[type]) << int(type);
        // The smooth bit shares a byte with the type and must not affect the count.
        EXPECT_EQ(CURVE_NumPoints(make_curve(type, true, {})), expected[type]) << int(type);
    }
    EXPECT_EQ(CURVE_NumPoints(make_curve(15, false, {})), 0u);
    // 127 is the largest type seven bits can hold, here with the smooth bit set as well, so the
    // whole first byte is 0xFF.
    EXPECT_EQ(CURVE_NumPoints(make_curve(127, true, {})), 0u);
}

TEST(CurveName, ByType) {
    // Indexed by type like the table of counts. The expo entry ends in 0 because the curves built
    // here have all points at zero.
    const char *expected[] = {"1-to-1",  "Fixed",   "Min/Max", "Zero/Max", "> 0",
                              "< 0",     "ABSVAL",  "EXPO 0",  "Deadband", "3 Point",
                              "5 Point", "7 Point", "9 Point", "11 Point", "13 Point"};
    // Reused for all the calls, which works because each name is compared before the next call can
    // overwrite it.
    char buf[CURVE_NAME_LEN];
    for (uint8_t type = 0; type <= CURVE_MAX; type++)
        EXPECT_STREQ(CURVE_GetName(buf, make_curve(type, false, {})), expected[type]) << int(type);
    EXPECT_STREQ(CURVE_GetName(buf, make_curve(15, false, {})), "Unknown");
    EXPECT_STREQ(CURVE_GetName(buf, make_curve(127, true, {})), "Unknown");
}

TEST(CurveName, ExpoCarriesPointZeroAndFitsTheBuffer) {
    char buf[CURVE_NAME_LEN];
    // Only point 0 appears in the name; the -20 for the negative side is left out.
    EXPECT_STREQ(CURVE_GetName(buf, make_curve(CURVE_EXPO, false, {50, -20})), "EXPO 50");
    EXPECT_STREQ(CURVE_GetName(buf, make_curve(CURVE_EXPO, false, {-100, 0})), "EXPO -100");
    // The lowest value a point can hold gives the longest expo name: nine characters, so ten bytes
    // with the terminator.
    EXPECT_STREQ(CURVE_GetName(buf, make_curve(CURVE_EXPO, false, {-128, 0})), "EXPO -128");
    // The expo name is written into the caller's buffer; a short buffer gets a cut, terminated text.
    char small[7];
    // Filled with x so that a missing terminator would show up as extra characters in the
    // comparison.
    std::memset(small, 'x', sizeof(small));
    // The call passes no length, so the limit of 7 has to come from the array's type. The argument
    // must therefore be a real array and not a pointer to one.
    const char *name = CURVE_GetName(small, make_curve(CURVE_EXPO, false, {-100, 0}));
    EXPECT_EQ(name, small);
    // Seven bytes hold six characters and the terminator, so "EXPO -100" is cut after the minus
    // sign.
    EXPECT_STREQ(name, "EXPO -");
}

TEST(CurveRecord, TypeInLowBitsSmoothInTopBitPointsFollow) {
    // Type and smooth flag together must fill exactly one byte, with the points directly behind
    // it.
    static_assert(offsetof(Curve, points) == 1);
    Curve c = make_curve(CURVE_EXPO, true, {-1, 2});
    unsigned char bytes[sizeof(Curve)];
    // Copying the bytes out shows how the compiler lays out the bit-fields, an order the language
    // leaves to the implementation; the checks below pin it down.
    std::memcpy(bytes, &c, sizeof(c));
    // 0x87 is the smooth bit 0x80 plus type 7, which is CURVE_EXPO.
    EXPECT_EQ(bytes[0], 0x87);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0x02);

    // The opposite direction, from raw bytes to a record: 0x0E is type 14 with the top bit clear,
    // and the bytes not listed are 0.
    const unsigned char raw[sizeof(Curve)] = {0x0E, 10, 20};
    std::memcpy(&c, raw, sizeof(c));
    EXPECT_EQ(c.type, CURVE_13POINT);
    EXPECT_EQ(c.smooth, 0);
    // The second point comes from the third byte, because byte 0 holds the type.
    EXPECT_EQ(c.points[1], 20);
}

} // namespace
