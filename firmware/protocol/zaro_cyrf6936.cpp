// ZARO, the transmitter's native protocol on the CYRF6936: 16-byte packets every 2400 timer units
// carrying four channels each, three hop channels picked by a noise scan, a bind phase on a fixed
// start-of-packet code, a failsafe packet every ten, and telemetry replies received between
// packets.
#include <cstring>

#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "telemetry.h"
#include "config/model.h"
#include "protocol/modules.h"
#include "protocol/spi/cyrf6936.h"

using namespace cyrf6936;

namespace {

// Builds each packet in one buffer and sends it from a timer callback that returns the delay to
// its next run. initialize() sets up the radio, the hop channels and the id, then starts one of
// two callbacks: zaro_cb() only sends and checks, while zaro_telem_cb() also opens receive
// windows. Both take their packets from ZARO_BuildPacket(), whose state number runs the bind
// exchange and then counts data packets up to the next failsafe packet. When four packets have
// been built for a channel, pkt_num is back at 0 and hop() moves on. Replies arrive in the same
// buffer and are unscrambled and decoded there.
const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_ZARO];

constexpr uint16_t PACKET_PERIOD = 2400;
constexpr uint16_t PLAIN_PHASE = 1200;     // send, then check and hop: two halves of the period
// Both paths add up to one packet period: 900 + 1300 + 200 = 2400 with a window, 900 + 1500 = 2400
// without.
constexpr uint16_t TELEM_AFTER_SEND = 900; // then either a receive window or the rest of the period
constexpr uint16_t TELEM_RX_WINDOW = 1300;
constexpr uint16_t TELEM_AFTER_RX = 200;
constexpr uint16_t TELEM_NO_WINDOW = 1500;
constexpr int16_t BIND_PACKETS = 4;
constexpr unsigned TX_DONE_POLLS_PLAIN = 21;
constexpr unsigned TX_DONE_POLLS_TELEM = 20;
constexpr unsigned NUM_HOP_CHANNELS = 3;
constexpr unsigned MAX_CHANNELS = 12;
constexpr unsigned CHANNELS_PER_PACKET = 4;
constexpr uint32_t ID_MODULO = 1000000;

// The transmit buffer drained without the completion flag: the transmission hung.
constexpr uint8_t TX_HUNG_MASK = TXB15_IRQ | TXC_IRQ;
constexpr uint8_t TX_HUNG = TXB15_IRQ;
// RX_IRQ_STATUS: the reception ended with a packet (RXC) and no error (RXE, RXBERR).
constexpr uint8_t RX_END_MASK = RXC_IRQ | RXE_IRQ;
constexpr uint8_t RX_DONE_MASK = RXC_IRQ | RXE_IRQ | RXBERR_IRQ;

// "Telemetry" option values.
enum : int16_t { TELEM_ON = 0, TELEM_X350 = 1, TELEM_OFF = 2 };

// Sequence states: bind packet next, bind-phase channel packet next, bound, bound data packets,
// failsafe packet next.
enum : int {
    STATE_BIND = 0,
    STATE_BIND_DATA = 1,
    STATE_BOUND = 2,
    // The number doubles as a counter. Each data packet adds one, so states 3 to 11 send nine data
    // packets and state 12 sends the failsafe packet, which leads back to 3.
    STATE_DATA = 3,
    STATE_BOUND_SWITCHED = 5,
    STATE_FAILSAFE = 12
};
// Callback phases.
enum : uint8_t { TX_SEND = 0, TX_CHECK = 1, TX_RECEIVE = 2, TX_RESTARTED = 15 };

constexpr uint8_t sopcodes[10][SOP_CODE_LEN] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
};

// Telemetry value ids of the ZARO layout, per reply type.
constexpr uint8_t voltpkt[] = {TELEM_ZARO_VOLT1, TELEM_ZARO_VOLT2, TELEM_ZARO_VOLT3,
                               TELEM_ZARO_RPM1,  TELEM_ZARO_RPM2,  0};
