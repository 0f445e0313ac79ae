// Bayang on the NRF24L01 through the XN297 frame builder: 15-byte bind packets on a fixed address
// and channel carrying the model's address and four hop channels, then data packets hopping over
// those channels, in five formats, and with telemetry on, battery and link replies between packets.
#include <cstring>

#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "telemetry.h"
#include "config/model.h"
#include "protocol/modules.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"

using namespace nrf24l01;

namespace {

// Turns the mixer's channels into radio packets from a timer callback that returns the same
// 450-unit step each time and sends on only a fraction of those steps. A start fixes the options
// and format first, derives the address and hop channels next, then sets up the chip and starts
// the timer last. The callback moves through three phases: start, bind, data. One packet buffer
// serves both sending and receiving, so both builders fill all fifteen bytes before a send.
// bay_count spaces the packets and, with telemetry on, decides between sending and polling for a
// reply.
const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_BAYANG];

constexpr unsigned PACKET_LEN = 15;
constexpr unsigned ADDR_LEN = 5;
constexpr unsigned NUM_RF_CHANNELS = 4;
constexpr uint16_t STEP = 450;
constexpr uint16_t FIRST_DELAY = 500;
// Counts callback steps, not packets: the bind phase sends on one step in four.
constexpr uint16_t BIND_STEPS = 10;
constexpr uint16_t TELEMETRY_WINDOW = 1000; // steps between two link-quality readings
constexpr uint32_t ID_SEED = 0xB2C54A2F;
constexpr int32_t VOLTAGE_UNTIL_REPLY = 888; // 8.88 V
constexpr uint8_t REPLY_MARKER = 0x85;
constexpr uint8_t ACTIVATE_FEATURES = 0x73;
constexpr uint8_t CONFIG_XN297_TX = 0x0E; // powered up, transmitter, XN297 CRC
constexpr uint8_t CONFIG_LISTEN = 0x03;   // powered up, receiver: the chip listens once the packet is out
constexpr uint8_t STATUS_CLEAR = RX_DR | TX_DS | MAX_RT;

enum : uint8_t { PHASE_START = 0, PHASE_BIND = 1, PHASE_DATA = 2 };
// Option slots and the formats of "Format".
enum : unsigned { OPT_TELEMETRY = 0, OPT_FORMAT = 1, OPT_ANALOGAUX = 2 };
// FMT_COUNT sizes the TAIL and ID_BYTES tables, which are indexed by format. A new format goes
// before it and needs a row in both, because a missing row would silently read as zeros.
enum : uint8_t { FMT_REGULAR = 0, FMT_X16_AH, FMT_IRDRONE, FMT_DHD_D4, FMT_H8S3D, FMT_COUNT };

// Register values of the chip set-up, in order.
struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue SETUP_REGS[] = {
    {EN_AA, 0x00},          // no automatic acknowledgement
    {EN_RXADDR, 0x01},      // pipe 0 only
    {RX_PW_P0, PACKET_LEN}, // replies are as long as the packets
    {SETUP_RETR, 0x00},     // no retransmission
};

uint8_t phase;
uint16_t counter;
uint8_t bay_count; // kept across starts
bool telemetry;
bool analogaux;
uint8_t format;
uint8_t packet[PACKET_LEN];
// The power last written to the chip; send_packet compares it with the model's to notice a change
// while running.
uint8_t tx_power;
uint8_t txid[3];
uint8_t bind_chan; // kept for the formats that set none
uint8_t rf_chan;
uint8_t rf_channels[NUM_RF_CHANNELS];
uint8_t rx_tx_addr[ADDR_LEN];
uint16_t telemetry_count, last_telemetry_count;
uint16_t loopcount;

// Channel n (1-based); 0 for channels beyond what the model sends.
int32_t channel(unsigned n) {
    // The smaller of the model's count and the module's own limit applies, so a channel past
    // either one reads as centred.
    const unsigned count = Model.num_channels < ROW.num_channels ? Model.num_channels : ROW.num_channels;
    return n >= 1 && n <= count ? Channels[n - 1] : 0;
}

// Maps -10000..10000 linearly onto lo..hi after clamping, so the product stays well inside 32
// bits. Passing hi below lo reverses the direction: scale(1, 1023, 0) gives 1023 at -10000, 512 at
// 0 and 0 at 10000. A channel the model does not send reads 0 and so lands in the middle of the
// range, not at its low end.
int32_t scale(unsigned n, int32_t lo, int32_t hi) {
    int32_t v = channel(n);
    if (v > 10000) v = 10000;
    if (v < -10000) v = -10000;
    return (v + 10000) * (hi - lo) / 20000 + lo;
}

