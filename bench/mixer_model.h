// The busiest model the mixer meets, shared by the mixer benchmark and the mixer's sweep test: 104
// rules over the 26 channels with every curve type (the multi-point ones smoothed half of the time,
// 13-point splines among them), mixed combination kinds, trims, switches, and all 16 limits active.
#pragma once

#include <cstring>

#include "emulator/channels.h"
#include "emulator/host.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"

namespace mixer_model {

inline uint32_t zero_ms() { return 0; }
// Beep rules find no sound back end.
inline const HostFrontEnd silent = [] {
    HostFrontEnd f{};
    f.now_ms = zero_ms;
    return f;
}();

inline void full_model() {
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.mode = MODE_2;
    Transmitter.ignored_inputs = 0; // every switch present
    CHAN_ClearState();
    for (int i = 0; i < NUM_ANALOG_SLOTS; i++)
        gui.analog[i] = 1 + i % 9;
    for (int i = 0; i < NUM_SWITCH_KEYS; i++)
        gui.switch_count[i] = i;
    clear_model(1);

    constexpr uint8_t MUXES[4] = {MUX_REPLACE, MUX_MULTIPLY, MUX_ADD, MUX_MAX};
    for (int i = 0; i < NUM_MIXERS; i++) {
        Mixer &m = Model.mixers[i];
        const int dest = i / 4, k = i % 4;
        m.dest = static_cast<uint8_t>(dest);
        m.src = static_cast<uint8_t>(1 + (i * 7) % 40); // inputs, and channels of earlier rules
        if (i % 11 == 5) m.src |= SOURCE_INVERTED;
        m.sw = k == 3 ? static_cast<uint8_t>(7 + i % 24) : 0;
        m.scalar = static_cast<int8_t>(60 + i % 50);
        m.offset = static_cast<int8_t>(i % 7 - 3);
        m.flags = MUXES[k] | (i % 2 ? MIXER_USETRIM : 0);
        if (i == 50) MIXER_SET_MUX(m, MUX_DELAY);
        if (i == 70) MIXER_SET_MUX(m, MUX_BEEP);
        m.curve.type = i % 3 == 0 ? uint8_t{CURVE_13POINT} : static_cast<uint8_t>(i % (CURVE_MAX + 1));
        m.curve.smooth = (i / 3) % 2 == 0 || m.curve.type == CURVE_13POINT;
        for (int p = 0; p < MAX_POINTS; p++)
            m.curve.points[p] = static_cast<int8_t>(-100 + p * 200 / (MAX_POINTS - 1) + (p % 3) * 2);
        if (m.curve.type == CURVE_EXPO || m.curve.type == CURVE_DEADBAND) {
            m.curve.points[0] = 40;
            m.curve.points[1] = 60;
        }
    }
    for (int c = 0; c < NUM_OUT_CHANNELS; c++) {
        Limit &l = Model.limits[c];
        l.flags = c % 2 ? LIMIT_REVERSE : 0;
        l.safetysw = static_cast<uint8_t>(c % 3 == 0 ? 8 : 0); // HOLD1: off
        l.safetyval = -100;
        l.max = 120;
        l.min = 110;
        l.scalar = 90;
        l.scalar_neg = 80;
        l.speed = static_cast<uint8_t>(c % 4 ? 30 : 0);
        l.subtrim = static_cast<int16_t>(c * 5 - 40);
    }
    for (int t = 0; t < NUM_TRIMS; t++) {
        Trim &trim = Model.trims[t];
        trim.src = static_cast<uint8_t>(t < 4 ? t + 1 : SOURCE_FIRST_CHANNEL + t);
        trim.step = static_cast<uint8_t>(t % 2 ? 10 : 5);
        trim.value[0] = static_cast<int8_t>(t * 3 - 7);
    }
    Model.swash_type = SWASH_120;
    MIXER_SetTemplate(13, TEMPLATE_CYCLIC1);
    MIXER_SetTemplate(14, TEMPLATE_CYCLIC2);
    MIXER_SetTemplate(15, TEMPLATE_CYCLIC3);
    MIXER_Init();
}

} // namespace mixer_model