constexpr uint8_t temppkt[] = {TELEM_ZARO_TEMP1, TELEM_ZARO_TEMP2, TELEM_ZARO_TEMP3, TELEM_ZARO_TEMP4, 0};
constexpr uint8_t gpslongpkt[] = {TELEM_GPS_LONG, 0};
constexpr uint8_t gpslatpkt[] = {TELEM_GPS_LAT, 0};
constexpr uint8_t gpsaltpkt[] = {TELEM_GPS_ALT, 0};
constexpr uint8_t gpsspeedpkt[] = {TELEM_GPS_SPEED, 0};
constexpr uint8_t gpstimepkt[] = {TELEM_GPS_TIME, 0};
constexpr int32_t RPM_UNIT = 120;

struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue INIT_REGS[] = {
    {MODE_OVERRIDE_ADR, FRC_SEN | FRC_AWAKE},
    {TX_CFG_ADR, DATA_MODE_8DR | PA_SETTING_MAX},
    {RX_CFG_ADR, LNA | FAST_TURN_EN | RXOW_EN},
    {PWR_CTRL_ADR, 0x00}, // booster and low-voltage interrupt off
    {FRAMING_CFG_ADR, SOP_EN | LEN_EN | sop_th(4)},
    {DATA32_THOLD_ADR, th32(5)},
    {DATA64_THOLD_ADR, th64(14)},
    {TX_OFFSET_LSB_ADR, TX_OFFSET_1MHZ & 0xFF},
    {TX_OFFSET_MSB_ADR, TX_OFFSET_1MHZ >> 8},
    {AUTO_CAL_TIME_ADR, AUTO_CAL_TIME_MAX},
    {AUTO_CAL_OFFSET_ADR, AUTO_CAL_OFFSET_MINUS_4},
    {ANALOG_CTRL_ADR, ALL_SLOW},
    {RX_OVERRIDE_ADR, FRC_RXDR},
    {TX_OVERRIDE_ADR, 0x00},
    {TX_LENGTH_ADR, PACKET_LEN},
    {CLK_OFFSET_ADR, RXF},
    {CLK_EN_ADR, RXF},
};

uint8_t cyrfmfg_id[MFG_ID_LEN];
uint32_t fixed_id;
bool use_fixed_id;
// The two extra entries repeat the first two channels, so that radio_ch_ptr[1] and radio_ch_ptr[2]
// are the next two hops even from the last channel.
uint8_t radio_ch[NUM_HOP_CHANNELS + 2];
uint8_t *radio_ch_ptr = radio_ch;
uint8_t num_channels;
uint8_t ch_idx;
uint8_t pkt_num;
int state;
// Above 0 while binding. Without a fixed id it counts the packets of the bind exchange; with one,
// the data packets that carry the bind flag.
int16_t bind_counter;
uint8_t txState;
bool failsafe_pkt;
uint8_t packet[PACKET_LEN];

void cyrf_init() {
    for (const RegValue &r : INIT_REGS)
        CYRF_WriteRegister(r.reg, r.value);
}

// Derives the CRC seed and the start-of-packet code from the chip's id. With id bytes 0x10, 0x40
// and 0x05 the seed is 16 + 1 + 5 = 22, repeated in both bytes as 0x1616, and the code is (64 + 64
// + 5) % 10 = 3.
void cyrf_set_bound_sop_code() {
    const uint8_t *m = cyrfmfg_id;
    uint8_t seed = static_cast<uint8_t>(m[0] + (m[1] >> 6) + m[2]);
    // Seed 0 is the one used in the bind phase, so a sum that wraps to 0 becomes 1.
    if (!seed) seed = 1;
    const unsigned code = static_cast<uint8_t>(m[0] * 4 + m[1] + m[2]) % 10;
    CYRF_SetTxRxMode(RADIO_MODE_TX);
    CYRF_ConfigCRCSeed(static_cast<uint16_t>(seed * 257));
    CYRF_ConfigSOPCode(sopcodes[code]);
    CYRF_SetPower(static_cast<uint8_t>(Model.tx_power));
}

uint8_t size_byte() { return static_cast<uint8_t>(num_channels << 4); }

void add_pkt_suffix() {
    // The top bits tell apart no fixed id, binding with a fixed id and normal sending with one.
    // The low bits count the packets still to come on this channel, from 3 down to 0.
    const uint8_t flags = !use_fixed_id ? 0x00 : bind_counter > 0 ? 0xC0 : 0x80;
    packet[10] = static_cast<uint8_t>(flags | (3 - pkt_num));
    packet[11] = radio_ch_ptr[1];
    packet[12] = radio_ch_ptr[2];
    packet[13] = static_cast<uint8_t>(fixed_id);
    packet[14] = static_cast<uint8_t>(fixed_id >> 8);
    packet[15] = static_cast<uint8_t>(fixed_id >> 16);
}

