// FrSky X on the CC2500: sixteen 12-bit channels, eight per frame in alternating banks, on 47 hop
// channels walked with a per-transmitter step; failsafe values go out channel by channel about
// every 65 frames. After every frame the receiver answers with its link values and a sequenced
// chunk of the sensor stream (S.Port frames, with hub values inside them), which this module
// decodes into the FrSky layout of the telemetry store, hub values by the two-way module's decoder. The
// desktop takes those answers from a set of recorded replies instead of the chip's receive buffer.
#include "frskyx_cc2500.h"

#include <array>
#include <cstring>

#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "telemetry.h"
#include "config/model.h"
#include "protocol/frsky_cc2500.h"
#include "protocol/modules.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/spi.h"

using namespace cc2500;

namespace {

const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_FRSKYX];

// Options, by slot.
enum : uint8_t { OPT_FAILSAFE = 0, OPT_AD2GAIN, OPT_FREQ_FINE, OPT_FORMAT, OPT_RSSICHAN };
// FAILSAFE_RX stops schedule_failsafe from starting a round, so no failsafe values go out. Under
// the other two, a channel whose limit lacks LIMIT_FAILSAFE_EN is sent as HOLD_VALUE or
// NOPULSE_VALUE.
enum : int16_t { FAILSAFE_HOLD = 0, FAILSAFE_NOPULSE = 1, FAILSAFE_RX = 2 };
enum : int16_t { FORMAT_FCC = 0, FORMAT_EU = 1 };
enum : int16_t { RSSICHAN_NONE = 0, RSSICHAN_LAST = 1 };

constexpr unsigned MAX_CHANNELS = 16;
constexpr unsigned BANK = 8; // channels per frame
// Both sizes count the length byte itself, so packet[0] is one less: 29 or 32.
constexpr uint8_t SIZE_FCC = 30, SIZE_EU = 33;
constexpr unsigned PACKET_LEN = 34; // frames and the reply buffer

constexpr unsigned NUM_HOPS = 47;
constexpr unsigned BIND_CAL = NUM_HOPS; // calibration slot of channel 0, the bind channel
constexpr unsigned CAL_BYTES = 3;       // FSCAL3, FSCAL2, FSCAL1
constexpr uint32_t CAL_WAIT_US = 900;
// Hop channel i is (2 - 25 i) mod 235.
constexpr auto hop_data = [] {
    std::array<uint8_t, NUM_HOPS> h{};
    // The remainder of a negative number is negative or zero in C++, hence the added 235 and the
    // second modulo. For i = 28, 2 - 700 = -698 leaves -228, which becomes 7; for i = 0 the 2
    // grows to 237 and comes back to 2.
    for (unsigned i = 0; i < NUM_HOPS; i++)
        h[i] = static_cast<uint8_t>(((2 - 25 * static_cast<int>(i)) % 235 + 235) % 235);
    return h;
}();
static_assert(hop_data[1] == 212 && hop_data[28] == 7 && hop_data[46] == 27);

constexpr uint32_t SKIP_MASK = 0xFEFEFEFE;

// Callback phases: 0..49 bind frames, then the data cycle.
enum : uint32_t {
    STATE_BIND_END = 50,
    STATE_DATA = 51,
    STATE_RX_MODE = 52,
    STATE_RX_START = 53,
    STATE_REPLY = 54,
};
constexpr uint16_t FIRST_DELAY = 100;
constexpr uint16_t BIND_PERIOD = 90;
// The four delays of the data cycle add up to 90, the same as BIND_PERIOD, so frames keep one pace
// in both modes. A change to one needs an opposite change in another to hold that period.
constexpr uint16_t DATA_TO_RX_MODE = 52, RX_MODE_TO_RX = 2, RX_WINDOW = 31, REPLY_TO_DATA = 5;

// Frame bytes.
constexpr uint8_t FRAME_TYPE_DATA = 0x02;
constexpr uint8_t FRAME_MARK = 0x10;
constexpr uint8_t BIND_TYPE[2] = {0x03, 0x01};
constexpr uint8_t BIND_ADDR = 0x03;
// Channel values: 1024 at centre, 751 per 100 %, 1..2046; the upper bank is marked by 2048.
constexpr int32_t PXX_CENTRE = 1024, PXX_PER_FULL = 751, PXX_MIN = 1, PXX_MAX = 2046;
constexpr uint16_t UPPER_MARK = 2048;
// Ordinary channel values are clamped to 1..2046, so 0 and 2047 stay free for these two meanings.
// An upper-bank channel gets UPPER_MARK added to them as well, giving 2048 and 4095.
constexpr uint16_t HOLD_VALUE = 2047, NOPULSE_VALUE = 0;
constexpr int32_t RSSI_SCALE = 21;
// Failsafe: flag bit in byte 7, one channel per frame after this many frames.
constexpr uint8_t FS_ACTIVE = 0x10;
constexpr uint16_t FS_INTERVAL = 64;

// Sequence numbers: 0..3, bit 2 a reply missed, 8 not synchronised.
constexpr uint8_t SEQ_MASK = 3, SEQ_MISSED = 4, SEQ_UNSYNCED = 8;
// Negative on purpose: the comparison with seq_rx_expected, which is 0..3 at that point, can then
// not match while no chunk is held.
constexpr int8_t NO_SAVED_CHUNK = -1;

