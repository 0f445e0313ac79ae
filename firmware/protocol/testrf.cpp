// The radio test: a fixed 16-byte packet at a fixed rate on one radio chip, for measuring a module.
// No protocol id selects it; whoever runs it points PROTO_Cmds at TESTRF_Cmds. Byte 0 of the packet
// counts the packets sent, and the power is written again with every 256th.
#include "mixer.h"
#include "target.h"
#include "config/model.h"
#include "config/tx.h"
#include "protocol/flysky_a7105.h"
#include "protocol/modules.h"
#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "protocol/spi/nrf24l01.h"

namespace {

constexpr unsigned PACKET_LEN = 16;
constexpr uint16_t FIRST_DELAY = 20000;
constexpr uint16_t MS = 1000; // timer units per "Rate(ms)" step

// These number both the slots of Model.proto_opts and the rows of RANGES, so the two orders must
// stay in step.
enum : unsigned { OPT_RADIO = 0, OPT_POWER, OPT_CHANNEL, OPT_RATE };
enum : int16_t { RADIO_CYRF6936 = 0, RADIO_A7105, RADIO_CC2500, RADIO_NRF24L01 };
// The option ranges; a stored value outside its range is clamped into it (a rate of 0 would run
// the timer without pause).
struct Range {
    int16_t min, max;
};
// One row per option slot. The top rate of 50 gives 50 * 1000 = 50000 timer units, which still
// fits the callback's 16-bit return value; anything above 65 would wrap.
constexpr Range RANGES[4] = {{RADIO_CYRF6936, RADIO_NRF24L01}, {0, 7}, {1, 85}, {5, 50}};

struct RegValue {
    uint8_t reg, value;
};
// The register images written at set-up, in order.
constexpr RegValue CYRF_REGS[] = {
    {0x1D, 0x38}, {0x03, 0x08}, {0x06, 0x4A}, {0x0B, 0x00}, {0x10, 0xA4}, {0x11, 0x05}, {0x12, 0x0E},
    {0x1B, 0x55}, {0x1C, 0x05}, {0x32, 0x3C}, {0x35, 0x14}, {0x39, 0x01}, {0x1E, 0x10}, {0x1F, 0x00},
    {0x01, 0x10}, {0x0F, 0x10}, {0x27, 0x02}, {0x28, 0x02}, {0x0F, 0x28},
};
constexpr uint8_t CYRF_SOP[8] = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};
constexpr uint16_t CYRF_CRC_SEED = 0;

constexpr RegValue CC2500_REGS[] = {
    {0x16, 0x07}, {0x17, 0x30}, {0x1E, 0x87}, {0x1F, 0x6B}, {0x20, 0xF8}, {0x2A, 0x7F}, {0x2B, 0x3F},
    {0x0B, 0x09}, {0x0C, 0x00}, {0x0D, 0x5D}, {0x0E, 0x93}, {0x0F, 0xB1}, {0x10, 0x2D}, {0x11, 0x20},
    {0x12, 0x73}, {0x13, 0x22}, {0x14, 0xF8}, {0x0A, 0xCD}, {0x15, 0x50}, {0x21, 0xB6}, {0x22, 0x10},
    {0x18, 0x18}, {0x19, 0x1D}, {0x1A, 0x1C}, {0x1B, 0xC7}, {0x1C, 0x00}, {0x1D, 0xB2}, {0x23, 0xEA},
    {0x24, 0x0A}, {0x25, 0x00}, {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B},
    {0x07, 0x05}, {0x08, 0x05}, {0x09, 0x43}, {0x06, 0xFF}, {0x04, 0x13}, {0x05, 0x18},
};
constexpr uint8_t CC2500_STROBES[] = {cc2500::SFTX, cc2500::SFRX, cc2500::SXOFF, cc2500::SIDLE};

