// V202 on the NRF24L01: a 16-byte packet every 4000 timer units with the four sticks in a
// sign-and-magnitude form, trims, switch flags and a blinking-light command, sent twice on each of
// 16 hop channels derived from the transmitter id, after a short bind phase on the same channels.
// The "JXD-506" format moves a few flags and fills bytes 11 to 13.
#include <cstring>

#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "config/model.h"
#include "protocol/modules.h"
#include "protocol/spi/nrf24l01.h"

using namespace nrf24l01;

namespace {

// Sends a steady stream of packets from a timer callback that returns the delay to its own next
// run. initialize() sets up the radio, the id and the hop list with the timer stopped, then picks
// the first phase. From there v202_callback() powers the radio up, sends bind packets if they were
// asked for and goes on with data packets. For each of those, blink_light() updates the light bit
// and send_packet() reads the live channels through read_controls(). The phases share flags and
// counter, so a change of phase has to set both.
const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_V202];

constexpr uint16_t PACKET_PERIOD = 4000;
constexpr uint16_t START_DELAY = 50000;
constexpr uint16_t RADIO_START_DELAY = 150;
constexpr uint16_t PENDING_RETRY = 100;
constexpr uint8_t PACKET_LEN = 16;
constexpr unsigned NUM_HOP_CHANNELS = 16;
constexpr uint8_t PACKETS_PER_CYCLE = 2 * NUM_HOP_CHANNELS; // each hop channel carries two
constexpr uint16_t BIND_PACKETS = 5;
constexpr uint16_t PACKETS_WITHOUT_BIND = 250;
constexpr uint16_t BLINK_START = 512;
constexpr uint8_t TRIM_CENTRE = 0x40;
constexpr uint32_t ID_SEED = 0xB2C54A2F;

// Options: "Format", "Re-bind", "250kbps".
enum : unsigned { OPT_FORMAT = 0, OPT_REBIND = 1, OPT_250K = 2 };
enum : int16_t { FORMAT_V202 = 0, FORMAT_JXD506 = 1 };

// A start with bind runs through 0, 3 and 4, a plain start through 1 and 4. The first step of
// either path only powers the radio up.
enum : uint8_t { PHASE_BIND_START = 0, PHASE_START = 1, PHASE_BIND = 3, PHASE_DATA = 4 };

// Flag bits and the channel (1-based) that drives each; the light bit is driven by the callback.
constexpr uint16_t FLAG_LIGHT = 0x0010;
constexpr uint16_t FLAGS_BIND = 0x00C0;
enum FormatRule : uint8_t { BOTH, V202_ONLY, JXD_ONLY };
struct FlagRule {
    uint16_t bit;
    uint8_t channel;
    FormatRule format;
};
// Channel 11 has two rows because its bit depends on the format. Channel 10 has no row for
// JXD-506, where jxd_byte11() carries it instead.
constexpr FlagRule FLAG_RULES[] = {
    {0x0001, 7, BOTH},       {0x0002, 8, BOTH},       {0x0200, 9, BOTH},
    {0x0800, 10, V202_ONLY}, {0x2000, 11, V202_ONLY}, {0x8000, 11, JXD_ONLY},
};
constexpr uint16_t FLAG_CH6 = 0x0004; // set by Ch6 whatever the channel count

// Light blink period in packets: steady on above BLINK_MAX, off below BLINK_MIN.
constexpr uint16_t BLINK_ON = 513, BLINK_OFF = 63, BLINK_MAX = 512, BLINK_MIN = 64;

constexpr uint8_t freq_hopping[4][NUM_HOP_CHANNELS] = {
    {39, 27, 57, 40, 36, 34, 46, 54, 25, 33, 41, 20, 30, 18, 45, 24},
    {46, 51, 37, 56, 25, 18, 24, 22, 42, 28, 31, 55, 47, 35, 52, 16},
    {17, 26, 53, 36, 40, 24, 37, 42, 50, 44, 20, 39, 54, 52, 28, 23},
    {34, 39, 23, 57, 52, 40, 43, 29, 24, 42, 33, 56, 16, 38, 32, 31},
};

