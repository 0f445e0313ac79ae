// FrSky D8 and V8 on the CC2500. "Frsky" (two-way) sends eight 12-bit channels on 47 hop channels,
// three packets and a receive window per cycle, and decodes the replies (the receiver's link values
// and the sensor hub's byte stream) into the FrSky layout of the telemetry store; on the desktop
// each receive window also replays the next of 17 recorded replies. "Frsky-V8" (one-way) sends
// eight 16-bit channels in two packets of four on 50 channels a generator picks.
#include "protocol/frsky_cc2500.h"

#include <cstring>

#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "telemetry.h"
#include "config/model.h"
#include "protocol/modules.h"
#include "protocol/spi/cc2500.h"

using namespace cc2500;

namespace {

const protocol_modules::Row &ROW_2WAY = protocol_modules::TABLE[PROTOCOL_FRSKY];
const protocol_modules::Row &ROW_1WAY = protocol_modules::TABLE[PROTOCOL_FRSKY_V8];

constexpr uint16_t FIRST_DELAY = 10000;
constexpr unsigned NUM_CHANNELS = 8;

// A channel on the receiver's scale: 2250 at centre, ±600 at ±100 %.
constexpr int32_t PULSE_CENTRE = 2250;
constexpr int32_t PULSE_PER_FULL = 600;

// Channels the model doesn't have, and those past the eighth, stay at centre. The sum is made in
// 64 bits before it is clamped to 0..max, and max is what the caller's packet field can hold:
// 0xFFF for 12 bits, 0xFFFF for 16. A mixer value of 10000 gives 2850 and -10000 gives 1650.
int32_t pulse(unsigned ch, int32_t max) {
    if (ch >= Model.num_channels || ch >= NUM_CHANNELS) return PULSE_CENTRE;
    const int64_t w = PULSE_CENTRE + int64_t{Channels[ch]} * PULSE_PER_FULL / 10000;
    return static_cast<int32_t>(w < 0 ? 0 : w > max ? max : w);
}

struct RegValue {
    uint8_t reg, value;
};

// ---- the sensor hub ------------------------------------------------------------------------------

constexpr uint8_t HUB_FRAME = 0x5E;
// An escaped byte follows 0x5D and is XORed with 0x60, so 0x5E travels inside a frame as 0x5D 0x3E
// and 0x5D itself as 0x5D 0x3D.
constexpr uint8_t HUB_ESCAPE = 0x5D;
constexpr uint8_t HUB_ESCAPE_XOR = 0x60;
// An exclusive bound: ids 0x00 to 0x3F are accepted.
constexpr uint8_t HUB_MAX_ID = 0x40;
constexpr unsigned NUM_CELLS = 6;
// With the current in tenths of an ampere, 1 mAh is 36000 tenth-ampere milliseconds: 100 (10 A)
// over 3600 ms adds 360000, which is 10 mAh.
constexpr uint32_t DISCHARGE_DIVISOR = 36000;

// Values sent in two parts use a _BP id for the whole part and an _AP id for the part after the
// point.
enum HubId : uint8_t {
    HUB_GPS_ALT_BP = 0x01,
    HUB_TEMP1 = 0x02,
    HUB_RPM = 0x03,
    HUB_FUEL = 0x04,
    HUB_TEMP2 = 0x05,
    HUB_CELL = 0x06,
    HUB_GPS_ALT_AP = 0x09,
    HUB_BARO_ALT_BP = 0x10,
    HUB_GPS_SPEED_BP = 0x11,
    HUB_GPS_LONG_BP = 0x12,
    HUB_GPS_LAT_BP = 0x13,
    HUB_GPS_DAY_MONTH = 0x15,
    HUB_GPS_YEAR = 0x16,
    HUB_GPS_HOUR_MIN = 0x17,
    HUB_GPS_SEC = 0x18,
    HUB_GPS_SPEED_AP = 0x19,
    HUB_GPS_LONG_AP = 0x1A,
    HUB_GPS_LAT_AP = 0x1B,
    HUB_BARO_ALT_AP = 0x21,
    HUB_GPS_LONG_EW = 0x22,
    HUB_GPS_LAT_NS = 0x23,
    HUB_CURRENT = 0x28,
    HUB_VARIO = 0x30,
    HUB_VOLTS = 0x39,
    HUB_VOLTS_BP = 0x3A,
    HUB_VOLTS_AP = 0x3B,
};

// GPS values that arrive in two halves, kept until the second.
struct GpsParts {
    uint16_t lat_bp, lat_ap, long_bp, long_ap, alt_bp, speed_bp;
    uint8_t day, month, hour, minute;
    uint16_t year;
};

// State that lasts from one reply to the next, because a hub frame may be split across replies and
// a value across frames.
struct Hub {
    GpsParts fr_gps;
    uint8_t ts_state; // 0 idle, 1 id, 2 low byte, 3 high byte, 4 closing 0x5E
    bool escape;      // the previous byte was 0x5D
    uint8_t data_id, lowByte, highByte;
    // One slot serves both the barometric altitude and the voltage. The second half is used only
    // if the latest first half stored here was of its own kind.
    uint8_t last_id;
    int16_t last_value;
    uint8_t last_cell; // the highest cell number seen
    bool varioHighPrecision;
    // The first current value has no interval before it, so it only sets the start time.
    bool discharge_started;
    uint32_t discharge_time; // ms of the last current value
    uint32_t discharge_dAms;
} hub;

void set_value(uint8_t id, int32_t v) {
    Telemetry.value[id] = v;
    TELEMETRY_SetUpdated(id);
}

// Degrees and minutes as ddmm before the point and the minutes' fraction in ten-thousandths after
// it, as thousandths of an arc-second.
int32_t coordinate(uint16_t before, uint16_t after, bool negative) {
    // One minute of arc is 60000 thousandths of a second and a ten-thousandth of a minute is 6.
    // For 4807 and 380: 48 * 60 + 7 = 2887 minutes, giving 173220000 + 2280 = 173222280. The
    // 64-bit product keeps a large field from overflowing midway.
    const int64_t v = (int64_t{before / 100} * 60 + before % 100) * 60000 + int64_t{after} * 6;
    return static_cast<int32_t>(negative ? -v : v);
}

// The low byte arrives first and holds the cell number in its upper half and the top four voltage
// bits in its lower half; the high byte holds the other eight. For 0x3428 the cell is 2 and the
// raw value 0x834 = 2100, stored as 420.
void process_cell(uint16_t v) {
    const unsigned c = (v >> 4) & 0x0F;
    if (c >= NUM_CELLS) return;
    FRSKY_SetCell(c, (((v & 0x0F) << 8) + (v >> 8)) / 5);
    if (c > hub.last_cell) hub.last_cell = static_cast<uint8_t>(c);
    // The cell is stored first, so the minimum already takes in the new value; the count is the
    // highest index plus one.
    FRSKY_SetMinCell(hub.last_cell + 1u);
}

void process_baro_altitude(uint16_t v) {
    if (hub.last_id != HUB_BARO_ALT_BP) return;
    if (v > 9 || hub.varioHighPrecision)
        hub.varioHighPrecision = true;
    else
        v = static_cast<uint16_t>(v / 100);
    // The sign comes from the whole part alone, so the fraction has to move away from zero with
    // it: -12 and 34 give -1234, not -1166.
    FRSKY_SetAltitude(hub.last_value * 100 + (hub.last_value < 0 ? -int32_t{v} : int32_t{v}));
}

// A year given in full counts from 2000.
void process_gps_time(uint16_t seconds) {
    // The seconds complete the set: date, hour and minute wait in fr_gps until this value arrives,
    // and then the time is stored in one piece.
    const GpsParts &g = hub.fr_gps;
    FRSKY_SetGpsTime(g.year >= 2000 ? g.year - 2000u : g.year, g.month, g.day, g.hour, g.minute, seconds);
}

// ---- the two-way module --------------------------------------------------------------------------

enum { OPT_TELEMETRY = 0, OPT_FINE, OPT_COARSE, OPT_AD2GAIN, OPT_RSSICHAN };
constexpr int16_t RSSICHAN_LAST = 1;

constexpr unsigned PACKET_LEN = 18;
constexpr unsigned REPLY_MAX = 40; // the buffer; a reply is 1 to 39 bytes
constexpr unsigned NUM_HOPS = 47;
// 188 is 4 * 47, so the hop index runs on without a jump when the counter wraps. It is also a
// multiple of the four counts in a cycle, which keeps the receive window at counter values that
// leave 3 when divided by 4.
constexpr uint8_t COUNTER_WRAP = 188;
constexpr uint8_t BIND_ADDR = 0x03;
constexpr uint8_t FREQ0_BASE = 0x27;
constexpr uint8_t FSCAL3_HOP = 0x89;
constexpr uint8_t AGCCTRL2_BIND = 0x43, AGCCTRL2_DATA = 0x03;

// Callback states: 0 to 9 bind packets, 10 the end of binding, 11 to 13 data packets (11 after the
// receive window), 14 the move to the receive channel, 15 listening.
enum : uint8_t {
    STATE_BIND_END = 10,
    STATE_DATA1 = 11,
    STATE_DATA2 = 12,
    STATE_DATA3 = 13,
    STATE_RX_SETUP = 14,
    STATE_RX = 15,
};
// The delays of one cycle add up to four packet slots: 90 + 90 + 75 + 13 + 92 = 360. Changing one
// of them shifts the whole cycle unless another makes up for it.
constexpr uint16_t PACKET_DELAY = 90, LAST_PACKET_DELAY = 75, RX_SETUP_DELAY = 13, RX_DELAY = 92;

// The registers of the two-way set-up in the order written; the fine and coarse corrections and
// AGCCTRL2 follow the options and the bind flag.
constexpr RegValue INIT_2WAY[] = {
    {MCSM1, 0x0C},   {MCSM0, 0x18},    {PKTLEN, 0x19},   {PKTCTRL1, 0x04}, {PKTCTRL0, 0x05}, {PATABLE, 0xFF},
    {FSCTRL1, 0x08}, {FSCTRL0, 0x00},  {FREQ2, 0x5C},    {FREQ1, 0x76},    {FREQ0, 0x27},    {MDMCFG4, 0xAA},
    {MDMCFG3, 0x39}, {MDMCFG2, 0x11},  {MDMCFG1, 0x23},  {MDMCFG0, 0x7A},  {DEVIATN, 0x42},  {FOCCFG, 0x16},
    {BSCFG, 0x6C},   {AGCCTRL2, 0x03}, {AGCCTRL1, 0x40}, {AGCCTRL0, 0x91}, {FREND1, 0x56},   {FREND0, 0x10},
    {FSCAL3, 0xA9},  {FSCAL2, 0x0A},   {FSCAL1, 0x00},   {FSCAL0, 0x11},   {FSTEST, 0x59},   {TEST2, 0x88},
    {TEST1, 0x31},   {TEST0, 0x0B},    {FIFOTHR, 0x07},  {ADDR, 0x00},
};

// Replies recorded from a receiver with a sensor hub, replayed after every receive window. Each is
// byte 0 + 3 bytes long; bytes 1 and 2 are replaced by the module's own id.
constexpr unsigned RECORDED_LEN = 20;
// Byte 6 counts the stream bytes that start at byte 8, and byte 7 is the sequence number. The
// numbers run from 0 to 7 and start again, so the parser, which expects 8 after 7, resynchronises
// there. The last row has no stream bytes and only brings link values.
constexpr uint8_t RECORDED[][RECORDED_LEN] = {
    {0x11, 0x5A, 0xDF, 0x45, 0x00, 0x4B, 0x0A, 0x00, 0x10, 0x46,
     0x00, 0x5E, 0x04, 0x64, 0x00, 0x5E, 0x02, 0x1A, 0x40, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4A, 0x0A, 0x01, 0x00, 0x5E,
     0x05, 0xEC, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x4C, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x02, 0x05, 0xEC,
     0xFF, 0x5E, 0x10, 0x46, 0x00, 0x5E, 0x02, 0x1A, 0x3E, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x03, 0x00, 0x5E,
     0x05, 0xEC, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x4D, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4C, 0x0A, 0x04, 0x05, 0xEC,
     0xFF, 0x5E, 0x04, 0x64, 0x00, 0x5E, 0x10, 0x46, 0x3E, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x05, 0x00, 0x5E,
     0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x4D, 0xAC},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4A, 0x0A, 0x06, 0x10, 0x46,
     0x00, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0x3E, 0xAF},
    {0x11, 0x5A, 0xDF, 0x47, 0x00, 0x4B, 0x0A, 0x07, 0xFF, 0x5E,
     0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x4D, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4C, 0x0A, 0x00, 0x10, 0x46,
     0x00, 0x5E, 0x21, 0x64, 0x00, 0x5E, 0x02, 0x1A, 0x4B, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4A, 0x0A, 0x01, 0x00, 0x5E,
     0x05, 0xEC, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x3F, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4C, 0x0A, 0x02, 0x05, 0xEC,
     0xFF, 0x5E, 0x10, 0x46, 0x00, 0x5E, 0x21, 0x1A, 0x4B, 0xAC},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x03, 0x00, 0x5E,
     0x05, 0xEC, 0xFF, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x3E, 0xAC},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x04, 0x05, 0xEC,
     0xFF, 0x5E, 0x04, 0x64, 0x00, 0x5E, 0x10, 0x46, 0x4A, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4A, 0x0A, 0x05, 0x00, 0x5E,
     0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x41, 0xAE},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x0A, 0x06, 0x10, 0x46,
     0x00, 0x5E, 0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0x4A, 0xAD},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4A, 0x0A, 0x07, 0xFF, 0x5E,
     0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x41, 0xAC},
    {0x11, 0x5A, 0xDF, 0x44, 0x00, 0x4B, 0x00, 0x00, 0xFF, 0x5E,
     0x02, 0x1A, 0x00, 0x5E, 0x05, 0xEC, 0xFF, 0x5E, 0x49, 0xAE},
};
constexpr unsigned NUM_RECORDED = sizeof RECORDED / sizeof RECORDED[0];
// Fails the build when a row is added or removed without this count being looked at.
static_assert(NUM_RECORDED == 17);