// Replies: header, id, link value, sequence, stream length and bytes, CRC, RSSI, LQI.
constexpr unsigned REPLY_LEN = 17;
constexpr uint8_t REPLY_HEADER = 0x0E;
constexpr unsigned STREAM_MAX = 6;
enum : unsigned {
    R_LINK = 4,
    R_SEQ = 5,
    R_COUNT = 6,
    R_STREAM = 7,
    R_CRC = 13,
    R_RSSI = 15,
    R_LQI = 16,
};
constexpr uint8_t LINK_IS_RSSI = 0x80;

// The receiver's answers as the desktop plays them, in turn.
constexpr unsigned NUM_RECORDED = 19;
constexpr uint8_t RECORDED[NUM_RECORDED][REPLY_LEN] = {
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x88, 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0xD3, 0xBA, 0x56, 0xC4, 0x28},
    {0x0E, 0x20, 0xE6, 0x02, 0xA7, 0x10, 0x06, 0x7E, 0x1A, 0x10, 0x10, 0x01, 0x2D, 0x7F, 0x18, 0xEA, 0x48},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x21, 0x06, 0xFF, 0xFF, 0xFF, 0x7E, 0x1A, 0x10, 0x91, 0xBB, 0xE4, 0xB3},
    {0x0E, 0x20, 0xE6, 0x02, 0xBF, 0x32, 0x06, 0x03, 0xF1, 0xD3, 0x00, 0x00, 0x00, 0x8E, 0xAD, 0xCA, 0xD3},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x03, 0x06, 0x7E, 0x1A, 0x10, 0x10, 0x01, 0xD3, 0x25, 0xC3, 0xE5, 0x2A},
    {0x0E, 0x20, 0xE6, 0x02, 0xCB, 0x10, 0x06, 0x00, 0x00, 0x00, 0x7E, 0x1A, 0x10, 0x6A, 0x1A, 0xB3, 0xB5},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x21, 0x06, 0x10, 0x01, 0xD3, 0x00, 0x00, 0x00, 0xC9, 0x10, 0x58, 0x0E},
    {0x0E, 0x20, 0xE6, 0x02, 0xD0, 0x32, 0x06, 0x7E, 0x1A, 0x10, 0x03, 0x01, 0xD3, 0xD9, 0x44, 0x7A, 0xD1},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x03, 0x06, 0x00, 0x00, 0x00, 0x7E, 0x1A, 0x10, 0xB1, 0x20, 0xE1, 0xFF},
    {0x0E, 0x20, 0xE6, 0x02, 0xD5, 0x10, 0x06, 0x10, 0x01, 0xD3, 0x00, 0x00, 0x00, 0x8C, 0xC9, 0xC0, 0x26},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x21, 0x06, 0x7E, 0x1A, 0x10, 0x28, 0x00, 0x05, 0x05, 0x58, 0x90, 0x3C},
    {0x0E, 0x20, 0xE6, 0x02, 0xD7, 0x32, 0x06, 0x00, 0x00, 0x00, 0x7E, 0x1A, 0x10, 0xC6, 0x72, 0x05, 0x3C},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x03, 0x06, 0x10, 0x01, 0xD2, 0x00, 0x00, 0x00, 0xA9, 0x8B, 0x08, 0xCF},
    {0x0E, 0x20, 0xE6, 0x02, 0xDA, 0x10, 0x06, 0x7E, 0x1A, 0x10, 0x10, 0x01, 0xD3, 0x02, 0x6A, 0x58, 0x0E},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x21, 0x06, 0x00, 0x00, 0x00, 0x7E, 0x1A, 0x10, 0x91, 0xBB, 0x7A, 0xD1},
    {0x0E, 0x20, 0xE6, 0x02, 0xDB, 0x32, 0x06, 0x10, 0x01, 0xD3, 0x00, 0x00, 0x00, 0xC6, 0x72, 0xE1, 0xFF},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x03, 0x06, 0x7E, 0x1A, 0x10, 0x10, 0x01, 0xD3, 0x25, 0xC3, 0xC0, 0x26},
    {0x0E, 0x20, 0xE6, 0x02, 0xDA, 0x10, 0x06, 0x00, 0x00, 0x00, 0x7E, 0x1A, 0x10, 0x96, 0x89, 0x90, 0x3C},
    {0x0E, 0x20, 0xE6, 0x02, 0x2D, 0x21, 0x06, 0x10, 0x01, 0xD3, 0x00, 0x00, 0x00, 0xC9, 0x10, 0x05, 0x3C},
};

