// The CYRF6936 driver: every access is one chip-select framed SPI transaction.
#include "cyrf6936.h"

#include "spi.h"
#include "target.h"
#include "config/tx.h"

using namespace cyrf6936;

namespace {

void write_frame(uint8_t reg, const uint8_t *data, unsigned length) {
    PROTO_CS_LO(MODULE_CYRF6936);
    PROTOSPI_xfer(SPI_WRITE | reg);
    for (unsigned i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    PROTO_CS_HI(MODULE_CYRF6936);
}

void read_frame(uint8_t reg, uint8_t *data, unsigned length) {
    PROTO_CS_LO(MODULE_CYRF6936);
    PROTOSPI_xfer(reg);
    for (unsigned i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    PROTO_CS_HI(MODULE_CYRF6936);
}

// Transaction end state per radio mode (off, transmit, receive), forced at once.
constexpr uint8_t XACT_BY_MODE[3] = {FRC_END | END_STATE_IDLE, FRC_END | END_STATE_TXSYNTH,
                                     FRC_END | END_STATE_RXSYNTH};
// Amplifier switch outputs per radio mode: XOUT enables the power amplifier, PACTL the low-noise
// amplifier; the second module variant has them the other way round.
constexpr uint8_t AMP_NORMAL[3] = {0, XOUT_OP, PACTL_OP};
constexpr uint8_t AMP_SWAPPED[3] = {0, PACTL_OP, XOUT_OP};
// The first module variant switches its amplifier with line 7 of the module switch (lines 0-3
// keep the CYRF6936 selected) and its IRQ polarity.
struct SwitchAmp {
    uint8_t io_cfg;
    unsigned mask, value;
};
constexpr SwitchAmp SWITCH_AMP_TX = {IRQ_POL, 0x8F, 0x8E};
constexpr SwitchAmp SWITCH_AMP_OTHER = {0x00, 0x0F, 0x0E};

// Which module variant: 0 when the enable pin is an ordinary pin, else the switch pin word / 256.
unsigned module_variant() {
    const ModulePin &pin = Transmitter.module_enable[MODULE_CYRF6936];
    return pin.port == SWITCH_PORT ? pin.pin / 256 : 0;
}

} // namespace

void CYRF_WriteRegister(uint8_t reg, uint8_t value) { write_frame(reg, &value, 1); }

uint8_t CYRF_ReadRegister(uint8_t reg) {
    uint8_t value;
    read_frame(reg, &value, 1);
    return value;
}

void CYRF_WriteRegisterMulti(uint8_t reg, const uint8_t *data, uint8_t length) {
    write_frame(reg, data, length);
}
void CYRF_ReadRegisterMulti(uint8_t reg, uint8_t *data, uint8_t length) { read_frame(reg, data, length); }

void CYRF_ConfigRFChannel(uint8_t ch) { CYRF_WriteRegister(CHANNEL_ADR, ch); }

void CYRF_SetPower(uint8_t power) {
    const uint8_t cfg = CYRF_ReadRegister(TX_CFG_ADR) & ~PA_SETTING_MASK;
    CYRF_WriteRegister(TX_CFG_ADR, cfg | (power & PA_SETTING_MASK));
}

void CYRF_ConfigCRCSeed(uint16_t seed) {
    CYRF_WriteRegister(CRC_SEED_LSB_ADR, seed & 0xFF);
    CYRF_WriteRegister(CRC_SEED_MSB_ADR, seed >> 8);
}

void CYRF_ConfigSOPCode(const uint8_t *code) { CYRF_WriteRegisterMulti(SOP_CODE_ADR, code, SOP_CODE_LEN); }
void CYRF_ConfigDataCode(const uint8_t *code, uint8_t length) {
    CYRF_WriteRegisterMulti(DATA_CODE_ADR, code, length);
}

void CYRF_WritePreamble(uint32_t preamble) {
    const uint8_t bytes[3] = {static_cast<uint8_t>(preamble), static_cast<uint8_t>(preamble >> 8),
                              static_cast<uint8_t>(preamble >> 16)};
    CYRF_WriteRegisterMulti(PREAMBLE_ADR, bytes, sizeof bytes);
}

void CYRF_StartReceive() { CYRF_WriteRegister(RX_CTRL_ADR, RX_GO); }

void CYRF_WriteDataPacketLen(const uint8_t *data, uint8_t length) {
    CYRF_WriteRegister(TX_LENGTH_ADR, length);
    CYRF_WriteRegister(TX_CTRL_ADR, TX_CLR);
    CYRF_WriteRegisterMulti(TX_BUFFER_ADR, data, length);
    CYRF_WriteRegister(TX_CTRL_ADR, TX_GO);
}

void CYRF_WriteDataPacket(const uint8_t *data) { CYRF_WriteDataPacketLen(data, PACKET_LEN); }

void CYRF_ReadDataPacketLen(uint8_t *data, uint8_t length) {
    CYRF_ReadRegisterMulti(RX_BUFFER_ADR, data, length);
}

uint8_t CYRF_ReadRSSI(bool dummy_read) {
    if (dummy_read) CYRF_ReadRegister(RSSI_ADR);
    uint8_t rssi = CYRF_ReadRegister(RSSI_ADR);
    // A value latched at a start of packet is stale: read the live one.
    if (rssi & RSSI_SOP) rssi = CYRF_ReadRegister(RSSI_ADR);
    return rssi & RSSI_LVL_MASK;
}

uint8_t CYRF_WaitTxDone(unsigned polls) {
    uint8_t status = 0;
    for (unsigned i = 0; i < polls; i++) {
        status = CYRF_ReadRegister(TX_IRQ_STATUS_ADR);
        if (status & TXC_IRQ) break;
    }
    return status;
}

void CYRF_SetTxRxMode(unsigned mode) {
    if (mode > RADIO_MODE_RX) mode = RADIO_MODE_OFF;
    CYRF_WriteRegister(XACT_CFG_ADR, XACT_BY_MODE[mode]);
    switch (module_variant()) {
    case 1: {
        const SwitchAmp &amp = mode == RADIO_MODE_TX ? SWITCH_AMP_TX : SWITCH_AMP_OTHER;
        CYRF_WriteRegister(IO_CFG_ADR, amp.io_cfg);
        SPI_ConfigSwitch(amp.mask, amp.value);
        break;
    }
    case 2:
        CYRF_WriteRegister(GPIO_CTRL_ADR, AMP_SWAPPED[mode]);
        break;
    default:
        CYRF_WriteRegister(GPIO_CTRL_ADR, AMP_NORMAL[mode]);
        break;
    }
}

void CYRF_GetMfgData(uint8_t *data) {
    // A transmitter id from the hardware file stands in for the chip's own.
    if (Transmitter.txid) {
        MCU_SerialNumber(data, MFG_ID_LEN);
        return;
    }
    CYRF_WriteRegister(MFG_ID_ADR, MFG_ID_ON);
    CYRF_ReadRegisterMulti(MFG_ID_ADR, data, MFG_ID_LEN);
    CYRF_WriteRegister(MFG_ID_ADR, MFG_ID_OFF);
}

void CYRF_FindBestChannels(uint8_t *list, uint8_t count, uint8_t spacing, uint8_t min, uint8_t max) {
    constexpr uint8_t LOWEST = 4;
    if (min < LOWEST) min = LOWEST;
    if (max > RF_CHANNELS) max = RF_CHANNELS;
    for (unsigned i = 0; i < count; i++)
        list[i] = 0;

    uint8_t noise[RF_CHANNELS];
    CYRF_ConfigCRCSeed(0);
    CYRF_SetTxRxMode(RADIO_MODE_RX);
    _usleep(1000);
    for (uint8_t c = 0; c < RF_CHANNELS; c++) {
        CYRF_ConfigRFChannel(c);
        _usleep(270);
        if (!(CYRF_ReadRegister(RX_CTRL_ADR) & RX_GO)) {
            CYRF_WriteRegister(RX_CTRL_ADR, RX_GO);
            _usleep(10);
            CYRF_ReadRegister(RSSI_ADR);
            _usleep(15);
        }
        noise[c] = CYRF_ReadRegister(RSSI_ADR) & RSSI_LVL_MASK;
    }

    for (unsigned i = 0; i < count; i++) {
        list[i] = min;
        // Strictly quieter only, so the lowest channel wins a tie.
        for (unsigned c = min; c < max; c++)
            if (noise[c] < noise[list[i]]) list[i] = static_cast<uint8_t>(c);
        for (int c = list[i] - spacing; c < list[i] + spacing; c++)
            if (c >= 0 && c < static_cast<int>(RF_CHANNELS)) noise[c] = 0xFF;
    }
    CYRF_SetTxRxMode(RADIO_MODE_TX);
}

int CYRF_Reset() {
    CYRF_WriteRegister(MODE_OVERRIDE_ADR, RST);
    _usleep(200);
    CYRF_WriteRegister(XTAL_CTRL_ADR, XOUT_FN_GPIO);
    CYRF_WriteRegister(IO_CFG_ADR, PACTL_GPIO);
    CYRF_SetTxRxMode(RADIO_MODE_OFF);
    const bool answered = CYRF_ReadRegister(FRAMING_CFG_ADR) == FRAMING_CFG_RESET;
    return SPI_ProtoChipPresent(MODULE_CYRF6936, answered) ? 1 : 0;
}

// Only the transmitter's hardware identification byte tells the high-power variant; the desktop
// build is the standard one.
bool CYRF_MaxPower() { return false; }
