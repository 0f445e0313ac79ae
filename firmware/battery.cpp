// Battery watch: the repeating alarm tune below the alarm threshold, and the critical state in
// which the settings are saved, flash writes stop and the low-battery dialog is shown.
#include "battery.h"

#include "music.h"
#include "target.h"
#include "config/model.h"
#include "config/tx.h"
#include "pages/pages.h"

// The low-battery dialog belongs to the system dialogs.
void PAGE_ShowLowBattDialog();

namespace {
constexpr unsigned HYSTERESIS_MV = 200;
uint8_t warned;
uint32_t next_battery_warning;
} // namespace

uint8_t BATTERY_Check() {
    const uint16_t v = static_cast<uint16_t>(PWR_ReadVoltage());
    const uint32_t now = CLOCK_getms();

    if (v < Transmitter.batt_alarm && !(warned & BATTERY_LOW)) {
        warned |= BATTERY_LOW;
        next_battery_warning = now;
    } else if (v > Transmitter.batt_alarm + HYSTERESIS_MV) {
        warned &= ~BATTERY_LOW;
    }
    if ((warned & BATTERY_LOW) && now >= next_battery_warning) {
        MUSIC_Play(MUSIC_BATT_ALARM);
        next_battery_warning = now + Transmitter.batt_warning_interval * 1000u;
    }

    if (v < Transmitter.batt_critical && !(warned & BATTERY_CRITICAL)) {
        PAGE_Test();
        CONFIG_SaveModelIfNeeded();
        CONFIG_SaveTxIfNeeded();
        SPI_FlashBlockWriteEnable(0);
        warned |= BATTERY_CRITICAL;
        PAGE_ShowLowBattDialog();
    } else if (v > Transmitter.batt_critical + HYSTERESIS_MV && (warned & BATTERY_CRITICAL)) {
        warned &= ~BATTERY_CRITICAL;
        SPI_FlashBlockWriteEnable(1);
    }
    return warned;
}