// Chip set-up, in the order written: register, value with "FCC", value with "EU".
struct FormatReg {
    uint8_t reg, fcc, eu;
};
constexpr FormatReg INIT_REGS[] = {
    {IOCFG0, 0x06, 0x06},  {IOCFG2, 0x06, 0x06},   {MCSM1, 0x0C, 0x0E},    {MCSM0, 0x18, 0x18},
    {PKTLEN, 0x1E, 0x23},  {PKTCTRL1, 0x04, 0x04}, {PKTCTRL0, 0x01, 0x01}, {PATABLE, 0xFF, 0xFF},
    {FSCTRL1, 0x0A, 0x08}, {FSCTRL0, 0x00, 0x00},  {FREQ2, 0x5C, 0x5C},    {FREQ1, 0x76, 0x80},
    {FREQ0, 0x27, 0x00},   {MDMCFG4, 0x7B, 0x7B},  {MDMCFG3, 0x61, 0xF8},  {MDMCFG2, 0x13, 0x03},
    {MDMCFG1, 0x23, 0x23}, {MDMCFG0, 0x7A, 0x7A},  {DEVIATN, 0x51, 0x53},  {FOCCFG, 0x16, 0x16},
    {BSCFG, 0x6C, 0x6C},   {AGCCTRL2, 0x43, 0x43}, {AGCCTRL1, 0x40, 0x40}, {AGCCTRL0, 0x91, 0x91},
    {FREND1, 0x56, 0x56},  {FREND0, 0x10, 0x10},   {FSCAL3, 0xA9, 0xA9},   {FSCAL2, 0x0A, 0x0A},
    {FSCAL1, 0x00, 0x00},  {FSCAL0, 0x11, 0x11},   {FSTEST, 0x59, 0x59},   {TEST2, 0x88, 0x88},
    {TEST1, 0x31, 0x31},   {TEST0, 0x0B, 0x0B},    {FIFOTHR, 0x07, 0x07},  {ADDR, 0x00, 0x00},
};
// Address set-up: MCSM0 and PKTCTRL1 once the link runs.
constexpr uint8_t MCSM0_DATA = 0x08, PKTCTRL1_DATA = 0x05;

// CRC-16 over the reflected CCITT polynomial's table, updated most significant byte first.
constexpr auto CRC_TABLE = [] {
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; i++) {
        unsigned c = i;
        for (int k = 0; k < 8; k++)
            c = c & 1 ? (c >> 1) ^ 0x8408 : c >> 1;
        t[i] = static_cast<uint16_t>(c);
    }
    return t;
}();
static_assert(CRC_TABLE[1] == 0x1189 && CRC_TABLE[2] == 0x2312);

// Starts from 0, so an empty range gives 0 and a single byte gives its table entry: {0x02} yields
// 0x2312. Frames and replies both run it from byte 3, leaving out the length and the two bytes
// after it.
uint16_t crc(const uint8_t *data, unsigned n) {
    uint16_t c = 0;
    for (unsigned i = 0; i < n; i++)
        c = static_cast<uint16_t>((c << 8) ^ CRC_TABLE[((c >> 8) ^ data[i]) & 0xFF]);
    return c;
}

// Besides choosing the callback phase, it counts the bind frames, and build_bind_frame derives its
// part of the hop table from it.
uint32_t state;
uint16_t fixed_id;
// Shared by sending and receiving: a reply overwrites the frame sent before it, so both frame
// builders clear the whole buffer first.
uint8_t packet[PACKET_LEN];
uint8_t packet_size;
uint8_t calData[NUM_HOPS + 1][CAL_BYTES];
uint8_t channr, chanskip, ctr, counter_rst;
uint8_t fine;
// seq_rx_expected is the number of the next stream chunk wanted, possibly with SEQ_MISSED or
// SEQ_UNSYNCED set; seq_tx_send is this side's own counter. Both travel in byte 21 of each data
// frame.
uint8_t seq_rx_expected, seq_tx_send;
uint16_t failsafe_count;
uint8_t chan_offset;
uint8_t FS_flag, failsafe_chan;
int8_t telem_save_seq;
uint8_t telem_save_data[1 + STREAM_MAX]; // count, then the bytes
uint8_t telem_idx;

// ---- S.Port values ----

// Hub values, cells, altitude, current and the GPS time go through the FrSky hub decoder's
// functions, which hold the state they share with the two-way module.
void set_value(unsigned id, int32_t v) {
    Telemetry.value[id] = v;
    TELEMETRY_SetUpdated(id);
}

constexpr uint8_t SPORT_DATA_FRAME = 0x10;
// The date arrives in a frame of its own and waits here until a time frame completes it.
struct SportDate {
    uint8_t year, month, day;
} sport_date;

// Ten-thousandths of a minute, bit 30 the sign, in thousandths of an arc-second.
int32_t sport_position(uint32_t v) {
    const uint32_t c = v & 0x3FFFFFFF;
    // A degree is 600000 units and a minute 10000, so this is the whole minutes, degrees included;
    // the remaining units are worth 6 thousandths of an arc-second each. 30123456 gives 3012
    // minutes and 3456 units: 180720000 + 20736 = 180740736. The mask above also drops bit 31,
    // which the caller uses to tell longitude from latitude.
    const uint32_t minutes = (c / 600000) * 60 + (c / 10000) % 60;
    const auto r = static_cast<int32_t>(minutes * 60000 + (c % 10000) * 6);
    return v & (1u << 30) ? -r : r;
}

