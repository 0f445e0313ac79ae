// The standard mixer's role table: which channel carries which helicopter function and which switch
// drives each of them. The functions that keep the rules in that shape are declared in mixer.h.
#pragma once
#include <cstdint>

// The six switch slots, in the order of the switch assignment page.
enum StdSwitchSlot : uint8_t {
    SWITCHFUNC_FLYMODE = 0,
    SWITCHFUNC_HOLD,
    SWITCHFUNC_GYROSENSE,
    SWITCHFUNC_DREXP_AIL,
    SWITCHFUNC_DREXP_ELE,
    SWITCHFUNC_DREXP_RUD,
    SWITCHFUNC_LAST,
};

struct StdChannels {
    uint8_t aileron;    // channel index of the aileron rules (Virt1)
    uint8_t elevator;   // channel index of the elevator rules (Virt2)
    uint8_t throttle;   // output channel of the throttle
    uint8_t rudder;     // output channel of the rudder
    uint8_t collective; // channel index of the pitch rules (Virt3)
    uint8_t gyro_a, gyro_b;
    uint8_t aileron_out, elevator_out; // output channels that carry cyclic 1 and 2
    uint8_t switches[SWITCHFUNC_LAST]; // source bytes of the switch slots
};
extern StdChannels mapped_std_channels;

// The channel index of the throttle in a protocol's order (five input numbers, or null): the place
// of the throttle stick among its first three entries.
unsigned STDMIXER_ThrottleChannel(const uint8_t *order);
