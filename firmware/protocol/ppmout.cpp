// The PPM output: the channels as a pulse train on the trainer connector, one pulse width per
// channel every 3000 timer units. The pulse generator places the notch before each pulse and fills
// the frame; "Frame Size" only limits how many channels fit.
#include "protocol/ppmout.h"

#include "mixer.h"
#include "target.h"
#include "config/model.h"
#include "protocol/modules.h"

namespace {

const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_PPM];

enum { PPM_CENTER_PW = 0, PPM_DELTA_PW, PPM_NOTCH_PW, PPM_FRAME_SIZE };
constexpr int16_t PPM_DEFAULTS[4] = {1100, 400, 400, 22500};
constexpr unsigned PPM_CHANNELS_WITHOUT_OPTIONS = 10;
constexpr uint16_t FIRST_DELAY = 1000;
constexpr uint16_t PERIOD = 3000;

volatile uint16_t pulses[NUM_OUT_CHANNELS + 1];
uint8_t num_channels;

// The four options take their defaults together while "Center PW" is 0.
void ppm_defaults() {
    if (Model.proto_opts[PPM_CENTER_PW] != 0) return;
    for (unsigned i = 0; i < 4; i++)
        Model.proto_opts[i] = PPM_DEFAULTS[i];
}

intptr_t ppm_channels() {
    const int16_t *o = Model.proto_opts;
    if (o[PPM_CENTER_PW] == 0) return PPM_CHANNELS_WITHOUT_OPTIONS;
    const int pulse = o[PPM_CENTER_PW] + o[PPM_DELTA_PW] + o[PPM_NOTCH_PW];
    const int n = pulse ? (o[PPM_FRAME_SIZE] - o[PPM_NOTCH_PW]) / pulse : NUM_OUT_CHANNELS;
    return n >= 0 && n <= NUM_OUT_CHANNELS ? n : NUM_OUT_CHANNELS;
}

uint16_t ppmout_cb() {
    PPMOUT_BuildFrame(pulses);
    PPM_Enable(static_cast<unsigned>(Model.proto_opts[PPM_NOTCH_PW]), pulses);
    return PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    // With PPM-in active the connector is an input: nothing goes out.
    if (Model.ppmin_mode != PPMIN_NONE) return;
    PWM_Initialize();
    // The pulse list holds at most every output channel.
    num_channels = Model.num_channels < NUM_OUT_CHANNELS ? Model.num_channels : NUM_OUT_CHANNELS;
    ppm_defaults();
    CLOCK_StartTimer(FIRST_DELAY, ppmout_cb);
}

} // namespace

void PPMOUT_BuildFrame(volatile uint16_t *out) {
    const int32_t center = Model.proto_opts[PPM_CENTER_PW], delta = Model.proto_opts[PPM_DELTA_PW];
    for (unsigned i = 0; i < num_channels; i++)
        out[i] = static_cast<uint16_t>(center + Channels[i] * delta / 10000);
    out[num_channels] = 0;
}

intptr_t PPMOUT_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_INIT:
    case PCMD_BIND:
        initialize();
        return 0;
    case PCMD_DEINIT:
        PWM_Stop();
        return 0;
    case PCMD_NUM_CHANNELS:
        return ppm_channels();
    case PCMD_GET_OPTIONS:
        ppm_defaults();
        return reinterpret_cast<intptr_t>(protocol_modules::PPM_OPTS);
    case PCMD_SET_OPTIONS:
        return 0;
    default:
        return protocol_modules::answer(ROW, cmd);
    }
}