// Takes the eight unescaped bytes that sport_byte collected; byte 0, the physical id, is not
// looked at. The data id and the value are both little-endian.
void process_sport(const uint8_t *frame) {
    if (frame[1] != SPORT_DATA_FRAME) return;
    const uint16_t id = static_cast<uint16_t>(frame[2] | frame[3] << 8);
    const uint32_t v =
        uint32_t{frame[4]} | uint32_t{frame[5]} << 8 | uint32_t{frame[6]} << 16 | uint32_t{frame[7]} << 24;
    const auto sv = static_cast<int32_t>(v);
    // Ids below 0x0100 are hub values wrapped in an S.Port frame, and only the low 16 bits of the
    // value count for them.
    if (id < 0x0100) {
        FRSKY_ProcessHubPacket(static_cast<uint8_t>(id), static_cast<uint16_t>(v));
        return;
    }
    // These ids must be matched exactly before the switch below, whose mask would fold all three
    // into 0xF100.
    switch (id) {
    case 0xF102:
        set_value(TELEM_FRSKY_VOLT3, static_cast<int32_t>((v & 0xFF) * 132 / 100));
        return;
    case 0xF103:
        // The gain option is a percentage: at 100 a raw 211 gives 278, the same as the scaling
        // used for 0xF102.
        set_value(TELEM_FRSKY_VOLT2,
                  static_cast<int32_t>((v & 0xFF) * 132 * Model.proto_opts[OPT_AD2GAIN] / 10000));
        return;
    case 0xF104:
        set_value(TELEM_FRSKY_VOLTA, static_cast<int32_t>((v & 0xFF) * 132 / 100));
        return;
    default:
        break;
    }
    // Dropping the low four bits gives each kind of sensor a block of sixteen ids, so 0x0105 is
    // handled like 0x0100. Sensors of one block write to the same place, and the latest value
    // stands.
    switch (id & 0xFFF0) {
    case 0x0100:
        FRSKY_SetAltitude(sv);
        break;
    case 0x0110:
        set_value(TELEM_FRSKY_VARIO, sv);
        break;
    case 0x0200:
        FRSKY_SetCurrent(sv);
        break;
    case 0x0210:
        set_value(TELEM_FRSKY_VOLTA, sv);
        break;
    case 0x0300: {
        // One frame carries two neighbouring cells: bits 0-3 the index of the first, bits 4-7 the
        // number of cells, then two 12-bit voltages. With 0x83483430 the first is 0 of 3 and both
        // raw voltages are 2100, stored as 420.
        const unsigned first = v & 0x0F, cells = (v >> 4) & 0x0F;
        // Dividing by 1280 is a shift by 8 and a division by 5 in one step; the index and count
        // bits below the voltage are lost in the rounding.
        FRSKY_SetCell(first, static_cast<int32_t>((v & 0xFFFFF) / 1280));
        // With an odd number of cells the last frame has only one real voltage, so the second is
        // taken only if its index is below the count.
        if (first + 1 < cells) FRSKY_SetCell(first + 1, static_cast<int32_t>((v >> 20) / 5));
        FRSKY_SetMinCell(cells);
        break;
    }
    case 0x0400:
        set_value(TELEM_FRSKY_TEMP1, sv);
        break;
    case 0x0410:
        set_value(TELEM_FRSKY_TEMP2, sv);
        break;
    case 0x0500:
        set_value(TELEM_FRSKY_RPM, sv);
        break;
    case 0x0600:
        set_value(TELEM_FRSKY_FUEL, sv);
        break;
    case 0x0800:
        if (v & (1u << 31)) {
            Telemetry.gps.longitude = sport_position(v);
            TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        } else {
            Telemetry.gps.latitude = sport_position(v);
            TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        }
        break;
    case 0x0820:
        // Multiplied in 64 bits because a large signed value times 10 would overflow 32 bits,
        // which is undefined for signed numbers.
        Telemetry.gps.altitude = static_cast<int32_t>(int64_t{sv} * 10);
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        break;
    case 0x0830:
        // 5556 / 10800 equals 1852 / 3600, knots to metres per second, and leaves the decimal
        // scale of the value alone: 10000 becomes 5144. The product needs 64 bits once the value
        // passes about 773000.
        Telemetry.gps.velocity = static_cast<uint32_t>(uint64_t{v} * 5556 / 10800);
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        break;
    case 0x0850:
        // Date and time share an id; a non-zero low byte marks a date, with year, month and day
        // above it. Otherwise the same three bytes are hour, minute and second, and the stored
        // date is joined to them.
        if (v & 0xFF) {
            sport_date = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 8)};
            break;
        }
        FRSKY_SetGpsTime(sport_date.year, sport_date.month, sport_date.day, v >> 24, (v >> 16) & 0xFF,
                         (v >> 8) & 0xFF);
        break;
    default:
        break;
    }
}

// S.Port stream: 0x7E, then eight bytes (physical id, frame type, data id, value); 0x7D escapes
// the next byte (XOR 0x20). The frame's own check byte is not read.
enum class Sport : uint8_t { IDLE, START, IN_FRAME, ESCAPED };
constexpr uint8_t SPORT_START = 0x7E, SPORT_ESCAPE = 0x7D, SPORT_XOR = 0x20;
constexpr unsigned SPORT_FRAME_LEN = 8;
Sport dataState;
uint8_t sportRxBufferCount;
uint8_t sportRxBuffer[SPORT_FRAME_LEN];