struct TwoWay {
    // Shared by sending and receiving, hence the size of the largest reply. A reply has to be
    // parsed before the next packet is built over it.
    uint8_t packet[REPLY_MAX];
    uint8_t state;
    uint8_t counter;   // 0 to 187
    uint16_t fixed_id; // this module's transmitter id (not the model's field of the name)
    // The corrections last written to the radio; tune_2way compares the options with them.
    uint8_t fine, course;
    // The number of the last reply whose stream was taken; build_data_packet sends it back in byte
    // 4.
    uint8_t sequence; // 5 bits
    uint8_t recorded; // the next recorded reply
} d8;

// Steps of 30 modulo 235 visit 47 different channels: 0, 30, 60, then 90 raised to 91, and so on.
// Data packets use indices 0 to 46. Only bind packets ask for 47 (which gives 1) and for 48 and 49
// (which give 0).
uint8_t hop(unsigned n) {
    if (n > NUM_HOPS) return 0;
    const auto ch = static_cast<uint8_t>(n * 30 % 235);
    return n == 3 || n == 23 || n == 47 ? static_cast<uint8_t>(ch + 1) : ch;
}

// Keeps the low eight bits, so an option of -1 becomes 0xFF.
uint8_t opt_byte(unsigned slot) { return static_cast<uint8_t>(Model.proto_opts[slot]); }