constexpr RegValue NRF_REGS[] = {
    {0x00, 0x0A}, {0x01, 0x3F}, {0x02, 0x3F}, {0x03, 0x03}, {0x04, 0x1A}, {0x07, 0x70},
    {0x0C, 0xC3}, {0x0D, 0xC4}, {0x0E, 0xC5}, {0x0F, 0xC6}, {0x11, 0x10}, {0x12, 0x10},
    {0x13, 0x10}, {0x14, 0x10}, {0x15, 0x10}, {0x16, 0x10}, {0x17, 0x00}, {0x1C, 0x3F},
};
constexpr uint8_t NRF_ACTIVATE_FEATURES = 0x73;
constexpr uint8_t NRF_DYNPD_ALL = 0x3F;    // dynamic payloads on every pipe
constexpr uint8_t NRF_FEATURE_ALL = 0x07;  // dynamic payload length, payload with ack, no-ack command
constexpr uint8_t NRF_STATUS_CLEAR = 0x30; // clear TX_DS and MAX_RT

// Indexed by `radio`, so the order must match the RADIO_ values.
constexpr uint8_t MODULE_OF_RADIO[4] = {MODULE_CYRF6936, MODULE_A7105, MODULE_CC2500, MODULE_NRF24L01};

// Only byte 0 changes; nothing here writes bytes 1 to 15, so they stay zero.
uint8_t packet[PACKET_LEN];
// Clamped copies of the options, taken in initialize(). The callback works from these, so a
// changed option counts only after the next initialize().
int16_t radio, power, channel, rate;

// A stored rate of 0 comes back as 5 and one of 80 as 50.
int16_t option(unsigned slot) {
    const int16_t v = Model.proto_opts[slot];
    return v < RANGES[slot].min ? RANGES[slot].min : v > RANGES[slot].max ? RANGES[slot].max : v;
}

// Port 0 marks a module with no pin assigned; such a module is neither reset nor set up.
bool has_pin(unsigned module) { return Transmitter.module_enable[module].port != 0; }

// `radio` is clamped to 0..3, so the default branch is reached only for the NRF24L01.
void set_power() {
    switch (radio) {
    case RADIO_CYRF6936:
        CYRF_SetPower(static_cast<uint8_t>(power));
        break;
    case RADIO_A7105:
        A7105_SetPower(static_cast<unsigned>(power));
        break;
    case RADIO_CC2500:
        CC2500_SetPower(static_cast<unsigned>(power));
        break;
    default:
        NRF24L01_SetPower(static_cast<unsigned>(power));
        break;
    }
}

// Timer callback: sends one packet and returns the delay to the next, 5000 to 50000 units.
uint16_t testrf_cb() {
    // The test sees the count before the increment. Starting from zero, the first call writes the
    // power and sends 1; the 256th call wraps the byte and sends 0, and the 257th writes the power
    // again.
    if (packet[0]++ == 0) set_power();
    switch (radio) {
    case RADIO_CYRF6936:
        CYRF_WriteDataPacketLen(packet, PACKET_LEN);
        break;
    case RADIO_A7105:
        // The A7105 takes its channel with each packet; the other radios are tuned once at set-up.
        A7105_WriteData(packet, PACKET_LEN, static_cast<uint8_t>(channel));
        break;
    case RADIO_CC2500:
        CC2500_WriteData(packet, PACKET_LEN);
        break;
    default:
        // A packet that used up its retries leaves MAX_RT set and stays in the FIFO. The chip
        // sends nothing more until the flag is cleared, and the flush keeps the old packet from
        // going out ahead of the new one.
        NRF24L01_WriteReg(nrf24l01::STATUS, NRF_STATUS_CLEAR);
        NRF24L01_FlushTx();
        NRF24L01_WritePayload(packet, PACKET_LEN);
        break;
    }
    return static_cast<uint16_t>(rate * MS);
}

// The timer stops first so that the callback cannot touch a chip during its reset. Every fitted
// module is reset, not just the selected one, because the radio option may have changed since the
// last start.
void deinit() {
    CLOCK_StopTimer();
    if (has_pin(MODULE_CYRF6936)) CYRF_Reset();
    if (has_pin(MODULE_NRF24L01)) NRF24L01_Reset();
    if (has_pin(MODULE_A7105)) A7105_Reset();
    if (has_pin(MODULE_CC2500)) CC2500_Reset();
}

