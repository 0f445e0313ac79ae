// DSM2 and DSMX on the CYRF6936: one module for both. Every 22000-unit frame sends each data packet
// twice, on two hop channels with opposite CRC seeds; models above seven channels alternate two
// packets per frame. DSM2 hops over two noise-scanned channels, DSMX over 23 generated from the
// transmitter id. With telemetry on, the receiver may answer in a window after the second copy.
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

// The transmitter id this module sends: a constant, not the chip's own id.
constexpr uint8_t cyrfmfg_id[MFG_ID_LEN] = {0xD4, 0x62, 0xD6, 0xAD, 0xD3, 0xFF};

constexpr unsigned NUM_HOPS_DSMX = 23;
constexpr unsigned DSM2_CANDIDATES = 10;
constexpr uint8_t DSM2_SPACING = 5, DSM2_MIN = 3, DSM2_MAX = 74;
constexpr uint8_t BIND_CHANNEL = 13;
constexpr unsigned MIN_CHANNELS = 6, MAX_CHANNELS = 12, ONE_PACKET_CHANNELS = 7;
constexpr unsigned HIGH_SPEED_MAX_CHANNELS = 10;
constexpr unsigned SLOTS = 7;
// Filler for a slot without a channel. No real slot can equal it, since the highest channel
// number, 11, leaves upper bits clear.
constexpr uint16_t EMPTY_SLOT = 0xFFFF;
// Marks the first slot of the second packet. The bit is free because channel 11 with an eleven-bit
// value reaches at most 0x5FFF.
constexpr uint16_t UPPER_HALF = 0x8000;
constexpr unsigned TX_DONE_POLLS = 20, TX_DONE_POLLS_LAST = 21, FRC_END_POLLS = 21;

// Options, by slot of the option list.
enum : uint8_t { OPT_TELEMETRY = 0, OPT_ORANGERX = 1, OPT_HIGHSPEED = 2, OPT_FLOG_FILTER = 3 };

// Delays between the callback's steps.
constexpr uint16_t FIRST_DELAY = 10000;
constexpr uint16_t BIND_SENT = 8500, BIND_DONE = 1500, DATA_SETUP_DELAY = 10000;
constexpr uint16_t COPY_GAP = 1550, CHECK_GAP = 2460;
// The rests complete the frame: 1550 + 2460 + 1550 + 16440 = 22000 with one packet, and 1550 +
// 2460 + 1550 + 5440 = 11000 for each half with two. Changing one delay means adjusting another.
constexpr uint16_t FRAME_REST_ONE = 16440, FRAME_REST_TWO = 5440;
// With telemetry these replace the rest. Two packets take 5560 + 4840 + 600 = 11000 per half; a
// single packet adds the long window, 5560 + 4840 + 11000 + 600 = 22000.
constexpr uint16_t TELEM_LISTEN = 4840, TELEM_WINDOW = 11000, TELEM_TURN = 600;

// Callback states: the bind packet, its end, the data set-up, then for the lower and the upper
// half of the channels: send, check and re-tune, send again, finish (or listen), read telemetry.
enum : uint16_t {
    // The order of the values matters: the callback steps through a half with state++, and treats
    // everything from HIGH_SEND up as the upper half.
    BIND_SEND = 0,
    BIND_END = 1,
    DATA_SETUP = 2,
    LOW_SEND = 3,
    LOW_CHECK = 4,
    LOW_RESEND = 5,
    LOW_DONE = 6,
    LOW_TELEM = 7,
    HIGH_SEND = 8,
    HIGH_CHECK = 9,
    HIGH_RESEND = 10,
    HIGH_DONE = 11,
    HIGH_TELEM = 12,
};

