// The USB joystick: every 50000 timer units the channels go to the computer as one report of eight
// signed axes (a channel's percent, limited to -127 to 127) and four buttons (channels 9 to 12 above 0).
#include "protocol/usbhid.h"

#include "mixer.h"
#include "target.h"
#include "config/model.h"
#include "protocol/modules.h"

namespace {

const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_USBHID];

constexpr unsigned NUM_AXES = 8, NUM_BUTTONS = 4;
constexpr unsigned FIRST_BUTTON_CHANNEL = 8;
constexpr int32_t AXIS_LIMIT = 127;
constexpr uint16_t FIRST_DELAY = 1000;
constexpr uint16_t PERIOD = 50000;

int8_t packet[USBHID_REPORT_LEN];
uint8_t num_channels;
// The USB side has taken the previous report.
volatile uint8_t PrevXferComplete;

uint16_t usbhid_cb() {
    if (PrevXferComplete) {
        USBHID_BuildReport(packet);
        HID_Write(packet, USBHID_REPORT_LEN);
    }
    return PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    num_channels = Model.num_channels;
    PrevXferComplete = 1;
    HID_Enable();
    CLOCK_StartTimer(FIRST_DELAY, usbhid_cb);
}

} // namespace

void USBHID_BuildReport(int8_t *report) {
    for (unsigned i = 0; i < NUM_AXES; i++) {
        int32_t v = i < num_channels ? Channels[i] / 100 : 0;
        if (v > AXIS_LIMIT) v = AXIS_LIMIT;
        if (v < -AXIS_LIMIT) v = -AXIS_LIMIT;
        report[i] = static_cast<int8_t>(v);
    }
    uint8_t buttons = 0;
    for (unsigned i = 0; i < NUM_BUTTONS; i++)
        if (i < num_channels && Channels[FIRST_BUTTON_CHANNEL + i] / 100 > 0) buttons |= 1u << i;
    report[NUM_AXES] = static_cast<int8_t>(buttons);
}

intptr_t USBHID_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_INIT:
    case PCMD_BIND:
        initialize();
        return 0;
    case PCMD_DEINIT:
        HID_Disable();
        return 0;
    default:
        return protocol_modules::answer(ROW, cmd);
    }
}