// Collects one frame across any number of calls, since a reply brings at most six bytes of the
// stream. Recorded replies 1 and 2 (counted from 0) show it: 7E 1A 10 10 01 2D, then FF FF FF,
// make id 0x0110 with value 0xFFFFFF2D, a vario of -211.
void sport_byte(uint8_t b) {
    switch (dataState) {
    case Sport::IDLE:
        if (b == SPORT_START) {
            dataState = Sport::START;
            sportRxBufferCount = 0;
        }
        return;
    case Sport::START:
        // Repeated start bytes just keep the parser waiting for the first byte of a frame.
        if (b == SPORT_START) {
            sportRxBufferCount = 0;
            return;
        }
        dataState = Sport::IN_FRAME;
        break;
    case Sport::IN_FRAME:
        if (b == SPORT_ESCAPE) {
            dataState = Sport::ESCAPED;
            return;
        }
        // An unescaped start byte inside a frame means the rest was lost: the partial frame is
        // dropped and a new one begins at once.
        if (b == SPORT_START) {
            sportRxBufferCount = 0;
            dataState = Sport::START;
            return;
        }
        break;
    case Sport::ESCAPED:
        // The pair 0x7D 0x5E thus becomes a data byte 0x7E, which must not reach the start test
        // above.
        b ^= SPORT_XOR;
        dataState = Sport::IN_FRAME;
        break;
    }
    sportRxBuffer[sportRxBufferCount++] = b;
    // The count goes back to 0 as soon as it reaches eight, which keeps the write above inside the
    // buffer. In IDLE, whatever follows the eighth byte is skipped up to the next 0x7E.
    if (sportRxBufferCount >= SPORT_FRAME_LEN) {
        process_sport(sportRxBuffer);
        dataState = Sport::IDLE;
        sportRxBufferCount = 0;
    }
}

void sport_stream(const uint8_t *data, unsigned n) {
    for (unsigned i = 0; i < n; i++)
        sport_byte(data[i]);
}

void reset_telemetry_parsers() {
    dataState = Sport::IDLE;
    sportRxBufferCount = 0;
    memset(&sport_date, 0, sizeof sport_date);
    FRSKY_ResetHub();
}

// ---- the reply ----

void check_telemetry(const uint8_t *p, unsigned n) {
    // Rejects replies of another length, header or transmitter id before anything is stored; a
    // rejected reply leaves the sequence numbers as they were.
    if (n != REPLY_LEN || p[0] != REPLY_HEADER || p[1] != static_cast<uint8_t>(fixed_id) ||
        p[2] != static_cast<uint8_t>(fixed_id >> 8))
        return;
    // Covers bytes 3 to 12, from the link header byte to the end of the stream field; the two CRC
    // bytes come high byte first.
    if (crc(p + 3, R_CRC - 3) != (p[R_CRC] << 8 | p[R_CRC + 1])) return;

    if (p[R_LINK] & LINK_IS_RSSI)
        set_value(TELEM_FRSKY_RSSI, p[R_LINK] & 0x7F);
    else
        set_value(TELEM_FRSKY_VOLT1, p[R_LINK] * 10);
    // The last two bytes are the chip's appended status: RSSI, then LQI with a CRC flag in bit 7,
    // which the mask removes.
    set_value(TELEM_FRSKY_LQI, p[R_LQI] & 0x7F);
    // The chip gives RSSI as a signed number of half dB with an offset of 70: 0xC4 is -60, so -30
    // - 70 = -100 dBm.
    set_value(TELEM_FRSKY_LRSSI, static_cast<int8_t>(p[R_RSSI]) / 2 - 70);

    const uint8_t seq = p[R_SEQ];
    if ((seq & 0x0F) == SEQ_UNSYNCED || (seq >> 4) == SEQ_UNSYNCED) { // the receiver restarts its stream
        seq_rx_expected = SEQ_UNSYNCED;
        seq_tx_send = 0;
        dataState = Sport::IDLE;
        telem_save_seq = NO_SAVED_CHUNK; // a chunk held back belongs to the old stream
        return;
    }
    const uint8_t count = p[R_COUNT];
    // Only the low two bits are compared, so an expected value of 8 after a restart accepts chunk
    // 0, and a pending SEQ_MISSED bit does not hinder the match. Accepting the chunk also clears
    // that bit.
    if (((seq ^ seq_rx_expected) & SEQ_MASK) == 0) {
        seq_rx_expected = (seq_rx_expected + 1) & SEQ_MASK;
        if (count <= STREAM_MAX) sport_stream(p + R_STREAM, count);
        // The chunk just played may have filled a gap. If the one held back is next in line it is
        // played now and the expected number moves on a second time, so the parser sees the bytes
        // in order.
        if (telem_save_seq == seq_rx_expected) {
            seq_rx_expected = (seq_rx_expected + 1) & SEQ_MASK;
            sport_stream(telem_save_data + 1, telem_save_data[0]);
            telem_save_seq = NO_SAVED_CHUNK;
        }
    } else {
        // The next data frame reports the wanted chunk with the missed bit set. Example: 1 is
        // expected but 2 arrives, so the expected value becomes 5 and chunk 2 is held; when 1
        // comes, 1 and 2 are played and 3 is expected.
        seq_rx_expected = (seq_rx_expected & SEQ_MASK) | SEQ_MISSED;
        // Only the chunk directly after the missing one is worth holding, as there is room for
        // one. The count check keeps the copy within telem_save_data.
        if ((seq & SEQ_MASK) == ((seq_rx_expected + 1) & SEQ_MASK) && count <= STREAM_MAX) {
            telem_save_seq = static_cast<int8_t>(seq & SEQ_MASK);
            memcpy(telem_save_data, p + R_COUNT, 1u + count);
        }
    }
}

