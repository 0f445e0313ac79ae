// One field of a radio chip's register, a row of the chip's register table: the value the field
// takes in the register and the register bits it occupies. It reads as its value wherever a byte
// is wanted, so register writes are built by OR-ing named fields.
#pragma once
#include <cstdint>

struct RegField {
    uint8_t value; // the field's setting, in place in the register
    uint8_t mask;  // the bits the field occupies
    constexpr operator uint8_t() const { return value; }
};

// A single-bit flag at `bit`.
constexpr RegField reg_bit(unsigned bit) {
    return {static_cast<uint8_t>(1u << bit), static_cast<uint8_t>(1u << bit)};
}
// Setting `setting` of the field of `width` bits starting at bit `low`.
constexpr RegField reg_field(unsigned low, unsigned width, unsigned setting) {
    return {static_cast<uint8_t>(setting << low), static_cast<uint8_t>(((1u << width) - 1) << low)};
}
static_assert(reg_field(2, 3, 2).value == 0x08 && reg_field(2, 3, 2).mask == 0x1C);