struct RegValue {
    uint8_t reg, value;
};
// Before the bit rate and power: CRC on (2 bytes), no acknowledgement, all six pipes, 5-byte
// addresses, retransmit settings, channel 8.
constexpr RegValue SETUP_REGS[] = {
    {CONFIG, EN_CRC | CRCO}, {EN_AA, 0x00},      {EN_RXADDR, 0x3F},
    {SETUP_AW, 0x03},        {SETUP_RETR, 0xFF}, {RF_CH, 0x08},
};
// After them: the interrupt flags cleared, the last bytes of pipes 2 to 5, 16-byte payloads.
constexpr RegValue SETUP_REGS_AFTER[] = {
    {STATUS, RX_DR | TX_DS | MAX_RT},
    {RX_ADDR_P2, 0xC3},
    {RX_ADDR_P3, 0xC4},
    {RX_ADDR_P4, 0xC5},
    {RX_ADDR_P5, 0xC6},
    {RX_PW_P0, PACKET_LEN},
    {RX_PW_P1, PACKET_LEN},
    {RX_PW_P2, PACKET_LEN},
    {RX_PW_P3, PACKET_LEN},
    {RX_PW_P4, PACKET_LEN},
    {RX_PW_P5, PACKET_LEN},
    {FIFO_STATUS, 0x00},
};
constexpr uint8_t RX_P0_ADDRESS[ADDR_LEN] = {0x66, 0x88, 0x68, 0x68, 0x68};
constexpr uint8_t RX_P1_ADDRESS[ADDR_LEN] = {0x88, 0x66, 0x86, 0x86, 0x86};
constexpr uint8_t TX_ADDRESS[ADDR_LEN] = {0x66, 0x88, 0x68, 0x68, 0x68};

uint8_t packet[PACKET_LEN];
bool packet_sent;
uint8_t tx_id[3];
uint8_t rf_ch_num;
// Has two uses: the bind packets still to send in PHASE_BIND, then the steps left until the light
// toggles in PHASE_DATA.
uint16_t counter;
uint32_t packet_counter;
uint8_t tx_power;
uint16_t led_blink_count;
uint8_t throttle, rudder, elevator, aileron;
uint16_t flags;
uint8_t phase;
uint8_t rf_channels[NUM_HOP_CHANNELS];

bool jxd506() { return Model.proto_opts[OPT_FORMAT] == FORMAT_JXD506; }

