// Corona on the CC2500 in its three formats V1, V2 and FDV3: eight 12-bit pulse widths in an
// 18-byte packet over three hop channels, with each format's own radio set-up, bind packets,
// packet periods and extra packets (V2's set-up packets after a start, FDV3's identification
// packet after every third channel packet).
#include "config/model.h"
#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "protocol/modules.h"
#include "protocol/spi/cc2500.h"

using namespace cc2500;

namespace {

const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_CORONA];

// "Format" (option slot 0) and "Freq-Fine" (slot 1).
enum Format : uint8_t { FORMAT_V1 = 0, FORMAT_V2 = 1, FORMAT_FDV3 = 2 };
constexpr unsigned OPT_FORMAT = 0;
constexpr unsigned OPT_FINE = 1;

constexpr uint16_t FIRST_DELAY = 10;
constexpr unsigned NUM_CHANNELS = 8;
constexpr unsigned NUM_HOPS = 3; // channel packets go out on the first three hop channels
constexpr unsigned PACKET_LEN = 18;
constexpr uint16_t V2_SETUP_PACKETS = 400;
constexpr uint8_t ADDRESS_BIND_TAIL = 0xCD; // last byte of V1's address bind packet
constexpr uint8_t V2_LAST_HOP_MARK = 3;     // last byte of V2's packet on its third hop channel
constexpr uint8_t V1_V2_ADDRESS_1 = 0xFE;
constexpr uint8_t FDV3_ADDRESS_1 = 0xFA;
constexpr uint32_t ADDRESS_SEED = 0xB2C54A2F;
constexpr int32_t PULSE_CENTRE = 1500; // µs at 0; ±100 % is ±500
constexpr int32_t PULSE_SPAN = 500;

// Per format: binding, its packet periods, and the channel packets' periods by hop index.
struct FormatTiming {
    uint32_t bind_ms;
    uint16_t bind_packets;
    uint16_t bind_period; // V1: its address packets; its hop-channel packets take HOP_BIND_PERIOD
    uint16_t channel_period[NUM_HOPS];
};
constexpr FormatTiming TIMING[3] = {
    {5000, 1400, 3689, {4991, 4991, 12520}}, // V1
    {5000, 187, 26791, {4248, 4345, 13468}}, // V2
    {10000, 2000, 5000, {4000, 4000, 6000}}, // FDV3
};
constexpr uint16_t HOP_BIND_PERIOD = 3438;
constexpr uint16_t V2_SETUP_PERIOD = 6647;
constexpr uint16_t FDV3_ID_PERIOD = 8000;

// Registers 0x00 to 0x2E after a start, in address order.
constexpr uint8_t CORONA_init_values[TEST0 + 1] = {
    0x29, 0x2E, 0x06, 0x07, 0xD3, 0x91, 0xFF, 0x04, 0x05, 0x00, 0xD1, 0x06, 0x00, 0x5C, 0x4E, 0xC4,
    0x5B, 0xF8, 0x03, 0x23, 0xF8, 0x47, 0x07, 0x30, 0x18, 0x16, 0x6C, 0x43, 0x40, 0x91, 0x87, 0x6B,
    0xF8, 0x56, 0x10, 0xA9, 0x0A, 0x00, 0x11, 0x41, 0x00, 0x59, 0x7F, 0x3F, 0x81, 0x35, 0x0B,
};
struct RegValue {
    uint8_t reg, value;
};
// V2's changes to that set-up: another bind channel, frequency, deviation and gain control.
constexpr RegValue V2_REGS[] = {
    {CHANNR, 0xB8}, {FREQ1, 0x80},    {FREQ0, 0x00},    {DEVIATN, 0x50},
    {MCSM1, 0x00},  {AGCCTRL2, 0x67}, {AGCCTRL1, 0xFB}, {AGCCTRL0, 0xDC},
};
constexpr RegValue FDV3_REGS[] = {{DEVIATN, 0x50}};

uint8_t rx_tx_addr[4];
uint8_t hopping_frequency[4];
uint8_t hopping_frequency_no;
uint16_t bind_counter;
uint8_t packet[PACKET_LEN];
uint16_t state; // V2: set-up packets still to send
uint8_t fine;   // the "Freq-Fine" value last written to the chip
bool fdv3_id_send;
uint16_t packet_period;
Format format;

Format model_format() {
    const int16_t f = Model.proto_opts[OPT_FORMAT];
    return f == FORMAT_V2 || f == FORMAT_FDV3 ? static_cast<Format>(f) : FORMAT_V1;
}
uint8_t model_fine() { return static_cast<uint8_t>(Model.proto_opts[OPT_FINE]); }