// XORs with the first four id bytes and leaves byte 0 plain. A second call undoes the first, which
// is how parse_telemetry_packet() uses it.
void scramble_pkt() {
    for (unsigned i = 1; i < PACKET_LEN; i++)
        packet[i] ^= cyrfmfg_id[(i - 1) % 4];
}

// Carries the four id bytes in the clear, because later packets are scrambled with them. Only the
// id at the end is covered, with the same bytes scramble_pkt() would use there.
void build_bind_packet() {
    packet[0] = size_byte() | 0x0A;
    packet[1] = static_cast<uint8_t>(bind_counter);
    packet[2] = static_cast<uint8_t>(bind_counter >> 8);
    packet[3] = radio_ch_ptr[0];
    packet[4] = radio_ch_ptr[1];
    packet[5] = radio_ch_ptr[2];
    for (unsigned i = 0; i < 4; i++)
        packet[6 + i] = cyrfmfg_id[i];
    add_pkt_suffix();
    for (unsigned i = 0; i < 3; i++)
        packet[13 + i] ^= cyrfmfg_id[i];
}

void build_data_packet() {
    // The low bits are 0x0B, 0x0C or 0x0D for channels 1 to 4, 5 to 8 or 9 to 12.
    packet[0] = static_cast<uint8_t>(size_byte() | (0x0B + ch_idx));
    uint8_t signs = 0x0B;
    for (unsigned i = 0; i < CHANNELS_PER_PACKET; i++) {
        // ±100 % is ±1600; values beyond are sent as they are.
        const int64_t v = int64_t{Channels[CHANNELS_PER_PACKET * ch_idx + i]} * 1600 / 10000;
        // The sign travels apart from the magnitude, in byte 9: -5000 gives -800, sent as 0x20,
        // 0x03 and, for the first channel of the group, bit 0x80.
        const auto magnitude = static_cast<uint16_t>(v < 0 ? -v : v);
        if (v < 0) signs |= static_cast<uint8_t>(0x80 >> i);
        packet[1 + 2 * i] = static_cast<uint8_t>(magnitude);
        packet[2 + 2 * i] = static_cast<uint8_t>(magnitude >> 8);
    }
    packet[9] = signs;
    add_pkt_suffix();
    if (++ch_idx * CHANNELS_PER_PACKET >= num_channels) ch_idx = 0;
}

// Covers channels 9 to 12 if upper is set, otherwise 1 to 8. Byte 9 marks the enabled channels,
// highest bit first, so an enabled failsafe of 0 differs from none.
void build_failsafe_packet(bool upper) {
    const unsigned first = upper ? 8 : 0;
    const unsigned count = upper ? 4 : 8;
    packet[0] = size_byte() | (upper ? 0x08 : 0x07);
    uint8_t sent = 0;
    for (unsigned i = 0; i < count; i++) {
        const unsigned c = first + i;
        const Limit &limit = Model.limits[c];
        const bool enabled = c < Model.num_channels && (limit.flags & LIMIT_FAILSAFE_EN);
        packet[1 + i] = enabled ? static_cast<uint8_t>(limit.failsafe) : 0;
        if (enabled) sent |= static_cast<uint8_t>(0x80 >> i);
    }
    packet[9] = sent;
    add_pkt_suffix();
}

// Builds the packet for the current state and advances the state. Without a fixed id bind_counter
// starts at 4 and the exchange is bind, channel, bind, channel, carrying 3 and then 1 in the bind
// packets, before STATE_BOUND.
void ZARO_BuildPacket() {
    switch (state) {
    case STATE_BIND:
        bind_counter--;
        build_bind_packet();
        state = STATE_BIND_DATA;
        break;
    case STATE_BIND_DATA:
        bind_counter--;
        build_data_packet();
        scramble_pkt();
        if (bind_counter <= 0) {
            state = STATE_BOUND;
            PROTOCOL_SetBindState(0);
        } else {
            state = STATE_BIND;
        }
        break;
    case STATE_FAILSAFE:
        build_failsafe_packet(num_channels > 8 && failsafe_pkt);
        failsafe_pkt = !failsafe_pkt;
        scramble_pkt();
        state = STATE_DATA;
        break;
    default:
        build_data_packet();
        scramble_pkt();
        state++;
        // Serves bind() with a fixed id: four data packets carry the bind flag without leaving the
        // data sequence.
        if (bind_counter > 0 && --bind_counter == 0) PROTOCOL_SetBindState(0);
        break;
    }
    pkt_num = (pkt_num + 1) % 4;
}