void v202_init() {
    NRF24L01_Initialize();
    for (const RegValue &r : SETUP_REGS)
        NRF24L01_WriteReg(r.reg, r.value);
    NRF24L01_SetBitrate(Model.proto_opts[OPT_250K] ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
    for (const RegValue &r : SETUP_REGS_AFTER)
        NRF24L01_WriteReg(r.reg, r.value);
    NRF24L01_WriteRegisterMulti(RX_ADDR_P0, RX_P0_ADDRESS, ADDR_LEN);
    NRF24L01_WriteRegisterMulti(RX_ADDR_P1, RX_P1_ADDRESS, ADDR_LEN);
    NRF24L01_WriteRegisterMulti(TX_ADDR, TX_ADDRESS, ADDR_LEN);
}

void v202_init2() {
    NRF24L01_FlushTx();
    packet_sent = false;
    rf_ch_num = 0;
    NRF24L01_SetTxRxMode(RADIO_MODE_TX);
    NRF24L01_WriteReg(CONFIG, EN_CRC | CRCO | PWR_UP);
}

// Uses the low 24 bits of the id, high byte first. Bits 0 and 1 of the byte sum pick the table
// row, and bits 2 to 4 give a step of 0 to 7 added to each entry. Id bytes 1, 2 and 2 sum to 5, so
// row 1 and step 1 are used and the first entry, 46, becomes channel 47.
void set_tx_id(uint32_t id) {
    tx_id[0] = static_cast<uint8_t>(id >> 16);
    tx_id[1] = static_cast<uint8_t>(id >> 8);
    tx_id[2] = static_cast<uint8_t>(id);
    const uint8_t sum = static_cast<uint8_t>(tx_id[0] + tx_id[1] + tx_id[2]);
    const uint8_t step = static_cast<uint8_t>((sum & 0x1E) >> 2);
    const uint8_t *row = freq_hopping[sum & 3];
    for (unsigned i = 0; i < NUM_HOP_CHANNELS; i++) {
        uint8_t c = static_cast<uint8_t>(row[i] + step);
        // Multiples of 16 are moved down by three: with step 1 the entry 47 gives 48 and ends as
        // 45.
        if ((c & 0x0F) == 0) c = static_cast<uint8_t>(c - 3);
        rf_channels[i] = c;
    }
}

// Mixes the fixed id into the seed one byte at a time, lowest first, then runs four rounds on
// zero. Without a fixed id the seed and those four rounds alone decide the result.
void initialize_tx_id() {
    uint32_t lfsr = ID_SEED;
    const uint32_t id = Model.fixed_id;
    if (id)
        for (unsigned i = 0; i < 4; i++)
            rand32_r(&lfsr, static_cast<uint8_t>(id >> (8 * i)));
    for (unsigned i = 0; i < 4; i++)
        rand32_r(&lfsr, 0);
    set_tx_id(lfsr);
}

// -10000..10000 to 0..255 with 0 at 128.
uint8_t convert_channel(int32_t v) {
    // Without these limits the result would wrap in 8 bits: 10100 gives (257 + 256) >> 1 = 256,
    // stored as 0, the opposite end of the stick.
    if (v < -10000) v = -10000;
    if (v > 10000) v = 10000;
    return static_cast<uint8_t>((v * 255 / 10000 + 256) >> 1);
}

// Bit 7 the direction, the low 7 bits the deflection.
uint8_t sign_magnitude(uint8_t v) { return v >= 128 ? v : static_cast<uint8_t>(127 - v); }

int32_t channel(unsigned number) { return Channels[number - 1]; }

// Changes only the flag bits that have a rule here, so the light bit from blink_light() survives
// into the packet. It must run before send_packet() stores flags.
void read_controls() {
    throttle = convert_channel(channel(3));
    rudder = sign_magnitude(convert_channel(channel(4)));
    elevator = sign_magnitude(convert_channel(channel(2)));
    aileron = sign_magnitude(convert_channel(channel(1)));

    const int32_t ch5 = channel(5);
    // The end points are separate cases because the formula alone would still blink there: -10000
    // gives 288 + 224 = 512 and 10000 gives 288 - 224 = 64, both inside the blinking range. At
    // centre the period is 288.
    const uint16_t blink = ch5 == -10000  ? BLINK_ON
                           : ch5 == 10000 ? BLINK_OFF
                                          : static_cast<uint16_t>(288 - ch5 * 448 / 20000);
    if (blink != led_blink_count) {
        // A shorter period takes effect at once: with a new period of 100, a countdown standing at
        // 400 is cut to 100.
        if (counter > blink) counter = blink;
        led_blink_count = blink;
    }

    const unsigned n = Model.num_channels;
    const FormatRule skipped = jxd506() ? V202_ONLY : JXD_ONLY;
    if (channel(6) > 0)
        flags |= FLAG_CH6;
    else
        flags &= static_cast<uint16_t>(~FLAG_CH6);
    for (const FlagRule &r : FLAG_RULES) {
        if (r.format == skipped) continue;
        // A channel beyond the model's count clears its bit, whatever value Channels holds for it.
        if (n >= r.channel && channel(r.channel) > 0)
            flags |= r.bit;
        else
            flags &= static_cast<uint16_t>(~r.bit);
    }
}

// Byte 11 of "JXD-506": Ch10 and a three-position Ch12.
uint8_t jxd_byte11() {
    uint8_t b = channel(10) > 0 ? 0x40 : 0x00;
    // With 12 or more channels, -5000 and below gives 0x02, 5000 and above gives 0x01, and the
    // middle gives neither.
    if (Model.num_channels > 11) {
        if (channel(12) < -4999)
            b |= 0x02;
        else if (channel(12) > 4999)
            b |= 0x01;
    }
    return b;
}

void send_packet(bool bind) {
    if (bind) {
        flags = FLAGS_BIND;
        memset(packet, 0, 7);
    } else {
        read_controls();
        packet[0] = throttle;
        packet[1] = rudder;
        packet[2] = elevator;
        packet[3] = aileron;
        packet[4] = packet[5] = packet[6] = TRIM_CENTRE;
    }
    packet[7] = tx_id[0];
    packet[8] = tx_id[1];
    packet[9] = tx_id[2];
    packet[10] = bind ? 0 : static_cast<uint8_t>(flags >> 8);
    const bool jxd = jxd506();
    packet[11] = jxd ? jxd_byte11() : 0;
    packet[12] = packet[13] = jxd ? 0x40 : 0;
    packet[14] = static_cast<uint8_t>(flags);
    uint8_t sum = 0;
    // The checksum is the low 8 bits of the sum of bytes 0 to 14, so those bytes must be final by
    // now.
    for (unsigned i = 0; i < PACKET_LEN - 1; i++)
        sum = static_cast<uint8_t>(sum + packet[i]);
    packet[15] = sum;

    packet_sent = false;
    // The channel is set before the step advances: steps 0 and 1 use entry 0, steps 30 and 31 use
    // entry 15, then the step returns to 0.
    NRF24L01_WriteReg(RF_CH, rf_channels[rf_ch_num >> 1]);
    rf_ch_num = static_cast<uint8_t>((rf_ch_num + 1) % PACKETS_PER_CYCLE);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, PACKET_LEN);
    packet_counter++;
    packet_sent = true;
    // A changed power setting is picked up once per hop cycle, after 32 packets.
    if (rf_ch_num == 0 && Model.tx_power != tx_power) {
        tx_power = static_cast<uint8_t>(Model.tx_power);
        NRF24L01_SetPower(tx_power);
    }
}

