// Curves of the mixer: the record every mixer rule starts with, and its evaluation on the
// +-10000 scale (10000 = 100 %).
#pragma once
#include <cstdint>
#include <span>
#include <type_traits>

enum { MAX_POINTS = 13 };

enum CurveType : uint8_t {
    CURVE_NONE = 0,
    CURVE_FIXED = 1,
    CURVE_MIN_MAX = 2,
    CURVE_ZERO_MAX = 3,
    CURVE_GREATER_THAN_0 = 4,
    CURVE_LESS_THAN_0 = 5,
    CURVE_ABSVAL = 6,
    CURVE_EXPO = 7,
    CURVE_DEADBAND = 8,
    CURVE_3POINT = 9,
    CURVE_5POINT = 10,
    CURVE_7POINT = 11,
    CURVE_9POINT = 12,
    CURVE_11POINT = 13,
    CURVE_13POINT = 14,
    CURVE_MAX = CURVE_13POINT, // highest known type
};

// One byte of type (bits 0-6) and smooth flag (bit 7), then the points in percent. The record is
// part of the model, whose raw bytes are checksummed, so it has no padding.
struct Curve {
    uint8_t type : 7;   // CurveType
    uint8_t smooth : 1; // multi-point types: cubic spline instead of straight segments
    int8_t points[MAX_POINTS];
};
static_assert(sizeof(Curve) == 1 + MAX_POINTS);
static_assert(std::has_unique_object_representations_v<Curve>);

// Model-file words of the curve types, indexed by CurveType.
inline constexpr const char *CURVE_TYPE_KEYS[CURVE_MAX + 1] = {
    "none",     "fixed",  "min/max", "zero/max", "greater-than-0", "less-than-0", "absval",  "expo",
    "deadband", "3point", "5point",  "7point",   "9point",         "11point",     "13point",
};

// A buffer of this size holds the expo name with any point value; a longer translation is cut.
enum { CURVE_NAME_LEN = 24 };

// The curve applied to an input. Every type except CURVE_NONE first clamps the input to
// -10000..10000; an unknown type returns the clamped input.
int32_t CURVE_Evaluate(int32_t value, const Curve &curve);
// Number of points the curve's type uses: 0, 1, 2, or 3..13 for the multi-point types (0 for an
// unknown type).
unsigned CURVE_NumPoints(const Curve &curve);
// Display name of the curve's type (translated). For expo the name carries point 0 and is written
// into buffer (cut to its size); the other names are constant texts.
const char *CURVE_GetName(std::span<char> buffer, const Curve &curve);