void hop() {
    CYRF_SetPower(static_cast<uint8_t>(Model.tx_power));
    radio_ch_ptr = radio_ch_ptr == &radio_ch[NUM_HOP_CHANNELS - 1] ? radio_ch : radio_ch_ptr + 1;
    CYRF_ConfigRFChannel(*radio_ch_ptr);
}

// Called once a transmission is complete, because the last packet of the bind exchange still has
// to leave on the bind code. In other states it does nothing, so it can follow every packet.
void enter_bound_phase() {
    if (state != STATE_BOUND) return;
    state = STATE_BOUND_SWITCHED;
    cyrf_set_bound_sop_code();
}

uint16_t zaro_cb() {
    if (txState == TX_SEND) {
        txState = TX_CHECK;
        ZARO_BuildPacket();
        CYRF_WriteDataPacket(packet);
        return PLAIN_PHASE;
    }
    txState = TX_SEND;
    if (!(CYRF_WaitTxDone(TX_DONE_POLLS_PLAIN) & TXC_IRQ)) return PLAIN_PHASE;
    enter_bound_phase();
    if (pkt_num == 0) hop();
    return PLAIN_PHASE;
}

// Digits as decimal text, without checks. The arithmetic wraps like the receiver's own: a reply
// of arbitrary bytes gives an arbitrary value, never undefined behaviour.
uint32_t digits(const uint8_t *p, unsigned n) {
    uint32_t v = 0;
    for (unsigned i = 0; i < n; i++)
        v = v * 10 + static_cast<uint32_t>(p[i] - '0');
    return v;
}

// Decimal text of at most 7 characters; a '.' makes it thousandths with up to three more digits.
int32_t decimal_text(const uint8_t *p) {
    uint32_t v = 0;
    bool fraction = false;
    uint32_t weight = 0; // after the '.': what the next digit is worth
    for (unsigned i = 0; i < 7 && p[i]; i++) {
        const auto digit = static_cast<uint32_t>(p[i] - '0');
        if (p[i] == '.') {
            // In "12.5" the 12 becomes 12000 and the 5 adds 500, giving 12500. Once weight has
            // dropped to 0, further digits are ignored.
            v *= 1000;
            fraction = true;
            weight = 100;
        } else if (!fraction) {
            v = v * 10 + digit;
        } else if (weight) {
            v += digit * weight;
            weight /= 10;
        }
    }
    return static_cast<int32_t>(v);
}

void mark(const uint8_t *ids) {
    for (; *ids; ids++)
        TELEMETRY_SetUpdated(*ids);
}

int32_t coordinate(uint32_t degrees, uint32_t group2, uint32_t group4, bool negative) {
    const bool x350 = Model.proto_opts[0] == TELEM_X350;
    const uint32_t v = x350 ? degrees * 3600000 + group2 * 36000 + group4 * 36 / 10
                            : degrees * 3600000 + group2 * 60000 + group4 * 6;
    return static_cast<int32_t>(negative ? 0u - v : v);
}