// The desktop's reply: the next recorded one, carrying this transmitter's id.
void take_reply() {
    uint8_t received;
    CC2500_ReadRegisterMulti(RXBYTES, &received, 1);
    (void)received; // the recorded replies stand in for the receive buffer
    memcpy(packet, RECORDED[telem_idx], REPLY_LEN);
    telem_idx = static_cast<uint8_t>((telem_idx + 1) % NUM_RECORDED);
    // The id can be swapped without touching the recorded CRC, which starts at byte 3.
    packet[1] = static_cast<uint8_t>(fixed_id);
    packet[2] = static_cast<uint8_t>(fixed_id >> 8);
    check_telemetry(packet, REPLY_LEN);
}

// ---- frames ----

unsigned channel_count() { return Model.num_channels > MAX_CHANNELS ? MAX_CHANNELS : Model.num_channels; }

// Gives the 12-bit value for one channel, bank mark included. Full deflection is 1024 + 751 = 1775
// one way and 273 the other.
uint16_t scale_for_pxx(unsigned ch, bool failsafe) {
    const unsigned n = channel_count();
    if (ch >= n) {
        // Channels the model lacks in the upper bank repeat the lower one, without the upper mark.
        // A model with eight channels or fewer so sends its channels in every frame instead of
        // every second one.
        if (ch >= BANK && !failsafe) return scale_for_pxx(ch - BANK, false);
        return ch < BANK ? PXX_CENTRE : PXX_CENTRE + UPPER_MARK;
    }
    const uint16_t mark = ch >= BANK ? UPPER_MARK : 0;
    int64_t f;
    if (failsafe) {
        const Limit &limit = Model.limits[ch];
        if (!(limit.flags & LIMIT_FAILSAFE_EN))
            return static_cast<uint16_t>(
                (Model.proto_opts[OPT_FAILSAFE] == FAILSAFE_HOLD ? HOLD_VALUE : NOPULSE_VALUE) + mark);
        // The failsafe limit is in percent, and times 100 it has the scale of Channels: 50 gives
        // 375 + 1024 = 1399.
        f = int64_t{limit.failsafe} * 100 * PXX_PER_FULL / 10000 + PXX_CENTRE;
    } else if (Model.proto_opts[OPT_RSSICHAN] == RSSICHAN_LAST && ch == n - 1) {
        // Replaces the last channel's own value with the received RSSI: 39 goes out as 819, and
        // from 98 up the clamp holds it at 2046.
        f = int64_t{Telemetry.value[TELEM_FRSKY_RSSI]} * RSSI_SCALE;
    } else {
        f = int64_t{Channels[ch]} * PXX_PER_FULL / 10000 + PXX_CENTRE;
    }
    // Clamped before the mark is added, so the sum is at most 4094 and fits in 12 bits.
    f = f > PXX_MAX ? PXX_MAX : f < PXX_MIN ? PXX_MIN : f;
    return static_cast<uint16_t>(f + mark);
}

// Runs once per data frame and moves a failsafe round through its steps: start, one channel per
// frame up to the model's last, then end. The low four bits of FS_flag hold twice the channel
// number, modulo 16: channel 5 gives 0x1A, channel 8 is back at 0x10.
void schedule_failsafe() {
    // Signed, so that a model with no channels gives -1 and the round ends after its first frame.
    const int last = static_cast<int>(channel_count()) - 1;
    // Starting only on a lower-bank frame ties the round to the bank rhythm: even channels go out
    // in lower-bank frames, odd ones in upper-bank frames.
    if (FS_flag == 0 && failsafe_count > FS_INTERVAL && chan_offset == 0 &&
        Model.proto_opts[OPT_FAILSAFE] != FAILSAFE_RX) {
        FS_flag = FS_ACTIVE;
        failsafe_chan = 0;
    } else if ((FS_flag & FS_ACTIVE) && failsafe_chan < last) {
        FS_flag = static_cast<uint8_t>(((FS_flag + 2) & 0x0F) | FS_ACTIVE);
        failsafe_chan++;
    } else if (FS_flag & FS_ACTIVE) {
        FS_flag = 0;
        failsafe_count = 0;
    }
    failsafe_count++;
}

void put_crc() {
    // Covers byte 3 up to the two CRC bytes at the end: 25 bytes in a 30-byte frame, 28 in a
    // 33-byte one. Everything else in the frame has to be filled in before this.
    const uint16_t c = crc(packet + 3, packet_size - 5u);
    packet[packet_size - 2] = static_cast<uint8_t>(c >> 8);
    packet[packet_size - 1] = static_cast<uint8_t>(c);
}

