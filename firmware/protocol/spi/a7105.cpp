// The A7105 driver: every access is one chip-select framed SPI transaction; reads come back over
// the chip's shared data line.
#include "a7105.h"

#include "spi.h"
#include "target.h"

using namespace a7105;

namespace {

// TX_TEST per power step: PA current (bits 4-3) and gain (bits 2-0).
constexpr uint8_t pa(uint8_t current, uint8_t gain) { return pa_current(current) | pa_gain(gain); }
// Indexed by power step. Step 4 is current 1, gain 5: 1 << 3 | 5 = 0x0D. Steps 6 and 7 hold the
// same value, so the last step adds no output.
constexpr uint8_t POWER_TABLE[] = {pa(0, 0), pa(0, 1), pa(0, 2), pa(0, 4),
                                   pa(1, 5), pa(2, 7), pa(3, 7), pa(3, 7)};
static_assert(POWER_TABLE[4] == 0x0D && POWER_TABLE[5] == 0x17 && POWER_TABLE[7] == 0x1F);

// GIO1 (receive amplifier) and GIO2 (transmit amplifier) per radio mode.
struct AmpPins {
    uint8_t gio1, gio2;
};
constexpr AmpPins AMP_BY_MODE[3] = {
    {GIO_AMP_OFF, GIO_AMP_OFF}, // off
    {GIO_AMP_OFF, GIO_AMP_ON},  // transmit
    {GIO_AMP_ON, GIO_AMP_OFF},  // receive
};

} // namespace

void A7105_WriteReg(uint8_t reg, uint8_t value) {
    PROTO_CS_LO(MODULE_A7105);
    PROTOSPI_xfer(reg);
    PROTOSPI_xfer(value);
    PROTO_CS_HI(MODULE_A7105);
}

// Chip select stays low from the address byte through the answer, since both belong to one
// transaction.
uint8_t A7105_ReadReg(uint8_t reg) {
    PROTO_CS_LO(MODULE_A7105);
    PROTOSPI_xfer(SPI_READ | reg);
    const uint8_t value = PROTOSPI_read3wire();
    PROTO_CS_HI(MODULE_A7105);
    return value;
}

void A7105_Strobe(uint8_t command) {
    PROTO_CS_LO(MODULE_A7105);
    PROTOSPI_xfer(command);
    PROTO_CS_HI(MODULE_A7105);
}

void A7105_WriteID(uint32_t id) {
    PROTO_CS_LO(MODULE_A7105);
    PROTOSPI_xfer(ID_DATA);
    // Most significant byte first: 0x12345678 goes out as 12 34 56 78.
    for (int shift = 24; shift >= 0; shift -= 8)
        PROTOSPI_xfer(static_cast<uint8_t>(id >> shift));
    PROTO_CS_HI(MODULE_A7105);
}

// Rewinds the FIFO write pointer and fills the FIFO within one frame. The channel is written
// before the transmit strobe, so the packet goes out on it.
void A7105_WriteData(const uint8_t *data, uint8_t length, uint8_t channel) {
    PROTO_CS_LO(MODULE_A7105);
    PROTOSPI_xfer(STROBE_RST_WRPTR);
    PROTOSPI_xfer(FIFO_DATA);
    for (unsigned i = 0; i < length; i++)
        PROTOSPI_xfer(data[i]);
    PROTO_CS_HI(MODULE_A7105);
    A7105_WriteReg(PLL_I, channel);
    A7105_Strobe(STROBE_TX);
}

// Each byte is its own transaction on the same register; the chip's read pointer, rewound first,
// moves through the FIFO.
void A7105_ReadData(uint8_t *buffer, uint8_t length) {
    A7105_Strobe(STROBE_RST_RDPTR);
    for (unsigned i = 0; i < length; i++)
        buffer[i] = A7105_ReadReg(FIFO_DATA);
}

void A7105_SetTxRxMode(unsigned mode) {
    if (mode > RADIO_MODE_RX) mode = RADIO_MODE_OFF;
    A7105_WriteReg(GIO1_PIN_I, AMP_BY_MODE[mode].gio1);
    A7105_WriteReg(GIO2_PIN_II, AMP_BY_MODE[mode].gio2);
}

void A7105_SetPower(unsigned power) {
    // A step past the table writes 0, the same as step 0, so a bad value gives the lowest power.
    A7105_WriteReg(TX_TEST, power < sizeof POWER_TABLE ? POWER_TABLE[power] : 0);
}

void A7105_AdjustLOBaseFreq(int16_t offset) {
    // value = offset * 2048 / 1000, truncated toward zero; a negative one wraps below the base.
    int32_t value = offset * 2048 / 1000;
    uint8_t base = PLL_III_BASE;
    if (offset < 0) {
        // Adding 0x10000 borrows one from the integer part, hence the lower base: -300 gives -614,
        // then 0xFD9A with base 0x4A, while +300 gives 0x0266 with base 0x4B.
        value += 0x10000;
        base = PLL_III_BASE_LOW;
    } else if (offset == 0) {
        value = 2;
    }
    A7105_WriteReg(PLL_III, base);
    A7105_WriteReg(PLL_IV, static_cast<uint8_t>(value >> 8));
    A7105_WriteReg(PLL_V, static_cast<uint8_t>(value));
}

int A7105_Reset() {
    A7105_WriteReg(MODE, 0x00);
    _usleep(1000);
    A7105_SetTxRxMode(RADIO_MODE_OFF);
    const uint8_t pll = A7105_ReadReg(PLL_II);
    A7105_Strobe(STROBE_STANDBY);
    return SPI_ProtoChipPresent(MODULE_A7105, pll == PLL_II_RESET) ? 1 : 0;
}

bool A7105_WaitCalibration(uint32_t timeout_ms) {
    A7105_ReadReg(CALC);
    const uint32_t start = CLOCK_getms();
    CLOCK_ResetWatchdog();
    // The unsigned difference stays right when the millisecond counter wraps. A timeout of 0
    // returns false without testing CALC.
    while (CLOCK_getms() - start < timeout_ms)
        if (A7105_ReadReg(CALC) == 0) return true;
    return false;
}
