// Small shared utilities and the firmware's version text.
#include "misc.h"

#include "battery.h"
#include "target.h"

const char QuorvantaVersion[] = "emu_voza7d-256-v5.0.0-2019-08-26";

void USB_Connect() {
    USB_Enable();
    while (!PWR_CheckPowerSwitch())
        PWR_Sleep();
    PWR_Shutdown();
}