// Runs at start and again when binding ends, because the device address and AGCCTRL2 differ
// between binding and data. The id must be set before the call with bind false, as its low byte
// becomes the address.
void frsky2way_init(bool bind) {
    d8.fine = opt_byte(OPT_FINE);
    d8.course = opt_byte(OPT_COARSE);
    for (const RegValue &r : INIT_2WAY) {
        uint8_t v = r.value;
        if (r.reg == FSCTRL0) v = d8.fine;
        // The sum wraps at eight bits, so a negative correction lowers the base value: -1 gives
        // 0x26.
        if (r.reg == FREQ0) v = static_cast<uint8_t>(d8.course + FREQ0_BASE);
        if (r.reg == AGCCTRL2) v = bind ? AGCCTRL2_BIND : AGCCTRL2_DATA;
        CC2500_WriteReg(r.reg, v);
    }
    CC2500_SetTxRxMode(RADIO_MODE_TX);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(SIDLE);
    CC2500_WriteReg(ADDR, bind ? BIND_ADDR : static_cast<uint8_t>(d8.fixed_id));
    CC2500_WriteReg(PKTCTRL1, 0x04);
    CC2500_Strobe(SIDLE);
    // Bind packets go out on channel 0; data packets set their own channel each time.
    CC2500_WriteReg(CHANNR, 0);
    CC2500_WriteReg(FSCAL3, FSCAL3_HOP);
    // The chip accepts a flush of the receive FIFO only when idle or after an overflow, so the
    // idle strobe has to come first.
    CC2500_Strobe(SFRX);
}

void build_bind_packet() {
    uint8_t *p = d8.packet;
    p[0] = PACKET_LEN - 1;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = static_cast<uint8_t>(d8.fixed_id);
    p[4] = static_cast<uint8_t>(d8.fixed_id >> 8);
    // Each bind packet carries five entries of the hop table and the index of the first. State 3
    // sends entries 15 to 19, and states 0 to 9 together cover 0 to 49.
    const unsigned k = d8.state % 10 * 5;
    p[5] = static_cast<uint8_t>(k);
    for (unsigned i = 0; i < 5; i++)
        p[6 + i] = hop(k + i);
    for (unsigned i = 11; i < 17; i++)
        p[i] = 0;
    p[17] = 0x01;
}

