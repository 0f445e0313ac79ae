// Skyartec on the CC2500: seven channels in a 20-byte packet on the one radio channel, sync word
// and address that the 32-bit transmitter id names; a bind packet on a fixed set-up leads each
// cycle of six packets for the first 10000 cycles after a start.
#include "config/model.h"
#include "mixer.h"
#include "target.h"
#include "protocol/modules.h"
#include "protocol/spi/cc2500.h"

using namespace cc2500;

namespace {

const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_SKYARTEC];

constexpr uint16_t FIRST_DELAY = 10000;
constexpr uint16_t STEP = 3000;   // every step: a packet, or the idle after it
constexpr uint8_t LAST_STEP = 11; // six packets and their idles make a cycle
constexpr uint16_t BIND_CYCLES = 10000;
constexpr unsigned NUM_CHANNELS = 7;
constexpr unsigned DATA_LEN = 20;
constexpr unsigned BIND_LEN = 12;
constexpr uint8_t BIND_ADDRESS = 0x7D; // sync word, address and radio channel of the bind packets
constexpr uint32_t ID_BASE = 0xB2C54A2F;
constexpr int32_t PULSE_CENTRE = 640; // a channel's width at 0; ±100 % is ±640
constexpr int32_t PULSE_MAX = 1280;

struct RegValue {
    uint8_t reg, value;
};
// The radio set-up, in the order it is written.
constexpr RegValue INIT_REGS[] = {
    {MCSM2, 0x07},    {MCSM1, 0x30},    {WOREVT1, 0x87},  {WOREVT0, 0x6B}, {WORCTRL, 0xF8}, {PTEST, 0x7F},
    {AGCTEST, 0x3F},  {FSCTRL1, 0x09},  {FSCTRL0, 0x00},  {FREQ2, 0x5D},   {FREQ1, 0x93},   {FREQ0, 0xB1},
    {MDMCFG4, 0x2D},  {MDMCFG3, 0x20},  {MDMCFG2, 0x73},  {MDMCFG1, 0x22}, {MDMCFG0, 0xF8}, {CHANNR, 0xCD},
    {DEVIATN, 0x50},  {FREND1, 0xB6},   {FREND0, 0x10},   {MCSM0, 0x18},   {FOCCFG, 0x1D},  {BSCFG, 0x1C},
    {AGCCTRL2, 0xC7}, {AGCCTRL1, 0x00}, {AGCCTRL0, 0xB2}, {FSCAL3, 0xEA},  {FSCAL2, 0x0A},  {FSCAL1, 0x00},
    {FSCAL0, 0x11},   {FSTEST, 0x59},   {TEST2, 0x88},    {TEST1, 0x31},   {TEST0, 0x0B},   {PKTCTRL1, 0x05},
    {PKTCTRL0, 0x05}, {ADDR, 0x43},     {PKTLEN, 0xFF},   {SYNC1, 0x13},   {SYNC0, 0x18},
};
constexpr Strobe INIT_STROBES[] = {SFTX, SFRX, SXOFF, SIDLE};

uint8_t packet[DATA_LEN];
uint8_t state;
uint32_t fixed_id; // this module's transmitter id (not the model's field of the name)
uint16_t bind_count;

void skyartec_init() {
    CC2500_Reset();
    for (const RegValue &r : INIT_REGS)
        CC2500_WriteReg(r.reg, r.value);
    CC2500_SetTxRxMode(RADIO_MODE_TX);
    CC2500_SetPower(Model.tx_power);
    for (Strobe s : INIT_STROBES)
        CC2500_Strobe(s);
}

uint8_t byte_of(uint32_t v, unsigned n) { return static_cast<uint8_t>(v >> (8 * n)); }