void setup_cyrf6936() {
    // Register 0x0F appears twice in the table, first with 0x10 and at the end with 0x28, so
    // sorting or merging the entries would change the result.
    for (const RegValue &r : CYRF_REGS)
        CYRF_WriteRegister(r.reg, r.value);
    CYRF_ConfigRFChannel(static_cast<uint8_t>(channel));
    CYRF_ConfigCRCSeed(CYRF_CRC_SEED);
    CYRF_ConfigSOPCode(CYRF_SOP);
    CYRF_SetTxRxMode(RADIO_MODE_TX);
}

bool setup_a7105() {
    if (!FLYSKY_SetupChip(false)) return false;
    A7105_SetTxRxMode(RADIO_MODE_TX);
    A7105_Strobe(a7105::STROBE_STANDBY);
    return true;
}

void setup_cc2500() {
    for (const RegValue &r : CC2500_REGS)
        CC2500_WriteReg(r.reg, r.value);
    // The table also loads this register (0x0A), so the channel must be written after the loop or
    // it would be overwritten.
    CC2500_WriteReg(cc2500::CHANNR, static_cast<uint8_t>(channel));
    CC2500_SetTxRxMode(RADIO_MODE_TX);
    CC2500_SetPower(static_cast<unsigned>(power));
    for (const uint8_t s : CC2500_STROBES)
        CC2500_Strobe(s);
}

void setup_nrf24l01() {
    NRF24L01_Initialize();
    for (const RegValue &r : NRF_REGS)
        NRF24L01_WriteReg(r.reg, r.value);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_ReadReg(nrf24l01::FEATURE);
    // On the plain NRF24L01, FEATURE and DYNPD ignore writes until this command unlocks them, so
    // it has to come before both writes below.
    NRF24L01_Activate(NRF_ACTIVATE_FEATURES);
    NRF24L01_ReadReg(nrf24l01::FEATURE);
    NRF24L01_WriteReg(nrf24l01::DYNPD, NRF_DYNPD_ALL);
    NRF24L01_WriteReg(nrf24l01::FEATURE, NRF_FEATURE_ALL);
    NRF24L01_WriteReg(nrf24l01::RF_CH, static_cast<uint8_t>(channel));
    NRF24L01_SetPower(static_cast<unsigned>(power));
    NRF24L01_SetTxRxMode(RADIO_MODE_TX);
}

// Also serves as a restart: the old run is stopped before the options it uses are replaced.
void initialize() {
    deinit();
    radio = option(OPT_RADIO);
    power = option(OPT_POWER);
    channel = option(OPT_CHANNEL);
    rate = option(OPT_RATE);
    // Without the chosen module the timer stays stopped and nothing is sent.
    if (!has_pin(MODULE_OF_RADIO[radio])) return;
    switch (radio) {
    case RADIO_CYRF6936:
        setup_cyrf6936();
        break;
    case RADIO_A7105:
        // A failed calibration ends the test quietly: nothing is sent.
        if (!setup_a7105()) return;
        break;
    case RADIO_CC2500:
        setup_cc2500();
        break;
    default:
        setup_nrf24l01();
        break;
    }
    // Started last, so the first packet, 20 ms later, finds the chip fully set up.
    CLOCK_StartTimer(FIRST_DELAY, testrf_cb);
}

} // namespace

intptr_t TESTRF_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_INIT:
    case PCMD_BIND:
    // A changed option restarts the whole test, since the channel and registers are written only
    // at set-up.
    case PCMD_SET_OPTIONS:
        initialize();
        return 0;
    case PCMD_DEINIT:
        deinit();
        return 0;
    case PCMD_AUTOBIND_QUERY:
        return 1;
    // The packet carries no stick data, so the channel counts only answer the query.
    case PCMD_NUM_CHANNELS:
        return 12;
    case PCMD_DEFAULT_NUM_CHANNELS:
        return 6;
    case PCMD_GET_OPTIONS:
        return reinterpret_cast<intptr_t>(protocol_modules::TESTRF_OPTS);
    case PCMD_TELEMETRY_STATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