void build_data_packet() {
    uint8_t *p = d8.packet;
    p[0] = PACKET_LEN - 1;
    p[1] = static_cast<uint8_t>(d8.fixed_id);
    p[2] = static_cast<uint8_t>(d8.fixed_id >> 8);
    // The same count that chose this packet's channel, so the callback must advance it before the
    // packet is built.
    p[3] = d8.counter;
    p[4] = d8.sequence;
    p[5] = 0x01;
    uint16_t w[NUM_CHANNELS];
    for (unsigned ch = 0; ch < NUM_CHANNELS; ch++)
        w[ch] = static_cast<uint16_t>(pulse(ch, 0xFFF));
    // Puts the received signal strength in place of the model's last channel. The bounds on
    // num_channels keep the index inside w: no channels would give -1, and more than eight would
    // run past the end. A strength of 60 is sent as 2310, and the limit of 4095 is reached from
    // 223 on.
    if (Model.proto_opts[OPT_RSSICHAN] == RSSICHAN_LAST && Model.num_channels > 0 &&
        Model.num_channels <= NUM_CHANNELS) {
        const int32_t rssi = Telemetry.value[TELEM_FRSKY_RSSI] * 11 + 1650;
        w[Model.num_channels - 1] = static_cast<uint16_t>(rssi < 0 ? 0 : rssi > 0xFFF ? 0xFFF : rssi);
    }
    for (unsigned half = 0; half < 2; half++) {
        const unsigned ch = half * 4, at = 6 + half * 6;
        for (unsigned i = 0; i < 4; i++)
            p[at + i] = static_cast<uint8_t>(w[ch + i]);
        // The low bytes of four channels come first, then their upper four bits in pairs, the
        // first of a pair in the low half. With 0x8CA and 0xB22 the low bytes are 0xCA and 0x22
        // and this byte is 0xB8. It relies on values of at most 0xFFF.
        p[at + 4] = static_cast<uint8_t>((w[ch] >> 8 & 0x0F) | (w[ch + 1] >> 4 & 0xF0));
        p[at + 5] = static_cast<uint8_t>((w[ch + 2] >> 8 & 0x0F) | (w[ch + 3] >> 4 & 0xF0));
    }
}

void replay_recorded_reply() {
    uint8_t reply[RECORDED_LEN];
    memcpy(reply, RECORDED[d8.recorded], RECORDED_LEN);
    // The parser drops replies with another id, so the copy takes on this module's id first.
    reply[1] = static_cast<uint8_t>(d8.fixed_id);
    reply[2] = static_cast<uint8_t>(d8.fixed_id >> 8);
    d8.recorded = static_cast<uint8_t>((d8.recorded + 1) % NUM_RECORDED);
    FRSKY2WAY_ParseReply(reply, RECORDED_LEN);
}

void receive_reply() {
    // On this chip the status registers share addresses with the command strobes; the burst bit
    // selects the register.
    const uint8_t length = CC2500_ReadReg(READ_BURST | RXBYTES);
    // Zero means that no reply came. A count too large for the buffer is left unread, as is one
    // with the overflow flag in bit 7, and the callback's SFRX then empties the FIFO.
    if (length >= 1 && length < REPLY_MAX) {
        CC2500_ReadData(d8.packet, length);
        FRSKY2WAY_ParseReply(d8.packet, length);
    }
    replay_recorded_reply();
    // The receive setup switched the radio over, so transmit mode and power are restored before
    // the next data packet.
    CC2500_SetTxRxMode(RADIO_MODE_TX);
    CC2500_SetPower(Model.tx_power);
}

void tune_2way() {
    const uint8_t fine = opt_byte(OPT_FINE), course = opt_byte(OPT_COARSE);
    // Registers are written only after a change. The caller has put the radio in idle just before.
    if (fine == d8.fine && course == d8.course) return;
    d8.fine = fine;
    d8.course = course;
    CC2500_WriteReg(FSCTRL0, d8.fine);
    CC2500_WriteReg(FREQ0, static_cast<uint8_t>(d8.course + FREQ0_BASE));
}

// Handles one state per call and returns the delay until the next. The cycle is DATA1, DATA2,
// DATA3, RX_SETUP, RX and back to DATA1. The end of binding takes no slot of its own: that call
// goes on to send the first data packet.
uint16_t frsky2way_cb() {
    if (d8.state < STATE_BIND_END) {
        build_bind_packet();
        CC2500_Strobe(SIDLE);
        CC2500_WriteReg(CHANNR, 0);
        CC2500_WriteData(d8.packet, PACKET_LEN);
        d8.state++;
        return PACKET_DELAY;
    }
    if (d8.state == STATE_BIND_END) {
        // Data starts at the second packet because DATA1 begins by reading a reply, and no receive
        // window has been open yet.
        d8.state = STATE_DATA2;
        PROTOCOL_SetBindState(0);
        frsky2way_init(false);
        d8.counter = 0;
    } else if (d8.state == STATE_RX) {
        CC2500_Strobe(SRX);
        d8.state = STATE_DATA1;
        return RX_DELAY;
    }
    // Sits below the returns for binding and listening, so a cycle takes four steps: three packets
    // and the receive channel.
    d8.counter = static_cast<uint8_t>((d8.counter + 1) % COUNTER_WRAP);
    const uint8_t channel = hop(d8.counter % NUM_HOPS);
    if (d8.state == STATE_RX_SETUP) {
        CC2500_SetTxRxMode(RADIO_MODE_RX);
        CC2500_Strobe(SIDLE);
        CC2500_WriteReg(CHANNR, channel);
        CC2500_WriteReg(FSCAL3, FSCAL3_HOP);
        d8.state = STATE_RX;
        return RX_SETUP_DELAY;
    }
    // Must come before build_data_packet: the reply uses the same buffer and updates the sequence
    // number and signal strength that the packet sends.
    if (d8.state == STATE_DATA1) receive_reply();
    CC2500_Strobe(SIDLE);
    tune_2way();
    CC2500_WriteReg(CHANNR, channel);
    CC2500_WriteReg(FSCAL3, FSCAL3_HOP);
    CC2500_Strobe(SFRX);
    build_data_packet();
    CC2500_WriteData(d8.packet, PACKET_LEN);
    // The comparison sees the state before the increment: after the third packet the shorter delay
    // is returned and the state is already RX_SETUP.
    return d8.state++ == STATE_DATA3 ? LAST_PACKET_DELAY : PACKET_DELAY;
}

