// The CC2500 driver: every access is one chip-select framed SPI transaction.
#include "cc2500.h"

#include "spi.h"
#include "target.h"
#include "config/tx.h"

using namespace cc2500;

namespace {

void write_frame(uint8_t header, const uint8_t *data, unsigned length) {
    PROTO_CS_LO(MODULE_CC2500);
    PROTOSPI_xfer(header);
    for (unsigned i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    PROTO_CS_HI(MODULE_CC2500);
}

void read_frame(uint8_t header, uint8_t *data, unsigned length) {
    PROTO_CS_LO(MODULE_CC2500);
    PROTOSPI_xfer(header);
    for (unsigned i = 0; i < length; i++)
        data[i] = PROTOSPI_xfer(0);
    PROTO_CS_HI(MODULE_CC2500);
}

// PATABLE entry per power step.
constexpr uint8_t POWER_TABLE[] = {0x60, 0xA0, 0x46, 0x57, 0x97, 0xE7, 0xFE, 0xFF};

// Levels of the transmit-enable and receive-enable outputs per radio mode (both active low).
struct AmpPins {
    uint8_t tx_enable, rx_enable;
};
constexpr AmpPins AMP_BY_MODE[3] = {
    {GDO_LOW, GDO_LOW},  // off
    {GDO_LOW, GDO_HIGH}, // transmit
    {GDO_HIGH, GDO_LOW}, // receive
};

} // namespace

void CC2500_WriteReg(uint8_t address, uint8_t data) { write_frame(WRITE_SINGLE | address, &data, 1); }

uint8_t CC2500_ReadReg(uint8_t address) {
    uint8_t value;
    read_frame(READ_SINGLE | address, &value, 1);
    return value;
}

void CC2500_Strobe(uint8_t state) { write_frame(state, nullptr, 0); }

void CC2500_WriteRegisterMulti(uint8_t address, const uint8_t *data, uint8_t length) {
    write_frame(WRITE_BURST | address, data, length);
}

void CC2500_ReadRegisterMulti(uint8_t address, uint8_t *data, uint8_t length) {
    read_frame(READ_BURST | address, data, length);
}

void CC2500_WriteData(const uint8_t *data, uint8_t length) {
    CC2500_Strobe(SFTX);
    CC2500_WriteRegisterMulti(FIFO, data, length);
    CC2500_Strobe(STX);
}

void CC2500_ReadData(uint8_t *data, uint8_t length) { CC2500_ReadRegisterMulti(FIFO, data, length); }

void CC2500_SetTxRxMode(unsigned mode) {
    if (mode > RADIO_MODE_RX) mode = RADIO_MODE_OFF;
    // The transmit-enable output is GDO2 and the receive-enable GDO0, unless the module's
    // configuration byte says they are wired the other way round. GDO2 is written first.
    const bool swapped = Transmitter.module_config[MODULE_CC2500] == 1;
    const AmpPins &amp = AMP_BY_MODE[mode];
    CC2500_WriteReg(IOCFG2, swapped ? amp.rx_enable : amp.tx_enable);
    CC2500_WriteReg(IOCFG0, swapped ? amp.tx_enable : amp.rx_enable);
}

void CC2500_SetPower(unsigned power) {
    CC2500_WriteReg(PATABLE, POWER_TABLE[power < sizeof POWER_TABLE ? power : sizeof POWER_TABLE - 1]);
}

int CC2500_Reset() {
    CC2500_Strobe(SRES);
    _usleep(1000);
    CC2500_SetTxRxMode(RADIO_MODE_OFF);
    const bool answered = CC2500_ReadReg(FREQ1) == FREQ1_RESET;
    return SPI_ProtoChipPresent(MODULE_CC2500, answered) ? 1 : 0;
}