// The test is strictly above zero, so a centred or absent channel leaves its bit clear.
uint8_t flag(unsigned n, uint8_t bit) { return channel(n) > 0 ? bit : 0; }

// Expects x in 0..1023. The second byte is the low eight bits; the first holds the top two bits at
// the bottom and bits 4 to 9 of x above them, so the two parts cannot carry into each other. For x
// = 512 the bytes are 0x82 and 0x00.
void put_stick(uint8_t *p, int32_t x) {
    p[0] = static_cast<uint8_t>((x >> 8) + ((x >> 2) & 0xFC));
    p[1] = static_cast<uint8_t>(x & 0xFF);
}

// Sums the first fourteen bytes modulo 256 and leaves out the last, where the sum itself is
// stored. Sent packets and received replies use the same rule.
uint8_t checksum(const uint8_t *p) {
    uint8_t sum = 0;
    for (unsigned i = 0; i < PACKET_LEN - 1; i++)
        sum = static_cast<uint8_t>(sum + p[i]);
    return sum;
}

// The draws are consumed in a fixed order: the first gives txid and the first address byte, the
// second the other four address bytes, the third the hop channels. Changing the order or the
// number of feeds changes the address and channels, and a receiver bound earlier would no longer
// match.
void initialize_txid() {
    uint32_t r = ID_SEED;
    if (Model.fixed_id)
        for (unsigned i = 0; i < 4; i++)
            rand32_r(&r, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    auto feed_zeros = [&r] {
        for (unsigned i = 0; i < 4; i++)
            rand32_r(&r, 0);
    };
    feed_zeros();
    for (unsigned i = 0; i < 3; i++)
        txid[i] = static_cast<uint8_t>(r >> (8 * (i + 1)));
    rx_tx_addr[0] = static_cast<uint8_t>(r);
    feed_zeros();
    for (unsigned i = 0; i < 4; i++)
        rx_tx_addr[1 + i] = static_cast<uint8_t>(r >> (8 * i));
    feed_zeros();
    rf_channels[0] = format == FMT_DHD_D4 ? static_cast<uint8_t>((txid[2] & 0x06) | 0x01) : 0;
    // The three derived channels fall in separate bands, 0x10-0x2F, 0x30-0x4F and 0x50-0x6F, so
    // they cannot coincide. Low bits of 5 give 0x15, 0x35 and 0x55.
    rf_channels[1] = static_cast<uint8_t>((r & 0x1F) + 0x10);
    rf_channels[2] = static_cast<uint8_t>(rf_channels[1] + 0x20);
    rf_channels[3] = static_cast<uint8_t>(rf_channels[2] + 0x20);
}

void bay_init() {
    if (format == FMT_REGULAR) bind_chan = 0;
    if (format == FMT_X16_AH || format == FMT_IRDRONE) bind_chan = 0x0A;
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(RADIO_MODE_TX);
    constexpr uint8_t BIND_ADDR[ADDR_LEN] = {};
    XN297_SetTXAddr(BIND_ADDR, ADDR_LEN);
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    for (const RegValue &r : SETUP_REGS)
        NRF24L01_WriteReg(r.reg, r.value);
    NRF24L01_SetBitrate(NRF24L01_BR_1M);
    NRF24L01_SetPower(tx_power);
    // On the NRF24L01 this command toggles access to DYNPD and FEATURE, so both writes have to
    // stand between the two calls.
    NRF24L01_Activate(ACTIVATE_FEATURES);
    NRF24L01_WriteReg(DYNPD, 0x00);
    NRF24L01_WriteReg(FEATURE, 0x01);
    NRF24L01_Activate(ACTIVATE_FEATURES);
    NRF24L01_SetTxRxMode(RADIO_MODE_TX);
    // The XN297 CRC is taken as each packet is written: on from the first bind packet.
    XN297_Configure(CONFIG_XN297_TX);
}

// Bytes 12 and 13, the same in bind and data packets.
void put_tail() {
    static constexpr uint8_t TAIL[FMT_COUNT][2] = {
        {0, 0}, {0x00, 0x00}, {0xE0, 0x2E}, {0x37, 0xED}, {0, 0x34}};
    packet[12] = TAIL[format][0];
    packet[13] = TAIL[format][1];
    // These assignments replace the table's entries, so they must come after the table is copied.
    if (format == FMT_REGULAR || format == FMT_H8S3D) packet[12] = txid[2];
    if (format == FMT_REGULAR) packet[13] = analogaux ? static_cast<uint8_t>(scale(14, 0, 255)) : 0x0A;
}

void build_bind_packet() {
    // The first byte announces both options, one value for each of the four combinations, so the
    // receiver learns during binding what the data packets will carry.
    packet[0] = telemetry ? (analogaux ? 0xA1 : 0xA3) : (analogaux ? 0xA2 : 0xA4);
    memcpy(packet + 1, rx_tx_addr, ADDR_LEN);
    memcpy(packet + 6, rf_channels, NUM_RF_CHANNELS);
    static constexpr uint8_t ID_BYTES[FMT_COUNT][2] = {
        {0, 0}, {0x00, 0x00}, {0x30, 0x01}, {0xC8, 0x99}, {0, 0}};
    packet[10] = ID_BYTES[format][0];
    packet[11] = ID_BYTES[format][1];
    if (format == FMT_REGULAR || format == FMT_H8S3D) {
        packet[10] = txid[0];
        packet[11] = txid[1];
    }
    put_tail();
    packet[14] = checksum(packet);
}

void build_data_packet() {
    packet[0] = format == FMT_X16_AH || format == FMT_IRDRONE ? 0xA6 : 0xA5;
    packet[1] = analogaux ? static_cast<uint8_t>(scale(13, 0, 255)) : 0xFA;
    packet[2] = flag(6, 0x08) | flag(7, 0x20) | flag(8, 0x10) | flag(9, 0x02) | flag(10, 0x01);
    packet[3] = flag(5, 0x80) | flag(11, 0x20) | flag(12, 0x04);
    // Channels 1 and 4 are sent reversed, channels 2 and 3 in their own direction.
    put_stick(packet + 4, scale(1, 1023, 0));
    put_stick(packet + 6, scale(2, 0, 1023));
    const int32_t t = scale(3, 0, 1023);
    // The throttle uses a plainer packing than the sticks: the top two bits are added to 0x7C, so
    // full throttle, 1023, becomes 0x7F 0xFF.
    packet[8] = static_cast<uint8_t>((t >> 8) + 0x7C);
    packet[9] = static_cast<uint8_t>(t & 0xFF);
    put_stick(packet + 10, scale(4, 1023, 0));
    put_tail();
    packet[14] = checksum(packet);
}

void send_packet(bool bind) {
    uint8_t chan;
    if (bind) {
        build_bind_packet();
        chan = bind_chan;
    } else {
        build_data_packet();
        chan = rf_channels[rf_chan++];
    }
    // Wraps the index after the increment, so the next data packet finds it in 0..3. The mask
    // works because the number of channels is a power of two.
    rf_chan &= NUM_RF_CHANNELS - 1;
    NRF24L01_WriteReg(RF_CH, chan);
    NRF24L01_WriteReg(STATUS, STATUS_CLEAR);
    NRF24L01_FlushTx();
    XN297_WritePayload(packet, PACKET_LEN);
    NRF24L01_SetTxRxMode(RADIO_MODE_OFF);
    NRF24L01_SetTxRxMode(RADIO_MODE_TX);
    XN297_Configure(CONFIG_XN297_TX);
    // Has to follow the XN297 configuration, which would otherwise put the chip back to
    // transmitting and no reply would be heard.
    if (telemetry) NRF24L01_WriteReg(CONFIG, CONFIG_LISTEN);
    // A power change in the model is picked up here without a restart and applies from the next
    // packet.
    if (tx_power != Model.tx_power) {
        tx_power = static_cast<uint8_t>(Model.tx_power);
        NRF24L01_SetPower(tx_power);
    }
}

void store(unsigned id, int32_t value) {
    Telemetry.value[id] = value;
    TELEMETRY_SetUpdated(id);
}

void check_rx() {
    if (!(NRF24L01_ReadReg(STATUS) & RX_DR)) return;
    // Exactly one packet's length is read: a longer reply is cut to it.
    XN297_ReadPayload(packet, PACKET_LEN);
    NRF24L01_WriteReg(STATUS, 0xFF);
    // Drops whatever else is queued, so a later poll does not take an old reply for a new one.
    NRF24L01_FlushRx();
    // A reply with the wrong marker or sum changes no reading and is not counted as received.
    if (packet[0] != REPLY_MARKER || packet[14] != checksum(packet)) return;
    // Each voltage is eleven bits in hundredths of a volt: 0x03 and 0x20 give 800, which is 8.00
    // V.
    store(TELEM_DSM_VOLT1, (packet[3] & 0x07) << 8 | packet[4]);
    store(TELEM_DSM_VOLT2, (packet[5] & 0x07) << 8 | packet[6]);
    store(TELEM_DSM_HOLDS, packet[7] * 2);
    store(TELEM_DSM_FADESL, (packet[3] & 0x08) ? 100 : 0);
    static constexpr uint8_t FADES[4] = {TELEM_DSM_FADESA, TELEM_DSM_FADESB, TELEM_DSM_FADESR, 0};
    // The top two bits of byte 8 select which reading this reply carries; the remaining fourteen
    // bits are its value.
    store(FADES[packet[8] >> 6], (packet[8] & 0x3F) << 8 | packet[9]);
    telemetry_count++;
}

void telemetry_window() {
    // The count must exceed the limit, so a window closes on its 1001st step.
    if (++loopcount <= TELEMETRY_WINDOW) return;
    loopcount = 0;
    Telemetry.value[TELEM_DSM_LOSS] = telemetry_count;
    if (telemetry_count < last_telemetry_count) TELEMETRY_SetUpdated(TELEM_DSM_LOSS);
    last_telemetry_count = telemetry_count;
    telemetry_count = 0;
}

uint16_t bay_callback() {
    switch (phase) {
    case PHASE_START:
        phase = PHASE_BIND;
        break;
    case PHASE_BIND:
        if (counter == 0) {
            // The address changes before the first data packet goes out, for receiving as well,
            // since replies come back on it. This step sends nothing.
            XN297_SetTXAddr(rx_tx_addr, ADDR_LEN);
            XN297_SetRXAddr(rx_tx_addr, ADDR_LEN);
            phase = PHASE_DATA;
            PROTOCOL_SetBindState(0);
            break;
        }
        if (bay_count == 0) send_packet(true);
        bay_count = (bay_count + 1) & 3;
        counter--;
        break;
    default:
        if (telemetry) {
            telemetry_window();
            // One step sends and the next four poll, leaving the receiver time to answer before
            // the next hop.
            if (bay_count == 0)
                send_packet(false);
            else
                check_rx();
            bay_count = (bay_count + 1) % 5;
        } else {
            if (bay_count == 0) send_packet(false);
            bay_count = (bay_count + 1) & 1;
        }
        break;
    }
    return STEP;
}

void initialize() {
    // Stops the callback first, so it cannot run on half-changed state.
    CLOCK_StopTimer();
    tx_power = static_cast<uint8_t>(Model.tx_power);
    counter = BIND_STEPS;
    telemetry_count = last_telemetry_count = 0;
    loopcount = 0;
    rf_chan = 0;
    telemetry = Model.proto_opts[OPT_TELEMETRY] == 1;
    analogaux = Model.proto_opts[OPT_ANALOGAUX] == 1;
    // A format beyond the list (a damaged file) is sent as "regular".
    const int16_t f = Model.proto_opts[OPT_FORMAT];
    format = f >= 0 && f < FMT_COUNT ? static_cast<uint8_t>(f) : FMT_REGULAR;
    if (telemetry) {
        Telemetry.value[TELEM_DSM_VOLT1] = VOLTAGE_UNTIL_REPLY;
        Telemetry.value[TELEM_DSM_VOLT2] = VOLTAGE_UNTIL_REPLY;
    }
    // Needs the format, which decides the first hop channel, and must precede the first packet
    // built.
    initialize_txid();
    bay_init();
    phase = PHASE_START;
    PROTOCOL_SetBindState(ROW.bind_time);
    CLOCK_StartTimer(FIRST_DELAY, bay_callback);
}

} // namespace

intptr_t Bayang_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    // Both commands do the same: every start goes through the bind phase.
    case PCMD_INIT:
    case PCMD_BIND:
        initialize();
        return 0;
    case PCMD_DEINIT:
    case PCMD_MODULE_RESET:
        CLOCK_StopTimer();
        return NRF24L01_Reset() ? 1 : -1;
    default:
        return protocol_modules::answer(ROW, cmd);
    }
}