void initialize_2way(bool bind) {
    // The callback works on d8, so the timer is stopped before the state is cleared and started
    // only when all of it is set.
    CLOCK_StopTimer();
    CC2500_Reset();
    d8 = TwoWay{};
    d8.fixed_id = static_cast<uint16_t>(protocol_modules::serial_generator_id());
    FRSKY_ResetHub();
    frsky2way_init(bind);
    if (bind) {
        d8.state = 0;
        PROTOCOL_SetBindState(protocol_modules::BIND_UNTIL_DONE);
    } else {
        d8.state = STATE_DATA2;
    }
    CLOCK_StartTimer(FIRST_DELAY, frsky2way_cb);
}

// ---- the one-way module --------------------------------------------------------------------------

enum { OPT_V8_FINE = 0, OPT_V8_COARSE };

constexpr unsigned V8_PACKET_LEN = 15;
constexpr uint8_t V8_BIND_PACKETS = 200;
// Data packets cycle through five states: 201 and 203 send channels 1 to 4, 202 and 204 send
// channels 5 to 8, and 205 sends channels 1 to 4 again under the marker 0x00.
constexpr uint8_t V8_FIRST_DATA = 201, V8_LAST_DATA = 205;
constexpr uint16_t V8_BIND_DELAY = 53460, V8_DATA_DELAY = 9006;
constexpr uint8_t V8_FREQ0_OFFSET = 99;
constexpr uint8_t V8_BIND_CRC_START = 0x93;
constexpr uint8_t V8_ID_CRC_START = 0x6B;
// A multiplicative generator with a prime modulus: from 1 it goes to 170, 28900, 674 and so on,
// and a seed that isn't a multiple of the modulus never reaches 0.
constexpr uint16_t V8_SEED_FACTOR = 170, V8_SEED_MODULUS = 30323;
constexpr uint8_t V8_LOW_CHANNELS = 0x0F, V8_HIGH_CHANNELS = 0xF0, V8_LAST_MARKER = 0x00;

constexpr RegValue INIT_1WAY[] = {
    {MCSM1, 0x0C},   {MCSM0, 0x18},    {PKTLEN, 0xFF},   {PKTCTRL1, 0x04}, {PKTCTRL0, 0x05}, {PATABLE, 0xFE},
    {FSCTRL1, 0x08}, {FSCTRL0, 0x00},  {FREQ2, 0x5C},    {FREQ1, 0x58},    {FREQ0, 0x00},    {MDMCFG4, 0xAA},
    {MDMCFG3, 0x10}, {MDMCFG2, 0x93},  {MDMCFG1, 0x23},  {MDMCFG0, 0x7A},  {DEVIATN, 0x41},  {FOCCFG, 0x16},
    {BSCFG, 0x6C},   {AGCCTRL2, 0x43}, {AGCCTRL1, 0x40}, {AGCCTRL0, 0x91}, {FREND1, 0x56},   {FREND0, 0x10},
    {FSCAL3, 0xA9},  {FSCAL2, 0x0A},   {FSCAL1, 0x00},   {FSCAL0, 0x11},   {FSTEST, 0x59},   {TEST2, 0x88},
    {TEST1, 0x31},   {TEST0, 0x0B},    {FIFOTHR, 0x07},  {ADDR, 0x00},
};

struct OneWay {
    uint8_t packet[V8_PACKET_LEN];
    // 0 to 199 are bind packets, 200 is the end of binding, and 201 to 205 are data packets.
    uint8_t state;
    uint16_t id;
    uint8_t crc_start;
    uint16_t seed;
    uint8_t fine, coarse;
} v8;

// CRC-8, polynomial 0x07, most significant bit first.
uint8_t crc8(uint8_t start, const uint8_t *data, unsigned length) {
    uint8_t r = start;
    for (unsigned i = 0; i < length; i++) {
        r ^= data[i];
        for (unsigned b = 0; b < 8; b++)
            r = static_cast<uint8_t>(r & 0x80 ? (r << 1) ^ 0x07 : r << 1);
    }
    return r;
}

// The least-significant-bit-first form: the start value's bits reversed, then shifted right.
uint8_t crc8_le(uint8_t start, const uint8_t *data, unsigned length) {
    // Mirrors the start value bit by bit: 0x6B becomes 0xD6. The polynomial below is 0x83 as
    // written, not 0x07 mirrored (0xE0), so the two CRC functions can't stand in for each other.
    uint8_t r = 0;
    for (unsigned b = 0; b < 8; b++)
        if (start & (1u << b)) r |= static_cast<uint8_t>(0x80 >> b);
    for (unsigned i = 0; i < length; i++) {
        r ^= data[i];
        for (unsigned b = 0; b < 8; b++)
            r = static_cast<uint8_t>(r & 1 ? (r >> 1) ^ 0x83 : r >> 1);
    }
    return r;
}