// Spreading codes, 5 rows of 9 columns of 8 bytes stored row after row: a data code reads the 16
// bytes from a column's start, running into the next column.
constexpr unsigned PN_ROWS = 5, PN_COLS = 9;
constexpr uint8_t pncodes[PN_ROWS][PN_COLS][SOP_CODE_LEN] = {
    {{0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8},
     {0x88, 0x17, 0x13, 0x3B, 0x2D, 0xBF, 0x06, 0xD6},
     {0xF1, 0x94, 0x30, 0x21, 0xA1, 0x1C, 0x88, 0xA9},
     {0xD0, 0xD2, 0x8E, 0xBC, 0x82, 0x2F, 0xE3, 0xB4},
     {0x8C, 0xFA, 0x47, 0x9B, 0x83, 0xA5, 0x66, 0xD0},
     {0x07, 0xBD, 0x9F, 0x26, 0xC8, 0x31, 0x0F, 0xB8},
     {0xEF, 0x03, 0x95, 0x89, 0xB4, 0x71, 0x61, 0x9D},
     {0x40, 0xBA, 0x97, 0xD5, 0x86, 0x4F, 0xCC, 0xD1},
     {0xD7, 0xA1, 0x54, 0xB1, 0x5E, 0x89, 0xAE, 0x86}},
    {{0x83, 0xF7, 0xA8, 0x2D, 0x7A, 0x44, 0x64, 0xD3},
     {0x3F, 0x2C, 0x4E, 0xAA, 0x71, 0x48, 0x7A, 0xC9},
     {0x17, 0xFF, 0x9E, 0x21, 0x36, 0x90, 0xC7, 0x82},
     {0xBC, 0x5D, 0x9A, 0x5B, 0xEE, 0x7F, 0x42, 0xEB},
     {0x24, 0xF5, 0xDD, 0xF8, 0x7A, 0x77, 0x74, 0xE7},
     {0x3D, 0x70, 0x7C, 0x94, 0xDC, 0x84, 0xAD, 0x95},
     {0x1E, 0x6A, 0xF0, 0x37, 0x52, 0x7B, 0x11, 0xD4},
     {0x62, 0xF5, 0x2B, 0xAA, 0xFC, 0x33, 0xBF, 0xAF},
     {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97}},
    {{0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97},
     {0x8E, 0x4A, 0xD0, 0xA9, 0xA7, 0xFF, 0x20, 0xCA},
     {0x4C, 0x97, 0x9D, 0xBF, 0xB8, 0x3D, 0xB5, 0xBE},
     {0x0C, 0x5D, 0x24, 0x30, 0x9F, 0xCA, 0x6D, 0xBD},
     {0x50, 0x14, 0x33, 0xDE, 0xF1, 0x78, 0x95, 0xAD},
     {0x0C, 0x3C, 0xFA, 0xF9, 0xF0, 0xF2, 0x10, 0xC9},
     {0xF4, 0xDA, 0x06, 0xDB, 0xBF, 0x4E, 0x6F, 0xB3},
     {0x9E, 0x08, 0xD1, 0xAE, 0x59, 0x5E, 0xE8, 0xF0},
     {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E}},
    {{0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E},
     {0x80, 0x69, 0x26, 0x80, 0x08, 0xF8, 0x49, 0xE7},
     {0x7D, 0x2D, 0x49, 0x54, 0xD0, 0x80, 0x40, 0xC1},
     {0xB6, 0xF2, 0xE6, 0x1B, 0x80, 0x5A, 0x36, 0xB4},
     {0x42, 0xAE, 0x9C, 0x1C, 0xDA, 0x67, 0x05, 0xF6},
     {0x9B, 0x75, 0xF7, 0xE0, 0x14, 0x8D, 0xB5, 0x80},
     {0xBF, 0x54, 0x98, 0xB9, 0xB7, 0x30, 0x5A, 0x88},
     {0x35, 0xD1, 0xFC, 0x97, 0x23, 0xD4, 0xC9, 0x88},
     {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93}},
    {{0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93},
     {0xDC, 0x68, 0x08, 0x99, 0x97, 0xAE, 0xAF, 0x8C},
     {0xC3, 0x0E, 0x01, 0x16, 0x0E, 0x32, 0x06, 0xBA},
     {0xE0, 0x83, 0x01, 0xFA, 0xAB, 0x3E, 0x8F, 0xAC},
     {0x5C, 0xD5, 0x9C, 0xB8, 0x46, 0x9C, 0x7D, 0x84},
     {0xF1, 0xC6, 0xFE, 0x5C, 0x9D, 0xA5, 0x4F, 0xB7},
     {0x58, 0xB5, 0xB3, 0xDD, 0x0E, 0x28, 0xF1, 0xB0},
     {0x5F, 0x30, 0x3B, 0x56, 0x96, 0x45, 0xF4, 0xA1},
     {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8}},
};
// The receivers of the OrangeRx kind expect this second half after row 3, column 7.
constexpr uint8_t ORANGERX_TAIL[SOP_CODE_LEN] = {0x88, 0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40};
constexpr unsigned ORANGERX_ROW = 3, ORANGERX_COL = 7;
constexpr unsigned BIND_PN_ROW = 0, BIND_PN_COL = 8;

struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue INIT_REGS[] = {
    {TX_CFG_ADR, DATA_CODE_LENGTH_64 | DATA_MODE_SDR | PA_SETTING_MAX},
    {RX_CFG_ADR, LNA | FAST_TURN_EN | RXOW_EN},
    {DATA64_THOLD_ADR, th64(10)},
    {TX_OFFSET_LSB_ADR, TX_OFFSET_1MHZ & 0xFF},
    {TX_OFFSET_MSB_ADR, TX_OFFSET_1MHZ >> 8},
    {AUTO_CAL_TIME_ADR, AUTO_CAL_TIME_MAX},
    {AUTO_CAL_OFFSET_ADR, AUTO_CAL_OFFSET_MINUS_4},
    {TX_LENGTH_ADR, PACKET_LEN},
    {CLK_EN_ADR, RXF},
};
constexpr uint32_t PREAMBLE = 0x333304;
// Binding runs at the slower SDR rate with the chip's CRC switched off in both directions, so the
// bind packet carries two sums of its own.
constexpr RegValue BIND_REGS[] = {
    {TX_CFG_ADR, DATA_CODE_LENGTH_64 | DATA_MODE_SDR | PA_SETTING_MAX},
    {FRAMING_CFG_ADR, SOP_LEN | sop_th(10)},
    {RX_OVERRIDE_ADR, FRC_RXDR | DIS_RXCRC},
    {TX_OVERRIDE_ADR, DIS_TXCRC},
    {EOP_CTRL_ADR, eop(2)},
};
// Undoes the bind settings: start-of-packet code, length field and CRC are on again and the data
// mode is 8DR. It is also written after a start without binding and after a chip reset.
constexpr RegValue TRANSFER_REGS[] = {
    {TX_CFG_ADR, DATA_CODE_LENGTH_64 | DATA_MODE_8DR | PA_SETTING_MAX},
    {FRAMING_CFG_ADR, SOP_EN | SOP_LEN | LEN_EN | sop_th(10)},
    {RX_OVERRIDE_ADR, 0x00},
    {TX_OVERRIDE_ADR, 0x00},
};

// Output channels (from 0) in the seven slots of each packet; the second row is the upper half.
constexpr uint8_t NO_CHANNEL = 255;
constexpr uint8_t ch_map7[SLOTS] = {1, 5, 2, 3, 0, 4, 6};
constexpr uint8_t ch_map12[2][SLOTS] = {{1, 5, 2, 4, 6, 10, NO_CHANNEL}, {0, 7, 3, 8, 9, 11, NO_CHANNEL}};
// The high-speed layout repeats channels 1, 5, 2 and 3 in both halves, so they are refreshed every
// 11000 units instead of every 22000. The other six appear once per frame, ten channels in total.
constexpr uint8_t ch_map14[2][SLOTS] = {{1, 5, 2, 3, 4, 6, 8}, {1, 5, 2, 3, 0, 7, 9}};

// TX_IRQ_STATUS: still transmitting (buffer drained below 16, not completed).
constexpr uint8_t TX_PENDING_MASK = TXB15_IRQ | TXC_IRQ;
// RX_IRQ_STATUS: a packet arrived without a buffer or reception error.
constexpr uint8_t RX_END_MASK = RXBERR_IRQ | RXC_IRQ | RXE_IRQ;

// DSMX fills all 23 entries, DSM2 uses the first two.
uint8_t channels[NUM_HOPS_DSMX];
// Index of the hop to tune next, not of the one in use: set_sop_data_crc advances it after tuning.
uint8_t chidx;
uint16_t crc;
bool crcidx;
uint8_t sop_col, data_col;
uint8_t model;
uint8_t num_channels;
bool binding;
uint16_t state;
uint8_t packet[PACKET_LEN];
// Words 1 to 7 of the packet being parsed; entry 0 stays unused, as the first two bytes of a frame
// are not a data word.
uint16_t pktTelem[8];
// The two highest altitude digits arrive in the speed and time packet but are needed by the
// position packet, so they are kept here between the two.
uint8_t altitude;

bool dsmx() { return Model.protocol == PROTOCOL_DSMX; }
bool option(uint8_t slot) { return Model.proto_opts[slot] == 1; }
bool telemetry_on() { return option(OPT_TELEMETRY); }

// A model set to neither protocol still gets a valid row, the first one registered for this
// module's command function.
const protocol_modules::Row &row() {
    if (Model.protocol == PROTOCOL_DSM2 || dsmx()) return protocol_modules::TABLE[Model.protocol];
    return protocol_modules::first_row_of(DSM2_Cmds);
}

void write_regs(const RegValue *regs, size_t count) {
    for (size_t i = 0; i < count; i++)
        CYRF_WriteRegister(regs[i].reg, regs[i].value);
}
template <size_t N> void write_regs(const RegValue (&regs)[N]) { write_regs(regs, N); }

void cyrf_init() {
    write_regs(INIT_REGS);
    CYRF_WritePreamble(PREAMBLE);
}

