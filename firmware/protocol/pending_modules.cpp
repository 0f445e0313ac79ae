// The command functions of the protocol modules whose radio sequences are not built yet. Each one
// answers the manager from its table row (found by its command function: the model's row or the
// module's first) and resets its chip when stopped or probed, but starting or binding one transmits
// nothing: firmware/pending.cpp lists them. They are weak placeholders like every other: a module
// that is built defines its command function in its own file and removes its line here.
#include "protocol/modules.h"

#include "target.h"
#include "config/model.h"

using protocol_modules::pending;

#define PLACEHOLDER __attribute__((weak))

PLACEHOLDER intptr_t ZR2x01_Cmds(ProtoCmds cmd) { return pending(ZR2x01_Cmds, cmd); }
PLACEHOLDER intptr_t WFLY_Cmds(ProtoCmds cmd) { return pending(WFLY_Cmds, cmd); }
PLACEHOLDER intptr_t AFHDS2A_Cmds(ProtoCmds cmd) { return pending(AFHDS2A_Cmds, cmd); }
PLACEHOLDER intptr_t JOYSWAY_Cmds(ProtoCmds cmd) { return pending(JOYSWAY_Cmds, cmd); }
PLACEHOLDER intptr_t BUGS3_Cmds(ProtoCmds cmd) { return pending(BUGS3_Cmds, cmd); }
PLACEHOLDER intptr_t Hitec_Cmds(ProtoCmds cmd) { return pending(Hitec_Cmds, cmd); }
PLACEHOLDER intptr_t E010_Cmds(ProtoCmds cmd) { return pending(E010_Cmds, cmd); }
PLACEHOLDER intptr_t V202_Cmds(ProtoCmds cmd) { return pending(V202_Cmds, cmd); }
PLACEHOLDER intptr_t SLT_Cmds(ProtoCmds cmd) { return pending(SLT_Cmds, cmd); }
PLACEHOLDER intptr_t HiSky_Cmds(ProtoCmds cmd) { return pending(HiSky_Cmds, cmd); }
PLACEHOLDER intptr_t YD717_Cmds(ProtoCmds cmd) { return pending(YD717_Cmds, cmd); }
PLACEHOLDER intptr_t SYMAX_Cmds(ProtoCmds cmd) { return pending(SYMAX_Cmds, cmd); }
PLACEHOLDER intptr_t CFlie_Cmds(ProtoCmds cmd) { return pending(CFlie_Cmds, cmd); }
PLACEHOLDER intptr_t H377_Cmds(ProtoCmds cmd) { return pending(H377_Cmds, cmd); }
PLACEHOLDER intptr_t HM830_Cmds(ProtoCmds cmd) { return pending(HM830_Cmds, cmd); }
PLACEHOLDER intptr_t KN_Cmds(ProtoCmds cmd) { return pending(KN_Cmds, cmd); }
PLACEHOLDER intptr_t ESKY150_Cmds(ProtoCmds cmd) { return pending(ESKY150_Cmds, cmd); }
PLACEHOLDER intptr_t ESKY_Cmds(ProtoCmds cmd) { return pending(ESKY_Cmds, cmd); }
PLACEHOLDER intptr_t BlueFly_Cmds(ProtoCmds cmd) { return pending(BlueFly_Cmds, cmd); }
PLACEHOLDER intptr_t FY326_Cmds(ProtoCmds cmd) { return pending(FY326_Cmds, cmd); }
PLACEHOLDER intptr_t ASSAN_Cmds(ProtoCmds cmd) { return pending(ASSAN_Cmds, cmd); }
PLACEHOLDER intptr_t FQ777_Cmds(ProtoCmds cmd) { return pending(FQ777_Cmds, cmd); }
PLACEHOLDER intptr_t INAV_Cmds(ProtoCmds cmd) { return pending(INAV_Cmds, cmd); }
PLACEHOLDER intptr_t NCC1701_Cmds(ProtoCmds cmd) { return pending(NCC1701_Cmds, cmd); }
PLACEHOLDER intptr_t LOLI_Cmds(ProtoCmds cmd) { return pending(LOLI_Cmds, cmd); }

// The PPM output: its four options take their defaults together while "Center PW" is 0, and the
// pulse widths limit how many channels fit in a frame.
namespace {
enum { PPM_CENTER_PW = 0, PPM_DELTA_PW, PPM_NOTCH_PW, PPM_FRAME_SIZE };
constexpr int16_t PPM_DEFAULTS[4] = {1100, 400, 400, 22500};
constexpr unsigned PPM_CHANNELS_WITHOUT_OPTIONS = 10;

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
} // namespace

PLACEHOLDER intptr_t PPMOUT_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_INIT:
    case PCMD_BIND:
        CLOCK_StopTimer();
        return 0;
    case PCMD_DEINIT:
        PWM_Stop();
        return 0;
    case PCMD_NUM_CHANNELS:
        return ppm_channels();
    case PCMD_GET_OPTIONS:
        ppm_defaults();
        return reinterpret_cast<intptr_t>(protocol_modules::PPM_OPTS);
    default:
        return protocol_modules::answer(protocol_modules::TABLE[PROTOCOL_PPM], cmd);
    }
}

PLACEHOLDER intptr_t USBHID_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_INIT:
    case PCMD_BIND:
        CLOCK_StopTimer();
        return 0;
    case PCMD_DEINIT:
        HID_Disable();
        return 0;
    default:
        return protocol_modules::answer(protocol_modules::TABLE[PROTOCOL_USBHID], cmd);
    }
}