void initialize_rx_tx_addr() {
    uint32_t seed = ADDRESS_SEED;
    uint8_t serial[12];
    MCU_SerialNumber(serial, sizeof serial);
    for (uint8_t b : serial)
        rand32_r(&seed, b);
    if (Model.fixed_id)
        for (unsigned i = 0; i < 4; i++)
            rand32_r(&seed, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    for (unsigned i = 0; i < 4; i++)
        rand32_r(&seed, 0);
    for (uint8_t k = 0; k < 4; k++) {
        rx_tx_addr[k] = static_cast<uint8_t>(seed);
        rand32_r(&seed, k);
    }
}

// One hop channel in each band 2..40, 42..80, 82..120 and 122..160, in an order the address
// picks; then the address bytes the format fixes.
void CORONA_init() {
    const unsigned b = rx_tx_addr[3] & 3;
    for (unsigned i = 0; i < 4; i++)
        hopping_frequency[b ^ i] = static_cast<uint8_t>(rx_tx_addr[3 - i] % 39 + 40 * i + 2);
    if (format == FORMAT_FDV3) {
        rx_tx_addr[1] = FDV3_ADDRESS_1;
        rx_tx_addr[3] = hopping_frequency[3];
        return;
    }
    if (rx_tx_addr[3] & 1) {
        rx_tx_addr[0] |= 1;
        rx_tx_addr[2] &= static_cast<uint8_t>(~1u);
    } else {
        rx_tx_addr[0] &= static_cast<uint8_t>(~1u);
        rx_tx_addr[2] |= 1;
    }
    rx_tx_addr[1] = V1_V2_ADDRESS_1;
}

void CORONA_rf_init() {
    CC2500_Strobe(SIDLE);
    for (uint8_t reg = 0; reg < sizeof CORONA_init_values; reg++)
        CC2500_WriteReg(reg, CORONA_init_values[reg]);
    CC2500_Strobe(SCAL);
    CC2500_ReadReg(FSCAL1);
    if (format == FORMAT_V2)
        for (const RegValue &r : V2_REGS)
            CC2500_WriteReg(r.reg, r.value);
    if (format == FORMAT_FDV3)
        for (const RegValue &r : FDV3_REGS)
            CC2500_WriteReg(r.reg, r.value);
    fine = model_fine();
    CC2500_WriteReg(FSCTRL0, fine);
    CC2500_SetTxRxMode(RADIO_MODE_TX);
    CC2500_SetPower(0); // the model's power goes out with every data packet
}

uint8_t put(unsigned at, const uint8_t *from, unsigned n) {
    for (unsigned i = 0; i < n; i++)
        packet[at + i] = from[i];
    return static_cast<uint8_t>(at + n);
}

void CORONA_build_bind_pkt() {
    const FormatTiming &t = TIMING[format];
    if (format == FORMAT_V1 && !(bind_counter & 1)) {
        packet[0] = 0x03;
        put(1, hopping_frequency, 4);
        packet_period = HOP_BIND_PERIOD;
        return;
    }
    packet[0] = 0x04;
    packet[put(1, rx_tx_addr, 4)] = format == FORMAT_V1 ? ADDRESS_BIND_TAIL : 0;
    packet_period = t.bind_period;
}

uint16_t convert_channel_ppm(unsigned k) {
    return static_cast<uint16_t>(PULSE_CENTRE + int64_t{Channels[k]} * PULSE_SPAN / 10000);
}

void CORONA_build_packet() {
    CC2500_SetPower(Model.tx_power);
    if (format == FORMAT_V2 && state) {
        CC2500_WriteReg(CHANNR, 0);
        state--;
        packet[0] = 0x07;
        packet[put(put(1, hopping_frequency, 3), rx_tx_addr, 4)] = 0;
        packet_period = V2_SETUP_PERIOD;
        return;
    }
    if (fdv3_id_send) {
        fdv3_id_send = false;
        CC2500_WriteReg(CHANNR, rx_tx_addr[3]);
        packet[0] = 0x07;
        packet[put(put(1, rx_tx_addr, 4), hopping_frequency, 3)] = 0;
        packet_period = FDV3_ID_PERIOD;
        return;
    }
    CC2500_WriteReg(CHANNR, hopping_frequency[hopping_frequency_no]);
    packet[0] = PACKET_LEN - 2;
    for (unsigned k = 0; k < NUM_CHANNELS; k += 2) {
        const uint16_t even = convert_channel_ppm(k), odd = convert_channel_ppm(k + 1);
        packet[1 + k] = static_cast<uint8_t>(even);
        packet[2 + k] = static_cast<uint8_t>(odd);
        packet[9 + k / 2] = static_cast<uint8_t>(((even >> 8) & 0x0F) | ((odd >> 4) & 0xF0));
    }
    put(13, rx_tx_addr, 4);
    const bool last_hop = hopping_frequency_no == NUM_HOPS - 1;
    packet[17] = format == FORMAT_V2 && last_hop ? V2_LAST_HOP_MARK : 0;
    packet_period = TIMING[format].channel_period[hopping_frequency_no];
    if (format == FORMAT_FDV3 && last_hop) fdv3_id_send = true;
    hopping_frequency_no = static_cast<uint8_t>((hopping_frequency_no + 1) % NUM_HOPS);
}

uint16_t corona_cb() {
    if (model_fine() != fine) {
        fine = model_fine();
        CC2500_WriteReg(FSCTRL0, fine);
    }
    if (bind_counter) {
        bind_counter--;
        CORONA_build_bind_pkt();
    } else {
        CORONA_build_packet();
    }
    CC2500_WriteData(packet, static_cast<uint8_t>(packet[0] + 2));
    return packet_period;
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    format = model_format();
    bind_counter = 0;
    if (bind) {
        bind_counter = TIMING[format].bind_packets;
        PROTOCOL_SetBindState(TIMING[format].bind_ms);
    }
    state = V2_SETUP_PACKETS;
    hopping_frequency_no = 0;
    fdv3_id_send = false;
    initialize_rx_tx_addr();
    CORONA_init();
    CORONA_rf_init();
    CLOCK_StartTimer(FIRST_DELAY, corona_cb);
}

} // namespace

intptr_t Corona_Cmds(ProtoCmds cmd) { return protocol_modules::command(ROW, cmd, initialize); }
