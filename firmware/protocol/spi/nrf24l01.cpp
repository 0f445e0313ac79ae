// The NRF24L01 driver: every access is one chip-select framed SPI transaction; the byte received
// with the command byte is the chip's status. The chip-enable line is a line of the module switch.
#include "nrf24l01.h"

#include "spi.h"
#include "target.h"

using namespace nrf24l01;

bool xn297_scramble_enabled;

namespace {

uint8_t rf_setup;

uint8_t write_frame(uint8_t command, const uint8_t *data, unsigned length) {
    PROTO_CS_LO(MODULE_NRF24L01);
    const uint8_t status = PROTOSPI_xfer(command);
    for (unsigned i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    PROTO_CS_HI(MODULE_NRF24L01);
    return status;
}

uint8_t read_frame(uint8_t command, uint8_t *data, unsigned length) {
    PROTO_CS_LO(MODULE_NRF24L01);
    const uint8_t status = PROTOSPI_xfer(command);
    for (unsigned i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(NOP);
    PROTO_CS_HI(MODULE_NRF24L01);
    return status;
}

// Amplifier level per power step.
constexpr uint8_t POWER_LEVEL[] = {0, 0, 0, 1, 1, 2, 3, 3};

// CONFIG per radio mode: transmit and receive are powered up with a 2-byte CRC.
constexpr uint8_t CONFIG_TX = EN_CRC | CRCO | PWR_UP;
constexpr uint8_t CONFIG_RX = EN_CRC | CRCO | PWR_UP | PRIM_RX;
constexpr uint8_t CONFIG_OFF = EN_CRC;

// Chip enable low: the switch selects the NRF24L01 alone again.
void ce_lo() { PROTO_SwitchSelect(MODULE_NRF24L01); }

// Chip enable high: the select lines of the module with its chip-enable line added.
void ce_hi() {
    const unsigned select = static_cast<unsigned>(SPI_ProtoGetPinConfig(MODULE_NRF24L01, PIN_SELECT));
    const unsigned enable = static_cast<unsigned>(SPI_ProtoGetPinConfig(MODULE_NRF24L01, PIN_CHIP_ENABLE));
    SPI_ConfigSwitch(enable | 0x0F, (select ^ 0x0F) | enable);
}

uint8_t write_rf_setup(uint8_t value) {
    rf_setup = value;
    return NRF24L01_WriteReg(RF_SETUP, rf_setup);
}

} // namespace

uint8_t NRF24L01_WriteReg(uint8_t reg, uint8_t data) {
    return write_frame(W_REGISTER | (reg & REGISTER_MASK), &data, 1);
}

uint8_t NRF24L01_ReadReg(uint8_t reg) {
    uint8_t value;
    read_frame(R_REGISTER | (reg & REGISTER_MASK), &value, 1);
    return value;
}

uint8_t NRF24L01_WriteRegisterMulti(uint8_t reg, const uint8_t *data, uint8_t length) {
    return write_frame(W_REGISTER | (reg & REGISTER_MASK), data, length);
}

uint8_t NRF24L01_ReadRegisterMulti(uint8_t reg, uint8_t *data, uint8_t length) {
    return read_frame(R_REGISTER | (reg & REGISTER_MASK), data, length);
}

uint8_t NRF24L01_WritePayload(const uint8_t *data, uint8_t length) {
    return write_frame(W_TX_PAYLOAD, data, length);
}
uint8_t NRF24L01_ReadPayload(uint8_t *data, uint8_t length) { return read_frame(R_RX_PAYLOAD, data, length); }

uint8_t NRF24L01_FlushTx() { return write_frame(FLUSH_TX, nullptr, 0); }
uint8_t NRF24L01_FlushRx() { return write_frame(FLUSH_RX, nullptr, 0); }
uint8_t NRF24L01_GetStatus() { return write_frame(NOP, nullptr, 0); }

uint8_t NRF24L01_GetDynamicPayloadSize() {
    uint8_t size;
    read_frame(R_RX_PL_WID, &size, 1);
    return size;
}

uint8_t NRF24L01_Activate(uint8_t code) { return write_frame(ACTIVATE, &code, 1); }

uint8_t NRF24L01_SetBitrate(uint8_t rate) {
    const uint8_t bits = ((rate & 2) ? RF_DR_LOW : 0) | ((rate & 1) ? RF_DR_HIGH : 0);
    return write_rf_setup((rf_setup & ~(RF_DR_LOW | RF_DR_HIGH)) | bits);
}

uint8_t NRF24L01_SetPower(unsigned power) {
    const uint8_t level = power < sizeof POWER_LEVEL ? POWER_LEVEL[power] : 0;
    return write_rf_setup((rf_setup & ~RF_PWR_MASK) | rf_pwr(level));
}

void NRF24L01_SetTxRxMode(unsigned mode) {
    if (mode == RADIO_MODE_TX || mode == RADIO_MODE_RX) {
        ce_lo();
        NRF24L01_WriteReg(STATUS, RX_DR | TX_DS | MAX_RT);
        NRF24L01_WriteReg(CONFIG, mode == RADIO_MODE_TX ? CONFIG_TX : CONFIG_RX);
        _usleep(130); // the chip settles from standby before it may start
        ce_hi();
    } else {
        NRF24L01_WriteReg(CONFIG, CONFIG_OFF);
        ce_lo();
    }
}

void NRF24L01_Initialize() {
    rf_setup = RF_SETUP_INIT;
    xn297_scramble_enabled = true;
}

int NRF24L01_Reset() {
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    NRF24L01_GetStatus();
    NRF24L01_ReadReg(STATUS);
    NRF24L01_SetTxRxMode(RADIO_MODE_OFF);
    return 1;
}

uint8_t NRF24L01_RfSetup() { return rf_setup; }