void parse_telemetry_packet() {
    scramble_pkt();
    // A reply counts only if the upper half of its first byte is 3 and it carries the low 24 bits
    // of this transmitter's id.
    if ((packet[0] >> 4) != 3) return;
    const uint32_t id = packet[13] | (uint32_t{packet[14]} << 8) | (uint32_t{packet[15]} << 16);
    if (id != (fixed_id & 0xFFFFFF)) return;
    const uint8_t *p = packet;
    switch (p[0]) {
    case 0x30: {
        const uint8_t bytes[5] = {p[1], p[3], p[5], p[7], p[9]};
        for (unsigned i = 0; i < 5; i++) {
            // The three voltages are stored as received and the two speeds in steps of 120, so a
            // byte of 25 becomes 3000. A 0 is stored but not marked as updated.
            Telemetry.value[voltpkt[i]] = i < 3 ? bytes[i] : bytes[i] * RPM_UNIT;
            if (bytes[i]) TELEMETRY_SetUpdated(voltpkt[i]);
        }
        break;
    }
    case 0x31:
        for (unsigned i = 0; i < 4; i++) {
            Telemetry.value[temppkt[i]] = p[1 + i];
            if (p[1 + i] != 0xFF) TELEMETRY_SetUpdated(temppkt[i]);
        }
        break;
    case 0x32:
        if (!p[1]) break;
        Telemetry.gps.longitude =
            coordinate(digits(p + 1, 3), digits(p + 4, 2), digits(p + 7, 4), p[11] == 'W');
        mark(gpslongpkt);
        break;
    case 0x33:
        if (!p[1]) break;
        Telemetry.gps.latitude =
            coordinate(digits(p + 1, 2), digits(p + 3, 2), digits(p + 6, 4), p[10] == 'S');
        mark(gpslatpkt);
        break;
    case 0x34:
        if (!p[1]) break;
        Telemetry.gps.altitude = decimal_text(p + 1);
        mark(gpsaltpkt);
        break;
    case 0x35:
        if (!p[7]) break;
        Telemetry.gps.velocity = static_cast<uint32_t>(decimal_text(p + 7));
        mark(gpsspeedpkt);
        break;
    case 0x36: {
        if (!p[1]) break;
        const uint32_t hour = digits(p + 1, 2), minute = digits(p + 3, 2), second = digits(p + 5, 2),
                       day = digits(p + 7, 2), month = digits(p + 9, 2), year = digits(p + 11, 2);
        // Each field below the year is cut to its width, so stray digits cannot run into the field
        // above: 6 bits for seconds and minutes, 5 for hours and days, 4 for months.
        Telemetry.gps.time = (year << 26) | ((month & 0x0F) << 22) | ((day & 0x1F) << 17) |
                             ((hour & 0x1F) << 12) | ((minute & 0x3F) << 6) | (second & 0x3F);
        mark(gpstimepkt);
        break;
    }
    default:
        break;
    }
}

// The desktop has no receiver: each receive window ends with one made-up reply of a random type
// that carries the id of the last packet sent, so the telemetry pages show changing values.
void feed_desktop_reply() {
    packet[0] = static_cast<uint8_t>(0x30 + rand32() % 7);
    // Bytes 13 to 15 are left alone. If no reply came in, they still hold the scrambled id of the
    // last packet sent, which the parser's own scrambling turns back into the plain id.
    for (unsigned i = 1; i <= 12; i++)
        packet[i] = static_cast<uint8_t>(rand32());
    parse_telemetry_packet();
    for (auto &word : Telemetry.updated)
        word = 0xFF;
}

void receive_window() {
    // RXC and RXE clear as they are read: a second reading adds what came in between.
    uint8_t status = CYRF_ReadRegister(RX_IRQ_STATUS_ADR);
    if ((status & RX_END_MASK) == RXC_IRQ) status |= CYRF_ReadRegister(RX_IRQ_STATUS_ADR);
    if ((status & RX_DONE_MASK) == RXC_IRQ) {
        CYRF_WriteRegister(RX_IRQ_STATUS_ADR, RXOW_IRQ);
        uint8_t length = CYRF_ReadRegister(RX_COUNT_ADR);
        if (length > PACKET_LEN) length = PACKET_LEN; // the buffer holds one packet
        CYRF_ReadDataPacketLen(packet, length);
        parse_telemetry_packet();
    }
    CYRF_SetTxRxMode(RADIO_MODE_TX);
    feed_desktop_reply();
}

