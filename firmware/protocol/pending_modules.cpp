// The command functions of the protocol modules whose radio sequences are not built yet. Each one
// answers the manager from its table row (channels, binding, id, telemetry, options) and resets its
// chip when stopped or probed, but starting or binding one transmits nothing: firmware/pending.cpp
// lists them. A module that is built moves its command function into its own file.
#include "protocol/modules.h"

#include "target.h"
#include "config/model.h"

using protocol_modules::pending;

intptr_t ZR2x01_Cmds(ProtoCmds cmd) { return pending(2, ZR2x01_Cmds, cmd); }
intptr_t DSM2_Cmds(ProtoCmds cmd) { return pending(5, DSM2_Cmds, cmd); }
intptr_t J6PRO_Cmds(ProtoCmds cmd) { return pending(7, J6PRO_Cmds, cmd); }
intptr_t WFLY_Cmds(ProtoCmds cmd) { return pending(8, WFLY_Cmds, cmd); }
intptr_t FLYSKY_Cmds(ProtoCmds cmd) { return pending(9, FLYSKY_Cmds, cmd); }
intptr_t AFHDS2A_Cmds(ProtoCmds cmd) { return pending(10, AFHDS2A_Cmds, cmd); }
intptr_t HUBSAN_Cmds(ProtoCmds cmd) { return pending(11, HUBSAN_Cmds, cmd); }
intptr_t JOYSWAY_Cmds(ProtoCmds cmd) { return pending(12, JOYSWAY_Cmds, cmd); }
intptr_t BUGS3_Cmds(ProtoCmds cmd) { return pending(13, BUGS3_Cmds, cmd); }
intptr_t FRSKY2WAY_Cmds(ProtoCmds cmd) { return pending(14, FRSKY2WAY_Cmds, cmd); }
intptr_t FRSKY1WAY_Cmds(ProtoCmds cmd) { return pending(15, FRSKY1WAY_Cmds, cmd); }
intptr_t FRSKYX_Cmds(ProtoCmds cmd) { return pending(16, FRSKYX_Cmds, cmd); }
intptr_t SKYARTEC_Cmds(ProtoCmds cmd) { return pending(17, SKYARTEC_Cmds, cmd); }
intptr_t SFHSS_Cmds(ProtoCmds cmd) { return pending(18, SFHSS_Cmds, cmd); }
intptr_t Corona_Cmds(ProtoCmds cmd) { return pending(19, Corona_Cmds, cmd); }
intptr_t Hitec_Cmds(ProtoCmds cmd) { return pending(20, Hitec_Cmds, cmd); }
intptr_t E010_Cmds(ProtoCmds cmd) { return pending(21, E010_Cmds, cmd); }
intptr_t V202_Cmds(ProtoCmds cmd) { return pending(22, V202_Cmds, cmd); }
intptr_t SLT_Cmds(ProtoCmds cmd) { return pending(23, SLT_Cmds, cmd); }
intptr_t HiSky_Cmds(ProtoCmds cmd) { return pending(24, HiSky_Cmds, cmd); }
intptr_t YD717_Cmds(ProtoCmds cmd) { return pending(25, YD717_Cmds, cmd); }
intptr_t SYMAX_Cmds(ProtoCmds cmd) { return pending(26, SYMAX_Cmds, cmd); }
intptr_t CFlie_Cmds(ProtoCmds cmd) { return pending(27, CFlie_Cmds, cmd); }
intptr_t H377_Cmds(ProtoCmds cmd) { return pending(28, H377_Cmds, cmd); }
intptr_t HM830_Cmds(ProtoCmds cmd) { return pending(29, HM830_Cmds, cmd); }
intptr_t KN_Cmds(ProtoCmds cmd) { return pending(30, KN_Cmds, cmd); }
intptr_t ESKY150_Cmds(ProtoCmds cmd) { return pending(31, ESKY150_Cmds, cmd); }
intptr_t ESKY_Cmds(ProtoCmds cmd) { return pending(32, ESKY_Cmds, cmd); }
intptr_t BlueFly_Cmds(ProtoCmds cmd) { return pending(33, BlueFly_Cmds, cmd); }
intptr_t CX10_Cmds(ProtoCmds cmd) { return pending(34, CX10_Cmds, cmd); }
intptr_t CG023_Cmds(ProtoCmds cmd) { return pending(35, CG023_Cmds, cmd); }
intptr_t HonTai_Cmds(ProtoCmds cmd) { return pending(36, HonTai_Cmds, cmd); }
intptr_t FY326_Cmds(ProtoCmds cmd) { return pending(37, FY326_Cmds, cmd); }
intptr_t Bayang_Cmds(ProtoCmds cmd) { return pending(38, Bayang_Cmds, cmd); }
intptr_t H8_3D_Cmds(ProtoCmds cmd) { return pending(39, H8_3D_Cmds, cmd); }
intptr_t MJXq_Cmds(ProtoCmds cmd) { return pending(40, MJXq_Cmds, cmd); }
intptr_t MT99XX_Cmds(ProtoCmds cmd) { return pending(41, MT99XX_Cmds, cmd); }
intptr_t ASSAN_Cmds(ProtoCmds cmd) { return pending(42, ASSAN_Cmds, cmd); }
intptr_t FQ777_Cmds(ProtoCmds cmd) { return pending(43, FQ777_Cmds, cmd); }
intptr_t INAV_Cmds(ProtoCmds cmd) { return pending(44, INAV_Cmds, cmd); }
intptr_t Q303_Cmds(ProtoCmds cmd) { return pending(45, Q303_Cmds, cmd); }
intptr_t GW008_Cmds(ProtoCmds cmd) { return pending(46, GW008_Cmds, cmd); }
intptr_t DM002_Cmds(ProtoCmds cmd) { return pending(47, DM002_Cmds, cmd); }
intptr_t BUGS3MINI_Cmds(ProtoCmds cmd) { return pending(48, BUGS3MINI_Cmds, cmd); }
intptr_t E012_Cmds(ProtoCmds cmd) { return pending(49, E012_Cmds, cmd); }
intptr_t E015_Cmds(ProtoCmds cmd) { return pending(50, E015_Cmds, cmd); }
intptr_t NCC1701_Cmds(ProtoCmds cmd) { return pending(51, NCC1701_Cmds, cmd); }
intptr_t V911S_Cmds(ProtoCmds cmd) { return pending(52, V911S_Cmds, cmd); }
intptr_t GD00X_Cmds(ProtoCmds cmd) { return pending(53, GD00X_Cmds, cmd); }
intptr_t LOLI_Cmds(ProtoCmds cmd) { return pending(54, LOLI_Cmds, cmd); }
intptr_t E016H_Cmds(ProtoCmds cmd) { return pending(55, E016H_Cmds, cmd); }
intptr_t V761_Cmds(ProtoCmds cmd) { return pending(56, V761_Cmds, cmd); }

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

intptr_t PPMOUT_Cmds(ProtoCmds cmd) {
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

intptr_t USBHID_Cmds(ProtoCmds cmd) {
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