void tune_1way() {
    const uint8_t fine = opt_byte(OPT_V8_FINE), coarse = opt_byte(OPT_V8_COARSE);
    if (fine == v8.fine && coarse == v8.coarse) return;
    v8.fine = fine;
    v8.coarse = coarse;
    CC2500_WriteReg(FSCTRL0, v8.fine);
    CC2500_WriteReg(FREQ0, static_cast<uint8_t>(v8.coarse - V8_FREQ0_OFFSET));
}

void frsky_init() {
    v8.fine = opt_byte(OPT_V8_FINE);
    v8.coarse = opt_byte(OPT_V8_COARSE);
    for (const RegValue &r : INIT_1WAY) {
        uint8_t v = r.value;
        if (r.reg == FSCTRL0) v = v8.fine;
        // The subtraction wraps at eight bits: a coarse option of 0 writes 157.
        if (r.reg == FREQ0) v = static_cast<uint8_t>(v8.coarse - V8_FREQ0_OFFSET);
        CC2500_WriteReg(r.reg, v);
    }
    CC2500_SetTxRxMode(RADIO_MODE_TX);
    CC2500_SetPower(Model.tx_power);
    CC2500_Strobe(SIDLE);
}

// Indices 0 to 49 give channels 6 to 251 in steps of five.
uint8_t v8_channel(unsigned index) { return static_cast<uint8_t>(index * 5 + 6); }

void build_v8_bind_packet() {
    uint8_t *p = v8.packet;
    p[0] = V8_PACKET_LEN - 1;
    p[1] = 0x03;
    p[2] = 0x01;
    p[3] = static_cast<uint8_t>(v8.id);
    p[4] = static_cast<uint8_t>(v8.id >> 8);
    // As in the two-way module, five table entries per packet. The 200 bind packets go through the
    // 50 entries twenty times.
    const unsigned k = v8.state % 10 * 5;
    p[5] = static_cast<uint8_t>(k);
    for (unsigned i = 0; i < 5; i++)
        p[6 + i] = v8_channel(k + i);
    p[11] = p[12] = p[13] = 0;
    // The checksum covers bytes 0 to 13. Its start value is fixed here, while data packets use one
    // derived from the id.
    p[14] = crc8(V8_BIND_CRC_START, p, V8_PACKET_LEN - 1);
}

void build_v8_data_packet() {
    uint8_t *p = v8.packet;
    p[0] = V8_PACKET_LEN - 1;
    p[1] = static_cast<uint8_t>(v8.id);
    // The seed that chose this packet's channel; the callback has already advanced it.
    p[2] = static_cast<uint8_t>(v8.id >> 8);
    p[3] = static_cast<uint8_t>(v8.seed);
    p[4] = static_cast<uint8_t>(v8.seed >> 8);
    const uint8_t marker = v8.state == V8_LAST_DATA             ? V8_LAST_MARKER
                           : v8.state == 202 || v8.state == 204 ? V8_HIGH_CHANNELS
                                                                : V8_LOW_CHANNELS;
    p[5] = marker;
    // The markers 0x0F and 0x00 both carry the first four channels; only 0xF0 carries the other
    // four.
    const unsigned first = marker == V8_HIGH_CHANNELS ? 4 : 0;
    for (unsigned i = 0; i < 4; i++) {
        const auto w = static_cast<uint16_t>(pulse(first + i, 0xFFFF));
        p[6 + 2 * i] = static_cast<uint8_t>(w);
        p[7 + 2 * i] = static_cast<uint8_t>(w >> 8);
    }
    p[14] = crc8(v8.crc_start, p, V8_PACKET_LEN - 1);
}

uint16_t frsky1way_cb() {
    if (v8.state < V8_BIND_PACKETS) {
        build_v8_bind_packet();
        CC2500_Strobe(SIDLE);
        CC2500_WriteReg(CHANNR, 0);
        CC2500_WriteData(v8.packet, V8_PACKET_LEN);
        v8.state++;
        return V8_BIND_DELAY;
    }
    // No return here: the call that ends binding also sends the first data packet.
    if (v8.state == V8_BIND_PACKETS) {
        PROTOCOL_SetBindState(0);
        v8.state = V8_FIRST_DATA;
    }
    // The product needs 32 bits, as it can exceed five million. The seed steps once per data
    // packet and not during binding.
    v8.seed = static_cast<uint16_t>(uint32_t{v8.seed} * V8_SEED_FACTOR % V8_SEED_MODULUS);
    CC2500_Strobe(SIDLE);
    // Only the low byte of the seed picks the channel: 170 gives index 20 and channel 106, then
    // 28900 (low byte 228) gives index 28 and channel 146.
    CC2500_WriteReg(CHANNR, v8_channel((v8.seed & 0xFF) % 50));
    tune_1way();
    build_v8_data_packet();
    CC2500_WriteData(v8.packet, V8_PACKET_LEN);
    if (v8.state == V8_LAST_DATA) {
        // Power is written once per five packets, so a change in the model takes effect at the end
        // of a round.
        CC2500_SetPower(Model.tx_power);
        v8.state = V8_FIRST_DATA;
    } else {
        v8.state++;
    }
    return V8_DATA_DELAY;
}

void initialize_1way(bool bind) {
    CLOCK_StopTimer();
    CC2500_Reset();
    v8 = OneWay{};
    const uint32_t r = protocol_modules::serial_generator_id();
    v8.id = static_cast<uint16_t>(r & 0x7FFF);
    // High byte first, the reverse of the order in the packets. The order matters, because the CRC
    // start value for data packets comes from it.
    const uint8_t id_bytes[2] = {static_cast<uint8_t>((r >> 8) & 0x7F), static_cast<uint8_t>(v8.id)};
    v8.crc_start = crc8_le(V8_ID_CRC_START, id_bytes, 2);
    // Must not be 0: the generator would stay there and each packet would go out on channel 6.
    v8.seed = 1;
    frsky_init();
    if (bind) {
        v8.state = 0;
        PROTOCOL_SetBindState(protocol_modules::BIND_UNTIL_DONE);
    } else {
        v8.state = V8_FIRST_DATA;
    }
    CLOCK_StartTimer(FIRST_DELAY, frsky1way_cb);
}

} // namespace