void build_data_frame() {
    // Has to come first, as FS_flag and failsafe_chan decide which slot below carries a failsafe
    // value.
    schedule_failsafe();
    memset(packet, 0, sizeof packet);
    packet[0] = static_cast<uint8_t>(packet_size - 1);
    packet[1] = static_cast<uint8_t>(fixed_id);
    packet[2] = static_cast<uint8_t>(fixed_id >> 8);
    packet[3] = FRAME_TYPE_DATA;
    // The hop index is below 47 and fits in the low six bits, leaving the top two for ctr. With
    // counter_rst in the next byte the frame gives the hop step as 4 x counter_rst + ctr.
    packet[4] = static_cast<uint8_t>((ctr << 6) + channr);
    packet[5] = counter_rst;
    packet[6] = FRAME_MARK;
    uint16_t v[BANK];
    for (unsigned k = 0; k < BANK; k++) {
        const unsigned ch = chan_offset + k;
        // The slot is the channel's place within its bank, whichever bank this frame carries,
        // while the mark in the value follows failsafe_chan. Channel 3 takes the fourth slot of an
        // upper-bank frame with an unmarked value.
        if ((FS_flag & FS_ACTIVE) && ch == ((failsafe_chan & 7u) | chan_offset)) {
            v[k] = scale_for_pxx(failsafe_chan, true);
            packet[7] = FS_flag;
        } else {
            v[k] = scale_for_pxx(ch, false);
        }
    }
    // Packs each pair of 12-bit values into three bytes, low bits first: 0x6EF and 0x111 become EF
    // 16 11. The four pairs fill bytes 9 to 20.
    for (unsigned g = 0; g < BANK / 2; g++) {
        const uint16_t a = v[2 * g], b = v[2 * g + 1];
        packet[9 + 3 * g] = static_cast<uint8_t>(a);
        packet[10 + 3 * g] = static_cast<uint8_t>(((a >> 8) & 0x0F) | ((b & 0x0F) << 4));
        packet[11 + 3 * g] = static_cast<uint8_t>(b >> 4);
    }
    // The high half tells the receiver which chunk is wanted, the low half is this side's own
    // number. Before any reply the byte is 0x08.
    packet[21] = static_cast<uint8_t>((seq_rx_expected << 4) | seq_tx_send);
    put_crc();
    chan_offset ^= BANK;
}

// The bind frame names five hop channels from k = (state mod 10) x 5; places past the 47 hop
// channels carry 0.
void build_bind_frame() {
    memset(packet, 0, sizeof packet);
    packet[0] = static_cast<uint8_t>(packet_size - 1);
    packet[1] = BIND_TYPE[0];
    packet[2] = BIND_TYPE[1];
    packet[3] = static_cast<uint8_t>(fixed_id);
    packet[4] = static_cast<uint8_t>(fixed_id >> 8);
    // Ten successive frames cover the table from k = 0 to 45, the last one with just two channels,
    // so the 50 bind frames send it five times.
    const unsigned k = (state % 10) * 5;
    packet[5] = static_cast<uint8_t>(k);
    for (unsigned i = 0; i < 5; i++)
        packet[6 + i] = k + i < NUM_HOPS ? hop_data[k + i] : 0;
    packet[11] = FRAME_TYPE_DATA;
    packet[12] = FRAME_MARK;
    put_crc();
}

void send_frame() {
    CC2500_Strobe(SIDLE);
    CC2500_WriteData(packet, static_cast<uint8_t>(packet[0] + 1));
}

// ---- chip ----

void set_start(unsigned i) {
    CC2500_Strobe(SIDLE);
    // Restores the stored calibration for this channel, so a hop needs no new calibration run.
    CC2500_WriteRegisterMulti(FSCAL3, calData[i], CAL_BYTES);
    CC2500_WriteReg(CHANNR, i == BIND_CAL ? 0 : hop_data[i]);
}

void calibrate(unsigned slot, uint8_t channel) {
    // Calibration is started from idle with the channel already set, and the results may be read
    // only after the wait. The 48 runs in frskyx_init thus take over 43 ms.
    CC2500_Strobe(SIDLE);
    CC2500_WriteReg(CHANNR, channel);
    CC2500_Strobe(SCAL);
    _usleep(CAL_WAIT_US);
    CC2500_ReadRegisterMulti(FSCAL3, calData[slot], CAL_BYTES);
}

void frskyx_init() {
    CC2500_Reset();
    const bool eu = Model.proto_opts[OPT_FORMAT] == FORMAT_EU;
    for (const FormatReg &r : INIT_REGS)
        CC2500_WriteReg(r.reg, eu ? r.eu : r.fcc);
    // Follows the table, which has just written 0 to this register, so that the calibrations below
    // run with the fine tuning applied.
    CC2500_WriteReg(FSCTRL0, fine);
    CC2500_Strobe(SIDLE);
    for (unsigned i = 0; i < NUM_HOPS; i++)
        calibrate(i, hop_data[i]);
    calibrate(BIND_CAL, 0);
}