// 23 distinct channels from a linear congruential generator seeded with the inverted id: only
// those of the other parity than the id (id ^ c odd), 8 in 3-27, 7 in 28-51 and 8 from 52 up.
void calc_dsmx_channel() {
    const uint32_t id = ~(uint32_t{cyrfmfg_id[0]} << 24 | uint32_t{cyrfmfg_id[1]} << 16 |
                          uint32_t{cyrfmfg_id[2]} << 8 | uint32_t{cyrfmfg_id[3]});
    uint32_t x = id;
    unsigned count = 0, low = 0, mid = 0, high = 0;
    while (count < NUM_HOPS_DSMX) {
        // The arithmetic wraps at 32 bits on purpose; the sequence depends on it. Multiplier,
        // increment and the reduction below determine where the transmitter hops, so none of them
        // can change alone.
        x = x * 0x0019660D + 0x3C6EF35F;
        // Yields 3 to 75. Bits 8 and up are used because the lowest bits of such a generator
        // repeat quickly.
        const uint8_t c = static_cast<uint8_t>(((x >> 8) % 0x49) + 3);
        if (((id ^ c) & 1) == 0) continue;
        // Searches only the entries found so far, so channels left from an earlier start do not
        // count as duplicates.
        if (memchr(channels, c, count)) continue;
        if (c <= 27 && low < 8)
            low++;
        else if (c >= 28 && c <= 51 && mid < 7)
            mid++;
        else if (c > 51 && high < 8)
            high++;
        else
            continue;
        channels[count++] = c;
    }
}

// Picks two different entries at random from the list of candidates, so successive starts can use
// different channels.
void calc_dsm2_channels() {
    uint8_t best[DSM2_CANDIDATES];
    CYRF_FindBestChannels(best, DSM2_CANDIDATES, DSM2_SPACING, DSM2_MIN, DSM2_MAX);
    channels[0] = best[rand32() % DSM2_CANDIDATES];
    // The scan always yields more than one distinct channel over this range.
    do {
        channels[1] = best[rand32() % DSM2_CANDIDATES];
    } while (channels[1] == channels[0]);
}

// Uses crc, model and num_channels, which initialize must have set before. The first four bytes
// are the inverted id, here 0x2B 0x9D 0x29 0x52, and are sent twice.
void build_bind_packet() {
    const uint8_t *m = cyrfmfg_id;
    packet[0] = static_cast<uint8_t>(crc >> 8);
    packet[1] = static_cast<uint8_t>(crc);
    packet[2] = static_cast<uint8_t>(~m[2]);
    packet[3] = static_cast<uint8_t>(~m[3] + model);
    memcpy(packet + 4, packet, 4);
    // The sum starts from a fixed offset and covers the eight id bytes: 0x170 plus twice 323 is
    // 1014, sent as 0x03 0xF6.
    unsigned sum = 0x170;
    for (unsigned i = 0; i < 8; i++)
        sum += packet[i];
    packet[8] = static_cast<uint8_t>(sum >> 8);
    packet[9] = static_cast<uint8_t>(sum);
    packet[10] = 0x01;
    packet[11] = num_channels;
    // DSMX announces the two-packet value as soon as telemetry is on, even for seven channels or
    // fewer; DSM2 goes by the channel count alone.
    if (dsmx())
        packet[12] = num_channels <= ONE_PACKET_CHANNELS && !telemetry_on() ? 0xA2 : 0xB2;
    else
        packet[12] = num_channels <= ONE_PACKET_CHANNELS ? 0x01 : 0x02;
    packet[13] = 0x00;
    // Continues the first sum rather than starting over, so the second one also covers the first
    // sum's own two bytes.
    for (unsigned i = 8; i < 14; i++)
        sum += packet[i];
    packet[14] = static_cast<uint8_t>(sum >> 8);
    packet[15] = static_cast<uint8_t>(sum);
}

void bind_setup() {
    write_regs(BIND_REGS);
    CYRF_ConfigRFChannel(BIND_CHANNEL);
    uint8_t code[DATA_CODE_LEN];
    // Column 8 is the last of its row, so there is no next column to run into; the bind code
    // repeats the same eight bytes instead.
    memcpy(code, pncodes[BIND_PN_ROW][BIND_PN_COL], SOP_CODE_LEN);
    memcpy(code + SOP_CODE_LEN, pncodes[BIND_PN_ROW][BIND_PN_COL], SOP_CODE_LEN);
    CYRF_ConfigDataCode(code, DATA_CODE_LEN);
    build_bind_packet();
}

// Up to seven channels fit one packet and the half is ignored. The high-speed layout applies only
// up to ten channels; above that the option has no effect.
const uint8_t (&channel_map(bool upper))[SLOTS] {
    if (num_channels <= ONE_PACKET_CHANNELS) return ch_map7;
    if (num_channels <= HIGH_SPEED_MAX_CHANNELS && option(OPT_HIGHSPEED)) return ch_map14[upper];
    return ch_map12[upper];
}