// 1 sent, 2 retries exhausted, 0 still pending.
int packet_ack() {
    switch (NRF24L01_ReadReg(STATUS) & (TX_DS | MAX_RT)) {
    case TX_DS:
        return 1;
    case MAX_RT:
        return 2;
    default:
        return 0;
    }
}

void blink_light() {
    if (led_blink_count > BLINK_MAX) {
        flags |= FLAG_LIGHT;
    } else if (led_blink_count >= BLINK_MIN) {
        if (--counter == 0) {
            counter = led_blink_count;
            flags ^= FLAG_LIGHT;
        }
    } else {
        flags &= static_cast<uint16_t>(~FLAG_LIGHT);
    }
}

uint16_t v202_callback() {
    switch (phase) {
    case PHASE_BIND_START:
    case PHASE_START:
        v202_init2();
        phase = phase == PHASE_BIND_START ? PHASE_BIND : PHASE_DATA;
        return RADIO_START_DELAY;
    case PHASE_BIND:
        // Nothing new is loaded until the radio reports the last packet as sent; the callback just
        // comes back after the short delay.
        if (packet_sent && packet_ack() != 1) return PENDING_RETRY;
        send_packet(true);
        // The fifth bind packet ends the phase. The bind flags are dropped, and counter passes to
        // the light with the starting period, as no controls have been read yet.
        if (--counter == 0) {
            phase = PHASE_DATA;
            counter = led_blink_count;
            flags = 0;
            PROTOCOL_SetBindState(0);
        }
        return PACKET_PERIOD;
    case PHASE_DATA:
        blink_light();
        if (packet_sent && packet_ack() != 1) return PENDING_RETRY;
        send_packet(false);
        return PACKET_PERIOD;
    default:
        return PACKET_PERIOD;
    }
}

void initialize(bool bind) {
    // The callback must not run while its state is being replaced, so the timer starts again only
    // as the last step.
    CLOCK_StopTimer();
    tx_power = static_cast<uint8_t>(Model.tx_power);
    packet_counter = 0;
    led_blink_count = BLINK_START;
    flags = 0;
    v202_init();
    phase = bind ? PHASE_BIND_START : PHASE_START;
    if (bind) {
        counter = BIND_PACKETS;
        PROTOCOL_SetBindState(ROW.bind_time);
    } else {
        counter = PACKETS_WITHOUT_BIND;
    }
    initialize_tx_id();
    CLOCK_StartTimer(START_DELAY, v202_callback);
}

} // namespace

intptr_t V202_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_INIT:
        // The option sends an ordinary start through the bind phase too; PCMD_BIND goes there
        // whatever the option says.
        initialize(Model.proto_opts[OPT_REBIND] != 0);
        return 0;
    case PCMD_BIND:
        initialize(true);
        return 0;
    case PCMD_DEINIT:
    case PCMD_MODULE_RESET:
        CLOCK_StopTimer();
        return NRF24L01_Reset() ? 1 : -1;
    default:
        return protocol_modules::answer(ROW, cmd);
    }
}