uint16_t zaro_telem_cb() {
    switch (txState) {
    case TX_CHECK: {
        const uint8_t status = CYRF_WaitTxDone(TX_DONE_POLLS_TELEM);
        // Either sign is enough: a drained buffer without completion, or TX_GO still set after the
        // polls.
        if ((status & TX_HUNG_MASK) == TX_HUNG || (CYRF_ReadRegister(TX_CTRL_ADR) & TX_GO)) {
            // The transmission hung: start the radio afresh on the bound code and current channel.
            CYRF_Reset();
            cyrf_init();
            cyrf_set_bound_sop_code();
            CYRF_ConfigRFChannel(*radio_ch_ptr);
            txState = TX_RESTARTED;
            return TELEM_NO_WINDOW;
        }
        enter_bound_phase();
        // The fourth packet on a channel opens no window, as the hop follows it, and neither do
        // packets sent while binding.
        if (pkt_num != 0 && bind_counter <= 0) {
            CYRF_SetTxRxMode(RADIO_MODE_RX);
            CYRF_WriteRegister(RX_CTRL_ADR, RX_GO);
            txState = TX_RECEIVE;
            return TELEM_RX_WINDOW;
        }
        if (pkt_num == 0) hop();
        txState = TX_SEND;
        return TELEM_NO_WINDOW;
    }
    case TX_RECEIVE:
        receive_window();
        txState = TX_SEND;
        return TELEM_AFTER_RX;
    default: // TX_SEND, TX_RESTARTED
        ZARO_BuildPacket();
        CYRF_WriteDataPacket(packet);
        txState = TX_CHECK;
        return TELEM_AFTER_SEND;
    }
}

void initialize() {
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    CYRF_GetMfgData(cyrfmfg_id);
    CYRF_SetTxRxMode(RADIO_MODE_TX);
    CYRF_ConfigCRCSeed(0);
    CYRF_ConfigSOPCode(sopcodes[0]);

    // Has to come before the id is worked out below, which mixes in the chosen channels when the
    // model has no fixed id.
    CYRF_FindBestChannels(radio_ch, NUM_HOP_CHANNELS, 4, 4, 80);
    radio_ch[3] = radio_ch[0];
    radio_ch[4] = radio_ch[1];

    use_fixed_id = false;
    failsafe_pkt = false;
    radio_ch_ptr = radio_ch;
    CYRF_ConfigRFChannel(*radio_ch_ptr);
    // A count from a damaged file is kept to what the packets can carry. No count at all gives
    // 0: every data packet is the first group's, with 0 in the size bits.
    unsigned n = Model.num_channels;
    if (n > MAX_CHANNELS) n = MAX_CHANNELS;
    // Rounded up to whole groups of four: 6 channels are sent as 8.
    num_channels = static_cast<uint8_t>((n + 3) / 4 * 4);
    pkt_num = 0;
    ch_idx = 0;
    txState = TX_SEND;

    if (Model.fixed_id == 0) {
        const uint8_t *m = cyrfmfg_id;
        fixed_id = ((uint32_t{static_cast<uint8_t>(radio_ch[0] ^ m[0] ^ m[3])} << 16) |
                    (uint32_t{static_cast<uint8_t>(radio_ch[1] ^ m[1] ^ m[4])} << 8) |
                    static_cast<uint8_t>(radio_ch[2] ^ m[2] ^ m[5])) %
                   ID_MODULO;
        bind_counter = BIND_PACKETS;
        state = STATE_BIND;
        PROTOCOL_SetBindState(ROW.bind_time);
    } else {
        fixed_id = Model.fixed_id;
        use_fixed_id = true;
        // A fixed id skips the bind exchange: data packets start at once on the bound code.
        state = STATE_DATA;
        bind_counter = 0;
        cyrf_set_bound_sop_code();
    }
    CLOCK_StartTimer(PACKET_PERIOD, Model.proto_opts[0] == TELEM_OFF ? zaro_cb : zaro_telem_cb);
}

void bind() {
    // Without a fixed id there is nothing to bind to but a fresh start.
    if (Model.fixed_id == 0) {
        initialize();
        return;
    }
    fixed_id = Model.fixed_id;
    // The timer, state and hop position stay as they are; the running data packets just carry the
    // bind flag for a while.
    bind_counter = BIND_PACKETS;
    use_fixed_id = true;
    PROTOCOL_SetBindState(ROW.bind_time);
}

} // namespace

intptr_t ZARO_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_INIT:
        initialize();
        return 0;
    case PCMD_DEINIT:
    case PCMD_MODULE_RESET:
        CLOCK_StopTimer();
        return CYRF_Reset() ? 1 : -1;
    case PCMD_BIND:
        bind();
        return 0;
    case PCMD_CURRENT_ID:
        return fixed_id;
    case PCMD_SET_OPTIONS:
        // The telemetry option selects the timer callback in initialize(), so a change to it needs
        // a new start.
        PROTOCOL_Init(false);
        return 0;
    default:
        return protocol_modules::answer(ROW, cmd);
    }
}