// The id from the model's fixed id, or from the chip's part number and version; a zero byte of it
// sets bits of the lowest byte instead, so the id never ends up 0.
uint32_t transmitter_id() {
    uint32_t id = ID_BASE;
    if (Model.fixed_id) {
        id = (Model.fixed_id * 65537u) ^ ID_BASE;
    } else {
        const uint32_t p = CC2500_ReadReg(READ_BURST | PARTNUM);
        const uint32_t v = CC2500_ReadReg(READ_BURST | VERSION);
        id ^= p << 24;
        id ^= v << 16;
        id ^= ((v << 4) | (p >> 4)) << 8;
        id ^= ((p << 4) | (v >> 4)) << 8;
    }
    constexpr uint8_t FILL[4] = {0x2F, 0x4A, 0xC5, 0xB2}; // by the byte tested, lowest first
    for (unsigned n = 4; n-- > 0;)
        if (byte_of(id, n) == 0) id |= FILL[n];
    return id;
}

void set_address(uint8_t sync_low, uint8_t sync_high, uint8_t address, uint8_t channel) {
    CC2500_WriteReg(SYNC1, sync_low);
    CC2500_WriteReg(SYNC0, sync_high);
    CC2500_WriteReg(ADDR, address);
    CC2500_WriteReg(CHANNR, channel);
}

uint8_t xor_of(unsigned first, unsigned last) {
    uint8_t x = 0;
    for (unsigned i = first; i <= last; i++)
        x ^= packet[i];
    return x;
}

void send_data_packet() {
    packet[0] = DATA_LEN - 1;
    packet[1] = byte_of(fixed_id, 2);
    packet[2] = 1;
    for (unsigned k = 0; k < NUM_CHANNELS; k++) {
        int64_t w = int64_t{Channels[k]} * PULSE_CENTRE / 10000 + PULSE_CENTRE;
        if (w < 0) w = 0;
        if (w > PULSE_MAX) w = PULSE_MAX;
        packet[3 + 2 * k] = static_cast<uint8_t>(w >> 8);
        packet[4 + 2 * k] = static_cast<uint8_t>(w);
    }
    packet[17] = xor_of(3, 16);
    packet[18] = xor_of(3, 14);
    uint8_t sum = 0;
    for (unsigned i = 3; i <= 13; i += 2) // the high bytes of channels 0 to 5
        sum = static_cast<uint8_t>(sum + packet[i]);
    packet[19] = sum;
    set_address(byte_of(fixed_id, 0), byte_of(fixed_id, 1), byte_of(fixed_id, 2), byte_of(fixed_id, 3));
    CC2500_WriteData(packet, DATA_LEN);
}

void send_bind_packet() {
    packet[0] = BIND_LEN - 1;
    packet[1] = BIND_ADDRESS;
    packet[2] = 1;
    packet[3] = 1;
    for (unsigned i = 0; i < 4; i++)
        packet[4 + i] = byte_of(fixed_id, 3 - i);
    packet[8] = 0;
    packet[9] = 0;
    packet[10] = byte_of(fixed_id, 2);
    packet[11] = xor_of(3, 10);
    set_address(BIND_ADDRESS, BIND_ADDRESS, BIND_ADDRESS, BIND_ADDRESS);
    CC2500_WriteData(packet, BIND_LEN);
}

uint16_t skyartec_cb() {
    if (state & 1) {
        CC2500_Strobe(SIDLE);
        if (state == LAST_STEP) {
            CC2500_SetPower(Model.tx_power); // a power change reaches the chip once a cycle
            state = 0;
        } else {
            state++;
        }
        return STEP;
    }
    if (state == 0 && bind_count) {
        send_bind_packet();
        bind_count--;
    } else {
        send_data_packet();
    }
    state++;
    return STEP;
}

void initialize() {
    CLOCK_StopTimer();
    skyartec_init();
    fixed_id = transmitter_id();
    bind_count = BIND_CYCLES;
    state = 0;
    CLOCK_StartTimer(FIRST_DELAY, skyartec_cb);
}

} // namespace

intptr_t SKYARTEC_Cmds(ProtoCmds cmd) {
    // Starting and binding are one and the same start.
    return protocol_modules::command(ROW, cmd, [](bool) { initialize(); });
}