void build_data_packet(bool upper) {
    // After a bind, data packets carry failsafe positions for the channels that have one, until
    // the sticks move. The bind state ends at the same moment.
    if (binding && PROTOCOL_SticksMoved(false)) {
        PROTOCOL_SetBindState(0);
        binding = false;
    }
    const uint8_t *m = cyrfmfg_id;
    // DSMX sends these id bytes as they are, DSM2 inverts them.
    packet[0] = dsmx() ? m[2] : static_cast<uint8_t>(~m[2]);
    packet[1] = static_cast<uint8_t>((dsmx() ? m[3] : ~m[3]) + model);
    const unsigned bits = dsmx() ? 11 : 10;
    const int32_t max = 1 << bits;
    // A value of 100 % covers two thirds of the half range, so 150 % just fits. With 11 bits the
    // half span is 682: 10000 gives 1024 + 682 = 1706 and 15000 gives 2047. With 10 bits it is 341
    // around 512.
    const int32_t half_span = max * 100 / 150 / 2;
    const uint8_t(&map)[SLOTS] = channel_map(upper);
    for (unsigned i = 0; i < SLOTS; i++) {
        const uint8_t n = map[i];
        uint16_t slot = EMPTY_SLOT;
        // Slots beyond the model's channels are left empty only with two packets; the single
        // packet fills all seven slots even for a six-channel model.
        if (n != NO_CHANNEL && !(num_channels > ONE_PACKET_CHANNELS && n > num_channels - 1)) {
            const Limit &limit = Model.limits[n];
            int32_t v;
            if (binding && (limit.flags & LIMIT_FAILSAFE_EN))
                v = max / 2 + limit.failsafe * half_span / 100;
            else
                v = max / 2 + static_cast<int32_t>(int64_t{Channels[n]} * half_span / 10000);
            // The clamp also protects the channel number: a value outside its bits would spill
            // into the number stored above it.
            if (v < 0) v = 0;
            if (v > max - 1) v = max - 1;
            // The channel number sits directly above the value: channel 5 at centre in DSMX is 5
            // << 11 | 1024 = 0x2C00, sent high byte first.
            slot = static_cast<uint16_t>(v | n << bits);
            if (upper && i == 0) slot |= UPPER_HALF;
        }
        packet[2 + 2 * i] = static_cast<uint8_t>(slot >> 8);
        packet[3 + 2 * i] = static_cast<uint8_t>(slot);
    }
}

// Tunes the next hop: its channel, the codes of its row and the CRC seed of this copy.
void set_sop_data_crc() {
    // Must run once before every transmission. Two calls per packet keep the seeds in step: the
    // first copy goes out with crc, the second with its inverse.
    const uint8_t ch = channels[chidx];
    // The row of codes follows from the channel, with a different offset for DSMX: channel 3 uses
    // row 1 there and row 3 in DSM2. DSMX channels start at 3, so the subtraction stays positive.
    const unsigned pn_row = dsmx() ? (ch - 2) % PN_ROWS : ch % PN_ROWS;
    CYRF_ConfigRFChannel(ch);
    CYRF_ConfigCRCSeed(crcidx ? static_cast<uint16_t>(~crc) : crc);
    CYRF_ConfigSOPCode(pncodes[pn_row][sop_col]);
    uint8_t code[DATA_CODE_LEN];
    // data_col is at most 7, so the 16 bytes stay inside the row.
    memcpy(code, pncodes[pn_row][data_col], DATA_CODE_LEN);
    if (pn_row == ORANGERX_ROW && data_col == ORANGERX_COL && option(OPT_ORANGERX))
        memcpy(code + SOP_CODE_LEN, ORANGERX_TAIL, SOP_CODE_LEN);
    CYRF_ConfigDataCode(code, DATA_CODE_LEN);
    chidx = dsmx() ? static_cast<uint8_t>((chidx + 1) % NUM_HOPS_DSMX) : static_cast<uint8_t>(chidx ^ 1);
    crcidx = !crcidx;
}

// ---- telemetry ----

// Each 4-bit group one decimal digit, the lowest group the lowest digit.
uint32_t bcd(uint32_t v) {
    // 0x1234 becomes 1234. Groups above 9 are not rejected but counted at their value, so 0x1A
    // gives 20.
    uint32_t out = 0, scale = 1;
    for (; v; v >>= 4, scale *= 10)
        out += (v & 0xF) * scale;
    return out;
}