void initialize_data(bool bind) {
    CC2500_WriteReg(FSCTRL0, fine);
    // Turns off the automatic calibration that the set-up table had enabled, so the values
    // set_start writes are kept. This must come after the calibration runs and the table.
    CC2500_WriteReg(MCSM0, MCSM0_DATA);
    CC2500_WriteReg(ADDR, bind ? BIND_ADDR : static_cast<uint8_t>(fixed_id));
    // Switches on the address check, which compares the first byte after the length with ADDR, and
    // keeps the RSSI and LQI bytes appended to each reply.
    CC2500_WriteReg(PKTCTRL1, PKTCTRL1_DATA);
}

// Each call does one step and returns the delay until the next. The chip work is spread over four
// calls per data frame: send, switch to receive, start receiving, take the reply.
uint16_t frskyx_cb() {
    switch (state) {
    default: // binding
        set_start(BIND_CAL);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(SFRX);
        build_bind_frame();
        send_frame();
        // Raised only after the frame is built, since the frame depends on it; after frame 49 it
        // reaches STATE_BIND_END.
        state++;
        return BIND_PERIOD;
    case STATE_BIND_END:
        PROTOCOL_SetBindState(0);
        initialize_data(false);
        channr = 0;
        state = STATE_DATA;
        return 1;
    case STATE_DATA:
        // Fine tuning can be changed while the link runs, whereas the format is read only in
        // initialize.
        if (static_cast<uint8_t>(Model.proto_opts[OPT_FREQ_FINE]) != fine) {
            fine = static_cast<uint8_t>(Model.proto_opts[OPT_FREQ_FINE]);
            CC2500_WriteReg(FSCTRL0, fine);
        }
        CC2500_SetTxRxMode(RADIO_MODE_TX);
        set_start(channr);
        CC2500_SetPower(Model.tx_power);
        CC2500_Strobe(SFRX);
        build_data_frame();
        send_frame();
        // 47 is prime, so any step from 1 to 46 visits every hop channel before one repeats. The
        // chip itself stays on the old channel until the next set_start, and the reply is awaited
        // there.
        channr = static_cast<uint8_t>((channr + chanskip) % NUM_HOPS);
        state = STATE_RX_MODE;
        return DATA_TO_RX_MODE;
    case STATE_RX_MODE:
        CC2500_SetTxRxMode(RADIO_MODE_RX);
        CC2500_Strobe(SIDLE);
        state = STATE_RX_START;
        return RX_MODE_TO_RX;
    case STATE_RX_START:
        CC2500_Strobe(SRX);
        state = STATE_REPLY;
        return RX_WINDOW;
    case STATE_REPLY:
        take_reply();
        // Stays at 8 until an unsynchronised reply sets it to 0; from then on it advances once per
        // cycle, even if the reply was rejected.
        if (seq_tx_send != SEQ_UNSYNCED) seq_tx_send = (seq_tx_send + 1) & SEQ_MASK;
        state = STATE_DATA;
        return REPLY_TO_DATA;
    }
}

void initialize(bool bind) {
    // The callback shares all of the state set below, so it must not run until the timer is
    // started again at the end.
    CLOCK_StopTimer();
    fine = static_cast<uint8_t>(Model.proto_opts[OPT_FREQ_FINE]);
    packet_size = Model.proto_opts[OPT_FORMAT] == FORMAT_EU ? SIZE_EU : SIZE_FCC;
    uint32_t s = protocol_modules::serial_generator_id(); // its state goes on to the hop step
    fixed_id = static_cast<uint16_t>(s);
    failsafe_count = 0;
    chan_offset = 0;
    FS_flag = 0;
    failsafe_chan = 0;
    channr = 0;
    seq_rx_expected = 0;
    seq_tx_send = SEQ_UNSYNCED;
    telem_save_seq = NO_SAVED_CHUNK;
    telem_idx = 0;
    reset_telemetry_parsers();
    // A step of 0 would keep the link on a single channel, so the generator is asked again until
    // the step is 1 to 46.
    do {
        chanskip = static_cast<uint8_t>((rand32_r(&s, 0) & SKIP_MASK) % NUM_HOPS);
    } while (chanskip == 0);
    // Example: step 45 is split into ctr 1 and counter_rst 11.
    ctr = chanskip % 4;
    counter_rst = chanskip / 4;
    frskyx_init();
    CC2500_SetTxRxMode(RADIO_MODE_TX);
    if (bind) {
        PROTOCOL_SetBindState(protocol_modules::BIND_UNTIL_DONE);
        state = 0;
        // Comes after frskyx_init, whose table would otherwise put back the address, MCSM0 and
        // PKTCTRL1 values.
        initialize_data(true);
    } else {
        state = STATE_DATA;
        initialize_data(false);
    }
    CLOCK_StartTimer(FIRST_DELAY, frskyx_cb);
}

} // namespace

// Uses the id and sequence state left by initialize, so a reply must carry that id in bytes 1 and
// 2, and the order of replies matters.
void FRSKYX_CheckTelemetry(const uint8_t *reply, unsigned length) { check_telemetry(reply, length); }

// Only the telemetry reset is handled here; other commands go to the shared handler, which is
// given initialize for starting the module.
intptr_t FRSKYX_Cmds(ProtoCmds cmd) {
    if (cmd != PCMD_TELEMETRY_RESET) return protocol_modules::command(ROW, cmd, initialize);
    FRSKY_ResetTelemetry();
    return 0;
}
