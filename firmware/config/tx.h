// The transmitter settings record and its file tx.ini.
#pragma once
#include <cstdint>
#include <type_traits>

enum StickMode : uint32_t { MODE_1 = 1, MODE_2, MODE_3, MODE_4 };

struct ModulePin {
    uint32_t port; // 0: no pin; the port codes are only compared
    uint32_t pin;  // pin mask
};

struct StickCalibration {
    uint16_t max;
    uint16_t min;
    uint16_t zero;
};

struct AutoDimmer {
    uint32_t timer; // ms without a key press before dimming, 0 = never
    uint8_t dimvalue;
    uint8_t reserved[3];
};

struct CountDownTimerSettings {
    uint32_t prealerttime;
    uint16_t prealertinterval;
    uint16_t timeupinterval;
};

enum { NUM_TX_MODULES = 5, NUM_STICK_CALIBRATIONS = 6 };

// Bits of `extra_hardware`.
constexpr uint8_t EXTRA_FORCE_MODULES = 0x02; // keep modules whose start-up probe failed

// Every byte is deterministic (explicit reserved bytes, no padding) because the record is compared
// by the CRC of its raw bytes.
struct TransmitterRecord {
    uint8_t current_model;
    uint8_t language;
    uint8_t brightness;
    uint8_t contrast;
    uint8_t telem_units;
    uint8_t music_shutdown;
    uint8_t extra_hardware;
    uint8_t reserved0;
    StickMode mode;
    uint16_t batt_alarm;
    uint16_t batt_critical;
    uint16_t batt_warning_interval;
    uint8_t power_alarm;
    uint8_t splash_delay;
    uint8_t volume;
    uint8_t module_has_pa;
    uint8_t vibration;
    uint8_t reserved1;
    uint32_t ignored_inputs;
    uint32_t ignored_buttons;
    ModulePin module_enable[NUM_TX_MODULES];
    uint8_t module_config[NUM_TX_MODULES];
    uint8_t reserved2[3];
    uint32_t txid;
    StickCalibration calibration[NUM_STICK_CALIBRATIONS];
    AutoDimmer autodimmer;
    CountDownTimerSettings countdowntimer;
};
static_assert(std::has_unique_object_representations_v<TransmitterRecord>);

extern TransmitterRecord Transmitter;

// Transmitter defaults, then the hardware file, then tx.ini.
void CONFIG_LoadTx();
// Writes tx.ini when the record's CRC-32 differs from the one stored at loading or the last save.
void CONFIG_SaveTxIfNeeded();
// Writes the whole record to tx.ini (hardware-file fields aside). 0 if it could not be written.
int CONFIG_WriteTx();
// Reads a tx.ini-format file into Transmitter on top of what it holds; the parser's result.
int CONFIG_ParseTx(const char *path);