// Degrees in the top byte, minutes and ten-thousandths below: thousandths of an arc-second.
int32_t coordinate(const uint8_t *p) {
    const uint32_t minutes = bcd(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    // A ten-thousandth of a minute is six thousandths of an arc-second. For 47 degrees and 30.0000
    // minutes: 47 * 3600000 + 300000 * 6 = 171000000.
    return static_cast<int32_t>(bcd(p[3]) * 3600000 + minutes * 6);
}

void store(unsigned id, int32_t value, bool mark) {
    Telemetry.value[id] = value;
    if (mark) TELEMETRY_SetUpdated(id);
}
// A plain list of words into consecutive ids, each marked unless it holds no reading.
void store_words(unsigned first_id, unsigned count) {
    // Relies on the telemetry ids being numbered in the order of the words in the packet. A word
    // of 0xFFFF is still stored but not announced as new.
    for (unsigned i = 0; i < count; i++)
        store(first_id + i, pktTelem[1 + i], pktTelem[1 + i] != 0xFFFF);
}

constexpr int32_t FLOG_JUMP = 510;
constexpr uint16_t FLOG_MAX_HOLDS = 15;

// With the filter on, a flight-log packet is taken only when its holds are plausible and it
// either counts a new hold or none of its counters jumped.
bool flight_log_plausible() {
    const uint16_t holds = pktTelem[6];
    if (holds > FLOG_MAX_HOLDS) return false;
    // A new hold explains large changes in the other counters, so they are not checked then.
    if (holds > Telemetry.value[TELEM_DSM_HOLDS]) return true;
    for (unsigned i = 1; i <= 5; i++) {
        // The first four counters may be absent and are skipped; the fifth is compared in any
        // case.
        if (i <= 4 && pktTelem[i] == 0xFFFF) continue;
        // Only increases are limited: from 100, a counter may rise to 610, while 611 rejects the
        // whole packet. A fall passes, as after a receiver restart.
        if (pktTelem[i] - Telemetry.value[TELEM_DSM_FADESA + i - 1] > FLOG_JUMP) return false;
    }
    return true;
}

void parse_gps_position(const uint8_t *p) {
    TelemetryGps &gps = Telemetry.gps;
    // The stored byte supplies the top two digits and the shift appends two zeros: 0x01 and 0x2345
    // become 0x01234500, read as 1234500.
    const int32_t alt = static_cast<int32_t>(bcd(uint32_t{altitude} << 24 | uint32_t{pktTelem[1]} << 8));
    gps.altitude = p[15] & 0x80 ? -alt : alt;
    const int32_t lat = coordinate(p + 4);
    gps.latitude = p[15] & 0x01 ? lat : -lat;
    int32_t lon = coordinate(p + 8);
    // Two digits hold at most 99 degrees, so a flag bit adds the missing hundred. This has to
    // happen before the sign is applied.
    if (p[15] & 0x04) lon += 360000000;
    gps.longitude = p[15] & 0x02 ? lon : -lon;
    gps.heading = static_cast<uint16_t>(bcd(pktTelem[6]));
    for (unsigned id : {TELEM_GPS_ALT, TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_HEADING})
        TELEMETRY_SetUpdated(id);
}

void parse_gps_speed_time(const uint8_t *p) {
    TelemetryGps &gps = Telemetry.gps;
    // Multiplying before dividing keeps the precision: 100 gives 555600 / 4 / 27 = 5144. The
    // largest four-digit reading still fits in 32 bits.
    gps.velocity = bcd(pktTelem[1]) * 5556 / 4 / 27;
    // Hours, minutes and seconds are packed in six-bit steps: 12:34:56 becomes 12 << 12 | 34 << 6
    // | 56 = 51384.
    gps.time = bcd(p[7]) << 12 | bcd(p[6]) << 6 | bcd(p[5]);
    gps.satcount = static_cast<uint8_t>(bcd(p[8]));
    altitude = p[9];
    for (unsigned id : {TELEM_GPS_SPEED, TELEM_GPS_TIME, TELEM_GPS_SATCOUNT})
        TELEMETRY_SetUpdated(id);
}

void parse_telemetry_packet(const uint8_t *p) {
    const uint8_t type = p[0];
    // The packet type decides the byte order of the words: bytes 0x12 0x34 read as 0x3412 for
    // these types and as 0x1234 for the others.
    const bool low_first = (type >= 0x15 && type <= 0x18) || type == 0x34;
    for (unsigned i = 1; i < 8; i++) {
        const uint8_t a = p[2 * i], b = p[2 * i + 1];
        pktTelem[i] = static_cast<uint16_t>(low_first ? b << 8 | a : a << 8 | b);
    }
    switch (type) {
    case 0x7F:
    case 0xFF:
        // The filter must run before storing, because it compares the new counters with the stored
        // ones. A rejected packet leaves every reading as it was.
        if (option(OPT_FLOG_FILTER) && !flight_log_plausible()) return;
        store_words(TELEM_DSM_FADESA, 7);
        return;
    case 0x03:
        store_words(TELEM_DSM_AMPS, 1);
        return;
    case 0x11:
        store_words(TELEM_DSM_AIRSPEED, 1);
        return;
    case 0x12:
        store_words(TELEM_DSM_ALTITUDE, 2);
        return;
    case 0x14:
        store_words(TELEM_DSM_GFORCE_X, 7);
        return;
    case 0x18:
        store_words(TELEM_DSM_RXPCAP_AMPS, 3);
        return;
    case 0x34:
        store_words(TELEM_DSM_FPCAP_AMPS, 3);
        return;
    case 0x40:
        store_words(TELEM_DSM_VARIO_ALTITUDE, 7);
        return;
    case 0x0A:
        for (unsigned i = 0; i < 4; i++)
            store(TELEM_DSM_PBOX_VOLT1 + i, pktTelem[1 + i], true);
        // Each alarm is stored as its bit, 1, 2, 4 or 8, rather than as 0 or 1; nonzero means set.
        for (unsigned i = 0; i < 4; i++)
            store(TELEM_DSM_PBOX_ALARMV1 + i, p[15] & (1 << i), true);
        return;
    case 0x15:
        store(TELEM_DSM_JETCAT_STATUS, p[2], true);
        store(TELEM_DSM_JETCAT_THROTTLE, static_cast<int32_t>(bcd(p[3])), true);
        store(TELEM_DSM_JETCAT_PACKVOLT, static_cast<int32_t>(bcd(pktTelem[2])), true);
        store(TELEM_DSM_JETCAT_PUMPVOLT, static_cast<int32_t>(bcd(pktTelem[3])), true);
        store(TELEM_DSM_JETCAT_RPM, static_cast<int32_t>(bcd(pktTelem[4] & 0x0FFF)), true);
        store(TELEM_DSM_JETCAT_TEMPEGT, static_cast<int32_t>(bcd(pktTelem[6])), true);
        store(TELEM_DSM_JETCAT_OFFCOND, p[15], true);
        return;
    case 0x20:
        store(TELEM_DSM_ESC_RPM, pktTelem[1] * 10, true);
        store(TELEM_DSM_ESC_VOLT1, pktTelem[2], true);
        store(TELEM_DSM_ESC_TEMP1, pktTelem[3], true);
        store(TELEM_DSM_ESC_AMPS1, pktTelem[4], true);
        store(TELEM_DSM_ESC_TEMP2, pktTelem[5], true);
        store(TELEM_DSM_ESC_AMPS2, p[12], true);
        store(TELEM_DSM_ESC_VOLT2, p[13] * 5, true);
        store(TELEM_DSM_ESC_THROTTLE, p[14] * 5, true);
        store(TELEM_DSM_ESC_OUTPUT, p[15] * 5, true);
        return;
    case 0x7E:
    case 0xFE: {
        const uint16_t period = pktTelem[1];
        // The word is the time of one turn in microseconds: 6000 gives 10000 rpm. The lower limit
        // of 200 also keeps a zero period out of the division.
        store(TELEM_DSM_RPM, period == 0xFFFF || period < 200 ? 0 : 60000000 / period, true);
        store(TELEM_DSM_VOLT2, pktTelem[2], true);
        const uint16_t t = pktTelem[3];
        // Fahrenheit to Celsius in whole numbers: 212 gives (1060 - 160) / 9 = 100. The value
        // 0x7FFF stands for no reading and is stored as 0.
        store(TELEM_DSM_TEMP, t == 0x7FFF ? 0 : (t * 5 - 160) / 9, true);
        return;
    }
    case 0x16:
        parse_gps_position(p);
        return;
    case 0x17:
        parse_gps_speed_time(p);
        return;
    default:
        return;
    }
}

// Reads a packet the receiver sent in the telemetry window, if one arrived intact. Only whole
// 16-byte frames are parsed; a longer count is cut to the buffer.
void read_telemetry() {
    uint8_t status = CYRF_ReadRegister(RX_IRQ_STATUS_ADR);
    // The complete bit can show before the error bit, so a lone complete is read a second time and
    // merged before it is believed.
    if ((status & 0x03) == RXC_IRQ) status |= CYRF_ReadRegister(RX_IRQ_STATUS_ADR);
    if ((status & RX_END_MASK) != RXC_IRQ) return;
    CYRF_WriteRegister(RX_IRQ_STATUS_ADR, RXOW_IRQ);
    uint8_t length = CYRF_ReadRegister(RX_COUNT_ADR);
    // The count comes from the chip and could exceed the buffer, so it is cut before it is used as
    // a read length.
    if (length > PACKET_LEN) length = PACKET_LEN;
    uint8_t frame[PACKET_LEN] = {};
    CYRF_ReadDataPacketLen(frame, length);
    if (length == PACKET_LEN) parse_telemetry_packet(frame);
}

// Each call does one step and returns the delay to the next. A data packet is built once, sent,
// re-tuned and sent again from the same buffer, so both copies are identical; after that the half
// ends with a rest or a listening window.
uint16_t dsm2_cb() {
    const bool upper = state >= HIGH_SEND;
    switch (state) {
    case BIND_SEND:
        state = BIND_END;
        CYRF_WriteDataPacket(packet);
        return BIND_SENT;
    case BIND_END:
        state = DATA_SETUP;
        CYRF_ReadRegister(TX_IRQ_STATUS_ADR);
        return BIND_DONE;
    case DATA_SETUP:
        // Needed on both paths: after binding it replaces the bind settings, and on a plain start
        // it is the first time the data settings are written.
        write_regs(TRANSFER_REGS);
        CYRF_SetTxRxMode(RADIO_MODE_TX);
        chidx = 0;
        crcidx = false;
        state = LOW_SEND;
        set_sop_data_crc();
        return DATA_SETUP_DELAY;
    case LOW_SEND:
    case HIGH_SEND:
        build_data_packet(upper);
        CYRF_WriteDataPacket(packet);
        state++;
        return COPY_GAP;
    case LOW_RESEND:
    case HIGH_RESEND:
        CYRF_WriteDataPacket(packet);
        state++;
        return COPY_GAP;
    case LOW_CHECK:
    case HIGH_CHECK: {
        // The first copy must have left before the channel and codes change, or it would be cut
        // off in mid-air.
        const uint8_t status = CYRF_WaitTxDone(TX_DONE_POLLS);
        if (telemetry_on() &&
            ((status & TX_PENDING_MASK) == TXB15_IRQ || (CYRF_ReadRegister(TX_CTRL_ADR) & TX_GO))) {
            // The transmission never completed: start the chip afresh.
            CYRF_Reset();
            cyrf_init();
            write_regs(TRANSFER_REGS);
            CYRF_SetTxRxMode(RADIO_MODE_TX);
        }
        set_sop_data_crc();
        state++;
        return CHECK_GAP;
    }
    case LOW_DONE:
    case HIGH_DONE:
        CYRF_WaitTxDone(TX_DONE_POLLS_LAST);
        // The model's power is written once per frame, so a change takes effect without a restart.
        if (!upper)
            CYRF_WriteRegister(TX_CFG_ADR, DATA_CODE_LENGTH_64 | DATA_MODE_8DR |
                                               (static_cast<uint8_t>(Model.tx_power) & PA_SETTING_MASK));
        if (!telemetry_on()) {
            set_sop_data_crc();
            if (upper) {
                state = LOW_SEND;
                return FRAME_REST_TWO;
            }
            if (num_channels <= ONE_PACKET_CHANNELS) {
                state = LOW_SEND;
                return FRAME_REST_ONE;
            }
            state = HIGH_SEND;
            return FRAME_REST_TWO;
        }
        // No re-tuning here: the receiver's answer is awaited on the channel and codes of the
        // second copy.
        state++;
        CYRF_SetTxRxMode(RADIO_MODE_RX);
        CYRF_StartReceive();
        return TELEM_LISTEN;
    case LOW_TELEM:
    case HIGH_TELEM:
        read_telemetry();
        if (state == LOW_TELEM && num_channels <= ONE_PACKET_CHANNELS) {
            // One packet per frame: keep listening through the rest of it.
            state = HIGH_TELEM;
            CYRF_WriteRegister(XACT_CFG_ADR, CYRF_ReadRegister(XACT_CFG_ADR) | FRC_END);
            // The wait for the chip to end its receive state is bounded, so a chip that does not
            // respond cannot hold the callback.
            for (unsigned i = 0; i < FRC_END_POLLS; i++)
                if (!(CYRF_ReadRegister(XACT_CFG_ADR) & FRC_END)) break;
            CYRF_StartReceive();
            return TELEM_WINDOW;
        }
        // Leaves the window: transmit mode first, then the next hop. In the one-packet case the
        // state is HIGH_TELEM by now, so the upper half is skipped and the next frame starts.
        state = state == LOW_TELEM ? HIGH_SEND : LOW_SEND;
        CYRF_SetTxRxMode(RADIO_MODE_TX);
        set_sop_data_crc();
        return TELEM_TURN;
    default:
        return 0;
    }
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    if (dsmx())
        calc_dsmx_channel();
    else
        calc_dsm2_channels();
    const uint8_t *m = cyrfmfg_id;
    crc = static_cast<uint16_t>(~((m[0] << 8) + m[1]));
    crcidx = false;
    // The id fixes both columns, and they add up to 7. Here 212 + 98 + 214 + 2 = 526, whose low
    // three bits are 6, so the data codes start at column 1.
    sop_col = (m[0] + m[1] + m[2] + 2) & 7;
    data_col = static_cast<uint8_t>(7 - sop_col);
    model = 0;
    num_channels = Model.num_channels;
    // Fewer than six channels are raised to six and more than twelve are cut, matching the range
    // of the channel maps.
    if (num_channels < MIN_CHANNELS) num_channels = MIN_CHANNELS;
    if (num_channels > MAX_CHANNELS) num_channels = MAX_CHANNELS;
    // Comes after crc and num_channels are set, since bind_setup builds its packet from them.
    // Without a bind the callback starts directly at the data set-up.
    if (bind) {
        state = BIND_SEND;
        PROTOCOL_SetBindState(row().bind_time);
        bind_setup();
        binding = true;
    } else {
        state = DATA_SETUP;
        binding = false;
    }
    CYRF_SetTxRxMode(RADIO_MODE_TX);
    // The timer starts last, when everything the callback reads is in place.
    CLOCK_StartTimer(FIRST_DELAY, dsm2_cb);
}

} // namespace

// The row is looked up on every command, so a switch of the model between DSM2 and DSMX is
// followed at once.
intptr_t DSM2_Cmds(ProtoCmds cmd) { return protocol_modules::command(row(), cmd, initialize); }