// ---- the sensor hub ----------------------------------------------------------------------------------

void FRSKY_ResetHub() { hub = Hub{}; }

// A frame is 0x5E, id, low byte, high byte, 0x5E. The bytes 5E 02 1A 00 5E deliver id 0x02 with
// the value 26. Bytes are skipped until the first 0x5E.
void FRSKY_ParseTelemStream(uint8_t byte) {
    if (hub.ts_state == 0) {
        if (byte == HUB_FRAME) hub.ts_state = 1;
        return;
    }
    if (byte == HUB_ESCAPE && !hub.escape) {
        hub.escape = true;
        return;
    }
    // The flag is taken and cleared before decoding, because the closing test has to tell a real
    // 0x5E from an escaped one.
    const bool escaped = hub.escape;
    hub.escape = false;
    if (escaped) byte ^= HUB_ESCAPE_XOR;
    switch (hub.ts_state) {
    case 1:
        if (byte < HUB_MAX_ID) {
            hub.data_id = byte;
            hub.ts_state = 2;
        } else {
            // An id out of range, a second 0x5E included, drops the frame and waits for the next
            // 0x5E.
            hub.ts_state = 0;
        }
        break;
    case 2:
        hub.lowByte = byte;
        hub.ts_state = 3;
        break;
    case 3:
        hub.highByte = byte;
        hub.ts_state = 4;
        break;
    default:
        if (byte == HUB_FRAME && !escaped) {
            FRSKY_ProcessHubPacket(hub.data_id, static_cast<uint16_t>(hub.highByte << 8 | hub.lowByte));
            // The closing 0x5E also opens the next frame, so the parser expects an id next instead
            // of going idle.
            hub.ts_state = 1;
        } else {
            hub.ts_state = 0;
        }
        break;
    }
}

void FRSKY_ProcessHubPacket(uint8_t id, uint16_t v) {
    GpsParts &g = hub.fr_gps;
    // The signed reading is for values that can fall below zero, such as temperature, altitude and
    // climb; the others use v as it came.
    const auto s = static_cast<int16_t>(v);
    switch (id) {
    case HUB_GPS_ALT_BP:
        g.alt_bp = v;
        break;
    case HUB_GPS_ALT_AP:
        // 123 and 45 become 12345 hundredths and are stored as 123450 thousandths.
        Telemetry.gps.altitude = static_cast<int32_t>((int64_t{g.alt_bp} * 100 + v) * 10);
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case HUB_TEMP1:
        set_value(TELEM_FRSKY_TEMP1, s);
        break;
    case HUB_TEMP2:
        set_value(TELEM_FRSKY_TEMP2, s);
        break;
    case HUB_RPM:
        set_value(TELEM_FRSKY_RPM, v);
        break;
    case HUB_FUEL:
        set_value(TELEM_FRSKY_FUEL, v);
        break;
    case HUB_CELL:
        process_cell(v);
        break;
    case HUB_BARO_ALT_BP:
        hub.last_id = id;
        hub.last_value = s;
        break;
    case HUB_BARO_ALT_AP:
        process_baro_altitude(v);
        break;
    case HUB_GPS_SPEED_BP:
        g.speed_bp = v;
        break;
    case HUB_GPS_SPEED_AP: // hundredths of a knot to mm/s
        // A knot is 1852/3600 m/s, which is the factor 5556/1080 for hundredths. For 10 and 50:
        // 1050 * 5556 / 1080 = 5401 mm/s.
        Telemetry.gps.velocity = static_cast<uint32_t>((uint64_t{g.speed_bp} * 100 + v) * 5556 / 1080);
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case HUB_GPS_LONG_BP:
        g.long_bp = v;
        break;
    case HUB_GPS_LONG_AP:
        g.long_ap = v;
        break;
    case HUB_GPS_LONG_EW:
        // The hemisphere letter comes last and triggers the store, using the two halves kept so
        // far. Any value but 'W' leaves the longitude positive.
        Telemetry.gps.longitude = coordinate(g.long_bp, g.long_ap, v == 'W');
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        break;
    case HUB_GPS_LAT_BP:
        g.lat_bp = v;
        break;
    case HUB_GPS_LAT_AP:
        g.lat_ap = v;
        break;
    case HUB_GPS_LAT_NS:
        Telemetry.gps.latitude = coordinate(g.lat_bp, g.lat_ap, v == 'S');
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        break;
    case HUB_GPS_DAY_MONTH:
        // The first byte is the day and the second the month: 0x0C1F is day 31 of month 12.
        g.day = static_cast<uint8_t>(v);
        g.month = static_cast<uint8_t>(v >> 8);
        break;
    case HUB_GPS_YEAR:
        g.year = v;
        break;
    case HUB_GPS_HOUR_MIN:
        g.hour = static_cast<uint8_t>(v);
        g.minute = static_cast<uint8_t>(v >> 8);
        break;
    case HUB_GPS_SEC:
        process_gps_time(v);
        break;
    case HUB_CURRENT:
        FRSKY_SetCurrent(v);
        break;
    case HUB_VARIO:
        set_value(TELEM_FRSKY_VARIO, s);
        break;
    case HUB_VOLTS:
        // Two encodings share this id: 111 and 3110 both store 1110.
        set_value(TELEM_FRSKY_VOLT3, v >= 2000 ? v - 2000 : v * 10);
        break;
    case HUB_VOLTS_BP:
        hub.last_id = id;
        hub.last_value = s;
        break;
    case HUB_VOLTS_AP:
        // The halves are whole units and tenths, scaled by 21/11 into hundredths: 5 and 7 give
        // (105000 + 14700) / 110 = 1088.
        if (hub.last_id == HUB_VOLTS_BP)
            set_value(TELEM_FRSKY_VOLTA, (int32_t{hub.last_value} * 21000 + v * 2100) / 110);
        break;
    default:
        break;
    }
}

