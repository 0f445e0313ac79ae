// Backlight dimmer: dims the backlight after a time without key presses and restores it on the
// next press.
#include "battery.h"
#include "target.h"
#include "config/tx.h"

namespace {
uint32_t last_time;
uint8_t auto_dimmer_state; // 0 normal brightness, 1 dimmed

bool dimmer_active() {
    return Transmitter.autodimmer.timer != 0 && Transmitter.autodimmer.dimvalue < Transmitter.brightness;
}
} // namespace

void AUTODIMMER_Init() {
    last_time = CLOCK_getms();
    auto_dimmer_state = 0;
}

void AUTODIMMER_Check() {
    last_time = CLOCK_getms();
    if (dimmer_active() && auto_dimmer_state) {
        BACKLIGHT_Brightness(Transmitter.brightness);
        auto_dimmer_state = 0;
    }
}

void AUTODIMMER_Update() {
    if (!dimmer_active() || auto_dimmer_state) return;
    const uint32_t now = CLOCK_getms();
    if (now - last_time >= Transmitter.autodimmer.timer) {
        last_time = now;
        BACKLIGHT_Brightness(Transmitter.autodimmer.dimvalue);
        auto_dimmer_state = 1;
    }
}