void FRSKY_ResetTelemetry() {
    // Zero means "not set", so the next altitude that isn't 0 becomes the new reference.
    Model.ground_level = 0;
    hub.discharge_dAms = 0;
    // Starts at the top of the range; the next cell value replaces it through FRSKY_SetMinCell.
    Telemetry.value[TELEM_FRSKY_MIN_CELL] = TELEMETRY_GetMaxValue(TELEM_FRSKY_MIN_CELL);
}

void FRSKY_SetCell(unsigned cell, int32_t voltage) {
    if (cell >= NUM_CELLS) return;
    const auto id = static_cast<uint8_t>(TELEM_FRSKY_CELL1 + cell);
    // Swaps the cell's old share of the total for the new one, so it must run before the cell is
    // overwritten: a total of 800 with a cell going from 400 to 410 becomes 810.
    set_value(TELEM_FRSKY_ALL_CELL, Telemetry.value[TELEM_FRSKY_ALL_CELL] + voltage - Telemetry.value[id]);
    set_value(id, voltage);
}

void FRSKY_SetMinCell(unsigned cells) {
    if (cells == 0) return;
    if (cells > NUM_CELLS) cells = NUM_CELLS;
    int32_t lowest = Telemetry.value[TELEM_FRSKY_CELL1];
    for (unsigned i = 1; i < cells; i++)
        if (Telemetry.value[TELEM_FRSKY_CELL1 + i] < lowest) lowest = Telemetry.value[TELEM_FRSKY_CELL1 + i];
    set_value(TELEM_FRSKY_MIN_CELL, lowest);
}

void FRSKY_SetAltitude(int32_t altitude) {
    // The first altitude becomes the zero point: after 12345, a reading of 12445 is stored as 100.
    if (Model.ground_level == 0) Model.ground_level = altitude;
    set_value(TELEM_FRSKY_ALTITUDE, altitude - Model.ground_level);
}

// Charges the new current for the whole time since the previous value. The unsigned difference
// stays right when the millisecond clock wraps.
void FRSKY_SetCurrent(int32_t current) {
    set_value(TELEM_FRSKY_CURRENT, current);
    const uint32_t now = CLOCK_getms();
    if (hub.discharge_started)
        hub.discharge_dAms += static_cast<uint32_t>(current) * (now - hub.discharge_time);
    hub.discharge_started = true;
    hub.discharge_time = now;
    set_value(TELEM_FRSKY_DISCHARGE, static_cast<int32_t>(hub.discharge_dAms / DISCHARGE_DIVISOR));
}

void FRSKY_SetGpsTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                      uint32_t second) {
    // The widths 6, 4, 5, 5, 6 and 6 fill 32 bits with the year on top, so a later time is a
    // larger number.
    Telemetry.gps.time = (year & 0x3F) << 26 | (month & 0x0F) << 22 | (day & 0x1F) << 17 |
                         (hour & 0x1F) << 12 | (minute & 0x3F) << 6 | (second & 0x3F);
    TELEMETRY_SetUpdated(TELEM_GPS_TIME);
}

// ---- the two-way module's replies ----------------------------------------------------------------

void FRSKY2WAY_ParseReply(const uint8_t *p, unsigned n) {
    // The length byte doesn't count itself or the two status bytes the radio appends, hence n =
    // p[0] + 3. The last byte has the checksum result in its top bit and the link quality below
    // it. Testing n first makes p[0] readable, and p[0] above 4 means that bytes 3 to 5 exist.
    if (n < 1 || n != p[0] + 3u || p[0] <= 4 || !(p[n - 1] & 0x80)) return;
    if (p[1] != static_cast<uint8_t>(d8.fixed_id) || p[2] != static_cast<uint8_t>(d8.fixed_id >> 8)) return;
    set_value(TELEM_FRSKY_VOLT1, p[3] * 52 / 10);
    set_value(TELEM_FRSKY_VOLT2, p[4] * (opt_byte(OPT_AD2GAIN) * 132) / 1000);
    set_value(TELEM_FRSKY_RSSI, p[5]);
    set_value(TELEM_FRSKY_LQI, p[n - 1] & 0x7F);
    // The chip reports signal strength as a signed number of half decibels with an offset of about
    // 70: 0x40 gives 32 - 70 = -38.
    set_value(TELEM_FRSKY_LRSSI, static_cast<int8_t>(p[n - 2]) / 2 - 70);
    // The stream starts at byte 8 and must end by byte p[0]: with p[0] = 17 at most 10 bytes fit.
    // A reply without a usable stream still delivers its link values, and the sequence number
    // stays as it was.
    if (p[0] <= 6 || p[6] == 0 || p[6] > p[0] - 7) return;
    d8.sequence = static_cast<uint8_t>((d8.sequence + 1) & 0x1F);
    const uint8_t sent = p[7] & 0x1F; // the sequence field is five bits wide
    // A gap means that stream bytes were lost, so a half-read frame is dropped rather than joined
    // to the wrong bytes. The sender's number is then taken over: if 8 is expected and 0 arrives,
    // the next expected is 1.
    if (sent != d8.sequence) {
        hub.ts_state = 0;
        hub.escape = false;
        d8.sequence = sent;
    }
    for (unsigned i = 0; i < p[6]; i++)
        FRSKY_ParseTelemStream(p[8 + i]);
}

intptr_t FRSKY2WAY_Cmds(ProtoCmds cmd) {
    // Only the telemetry reset is handled here; the shared handler answers the other commands and
    // receives the start function.
    if (cmd != PCMD_TELEMETRY_RESET) return protocol_modules::command(ROW_2WAY, cmd, initialize_2way);
    FRSKY_ResetTelemetry();
    return 0;
}

intptr_t FRSKY1WAY_Cmds(ProtoCmds cmd) { return protocol_modules::command(ROW_1WAY, cmd, initialize_1way); }
