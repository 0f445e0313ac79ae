// S-FHSS on the CC2500: eight channels as 12-bit pulse widths, four per packet, two packets per hop
// on 30 hop channels stepped by a per-start hop code, a fail-safe pair every 1024 hops. Every
// start calibrates the synthesizer on each hop channel once and keeps the results, so a hop only
// rewrites the channel number and the saved calibration instead of recalibrating.
#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "config/model.h"
#include "protocol/modules.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/spi.h"

using namespace cc2500;

namespace {

constexpr unsigned PROTOCOL_ID = 18;
const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_ID];

constexpr unsigned PACKET_LEN = 13;
constexpr unsigned NUM_HOP_CHANNELS = 30;
constexpr unsigned CHANNELS_PER_PACKET = 4;
constexpr uint8_t HOP_CODES = 28;
constexpr uint8_t CHANNR_STEP = 6; // hop channel n is CHANNR 16 + 6n
constexpr uint8_t CHANNR_FIRST = 16;
constexpr unsigned CAL_BYTES = 3; // FSCAL3, FSCAL2, FSCAL1

constexpr uint16_t START_DELAY = 10000;
constexpr uint16_t CAL_STEP = 2000;
constexpr uint16_t FIRST_PACKET = 1630; // first packet, then the second on the same channel
constexpr uint16_t SECOND_PACKET = 2020;
constexpr uint16_t RETUNE = 3150; // options and power, then the next hop's first packet
constexpr unsigned FAST_TUNE_US = 6;

// At most seven equal bits in a row: the bit that would make the seventh equal pair is flipped.
constexpr unsigned MAX_EQUAL_PAIRS = 7;

// Callback phases.
enum : uint32_t {
    STATE_DATA1 = 2,
    STATE_DATA2 = 11,
    STATE_CAL_START = 257,
    STATE_CAL = 258,
    STATE_RETUNE = 259,
};

// Flags byte: second packet of the hop, a hop of the fail-safe zone without fail-safe values, a
// fail-safe packet, the upper four channels.
enum : uint8_t { FLAG_SECOND = 0x01, FLAG_FAILSAFE_ZONE = 0x02, FLAG_FAILSAFE = 0x04, FLAG_UPPER = 0x08 };
constexpr uint16_t COUNTER_MASK = 0x3FF;
constexpr uint16_t FAILSAFE_ZONE = 0x3FC;

// Pulse widths: 1520 at centre, 41 per percent, full positive deflection the shorter pulse.
constexpr int32_t PULSE_CENTRE = 1520;
constexpr int32_t PULSE_PER_FULL = 410;
constexpr int32_t PULSE_MAX = 2135;
constexpr int32_t PULSE_MIN = 905;
// Fail-safe words: 3072 at centre, 4096 per 1000 %, at most 0xDFF; 0x400 is "no fail-safe",
// 0x800 in the third word marks the lower four.
constexpr int32_t FAILSAFE_CENTRE = 3072;
constexpr uint16_t FAILSAFE_MAX = 0xDFF;
constexpr uint16_t FAILSAFE_NONE = 0x400;
constexpr uint16_t FAILSAFE_LOWER = 0x800;

constexpr uint8_t PACKET_HEADER = 0x81;

// Registers 0x00 to 0x26 (IOCFG2 .. FSCAL0), written in one burst.
constexpr uint8_t init_values[] = {
    0x2F, 0x2E, 0x2F, 0x07, 0xD3, 0x91, 0x0D, 0x04, 0x0C, 0x29, 0x10, 0x06, 0x00,
    0x5C, 0x4E, 0xC4, 0x7C, 0x43, 0x83, 0x23, 0x3B, 0x44, 0x07, 0x0C, 0x08, 0x1D,
    0x1C, 0x43, 0x40, 0x91, 0x57, 0x6B, 0xF8, 0xB6, 0x10, 0xEA, 0x0A, 0x11, 0x11,
};
static_assert(sizeof init_values == FSCAL0 + 1);
constexpr uint8_t FREQ0_BASE = init_values[FREQ0];

uint8_t packet[PACKET_LEN];
uint32_t state;
uint8_t rf_chan;
uint8_t fhss_code;
uint8_t tx_id[2];
uint8_t tx_power;
uint16_t counter;
uint8_t coarse, fine;
uint8_t rf_cal[NUM_HOP_CHANNELS * CAL_BYTES];

uint8_t channr() { return static_cast<uint8_t>(rf_chan * CHANNR_STEP + CHANNR_FIRST); }

// Calibrates the synthesizer on the current hop channel.
void tune_chan() {
    CC2500_Strobe(SIDLE);
    CC2500_WriteReg(CHANNR, channr());
    CC2500_Strobe(SCAL);
}

// Moves to the current hop channel with its saved calibration.
void tune_chan_fast() {
    CC2500_Strobe(SIDLE);
    CC2500_WriteReg(CHANNR, channr());
    CC2500_WriteRegisterMulti(FSCAL3, rf_cal + rf_chan * CAL_BYTES, CAL_BYTES);
    _usleep(FAST_TUNE_US);
}

void tune_freq() {
    const auto f = static_cast<uint8_t>(Model.proto_opts[0]);
    const auto c = static_cast<uint8_t>(Model.proto_opts[1]);
    if (f == fine && c == coarse) return;
    fine = f;
    coarse = c;
    CC2500_WriteReg(FSCTRL0, fine);
    CC2500_WriteReg(FREQ0, static_cast<uint8_t>(coarse + FREQ0_BASE));
}

void tune_power() {
    const auto power = static_cast<uint8_t>(Model.tx_power);
    if (tx_power == power) return;
    tx_power = power;
    CC2500_SetPower(tx_power);
}

void rf_init() {
    CC2500_Reset();
    CC2500_Strobe(SIDLE);
    CC2500_WriteRegisterMulti(IOCFG2, init_values, sizeof init_values);
    CC2500_SetTxRxMode(RADIO_MODE_TX);
    tx_power = 0xFF;
    tune_power();
}

// The generator id, reshaped so that no more than seven equal bits follow one another.
void get_tx_id() {
    uint16_t id = static_cast<uint16_t>(protocol_modules::serial_generator_id());
    uint16_t x = (id & 1) ? 0 : 1;
    unsigned run = 0;
    for (unsigned i = 0; i < 16; i++) {
        x = static_cast<uint16_t>((x << 1) | (id & 1));
        id >>= 1;
        if ((x & 3) == 0 || (x & 3) == 3) {
            if (++run >= MAX_EQUAL_PAIRS) {
                x ^= 1;
                run = 0;
            }
        } else {
            run = 0;
        }
    }
    tx_id[0] = static_cast<uint8_t>(x >> 8);
    tx_id[1] = static_cast<uint8_t>(x);
}

void calc_next_chan() {
    const uint8_t step = static_cast<uint8_t>(fhss_code + 2);
    rf_chan = static_cast<uint8_t>(rf_chan + step);
    if (rf_chan >= NUM_HOP_CHANNELS) {
        if (rf_chan == NUM_HOP_CHANNELS) rf_chan = static_cast<uint8_t>(rf_chan + step);
        rf_chan = static_cast<uint8_t>(rf_chan - (NUM_HOP_CHANNELS + 1));
    }
}

// Values far beyond full deflection are clamped, never wrapped to a short pulse.
uint16_t convert_channel(unsigned ch) {
    const int64_t w = PULSE_CENTRE - int64_t{Channels[ch]} * PULSE_PER_FULL / 10000;
    return static_cast<uint16_t>(w > PULSE_MAX ? PULSE_MAX : w < PULSE_MIN ? PULSE_MIN : w);
}

uint16_t failsafe_word(unsigned ch) {
    const Limit &limit = Model.limits[ch];
    if (ch >= Model.num_channels || !(limit.flags & LIMIT_FAILSAFE_EN)) return FAILSAFE_NONE;
    const auto w = static_cast<uint16_t>(FAILSAFE_CENTRE - limit.failsafe * 4096 / 1000);
    return w > FAILSAFE_MAX ? FAILSAFE_MAX : w;
}

void build_data_packet() {
    uint8_t flags = state == STATE_DATA2 ? FLAG_SECOND : 0;
    counter = static_cast<uint16_t>(counter + flags);
    if ((counter & FAILSAFE_ZONE) == FAILSAFE_ZONE)
        flags |= ((counter ^ flags) & 1) == 0 ? FLAG_FAILSAFE : FLAG_FAILSAFE_ZONE;
    counter &= COUNTER_MASK;
    if (counter & 1) flags |= FLAG_UPPER;

    const unsigned first = flags & FLAG_UPPER ? CHANNELS_PER_PACKET : 0;
    uint16_t w[CHANNELS_PER_PACKET];
    for (unsigned k = 0; k < CHANNELS_PER_PACKET; k++)
        w[k] = flags & FLAG_FAILSAFE ? failsafe_word(first + k) : convert_channel(first + k);
    if ((flags & FLAG_FAILSAFE) && !(flags & FLAG_UPPER)) w[2] |= FAILSAFE_LOWER;

    packet[0] = PACKET_HEADER;
    packet[1] = tx_id[0];
    packet[2] = tx_id[1];
    packet[3] = 0;
    packet[4] = 0;
    packet[5] = static_cast<uint8_t>((rf_chan << 3) | ((w[0] >> 9) & 7));
    packet[6] = static_cast<uint8_t>(w[0] >> 1);
    packet[7] = static_cast<uint8_t>((w[0] << 7) | ((w[1] >> 5) & 0x7F));
    packet[8] = static_cast<uint8_t>((w[1] << 3) | ((w[2] >> 9) & 7));
    packet[9] = static_cast<uint8_t>(w[2] >> 1);
    packet[10] = static_cast<uint8_t>((w[2] << 7) | ((w[3] >> 5) & 0x7F));
    packet[11] = static_cast<uint8_t>((w[3] << 3) | ((fhss_code >> 2) & 7));
    packet[12] = static_cast<uint8_t>((fhss_code << 6) | flags);
}

void send_packet() {
    tune_chan_fast();
    CC2500_WriteData(packet, PACKET_LEN);
}

uint16_t sfhss_cb() {
    switch (state) {
    case STATE_CAL_START:
        rf_chan = 0;
        tune_chan();
        state = STATE_CAL;
        return CAL_STEP;
    case STATE_CAL:
        CC2500_ReadRegisterMulti(FSCAL3, rf_cal + rf_chan * CAL_BYTES, CAL_BYTES);
        if (++rf_chan >= NUM_HOP_CHANNELS) {
            rf_chan = 0;
            counter = 0;
            state = STATE_DATA1;
        } else {
            tune_chan();
        }
        return CAL_STEP;
    case STATE_DATA1:
        build_data_packet();
        send_packet();
        state = STATE_DATA2;
        return FIRST_PACKET;
    case STATE_DATA2:
        build_data_packet();
        send_packet();
        calc_next_chan();
        state = STATE_RETUNE;
        return SECOND_PACKET;
    case STATE_RETUNE:
        tune_freq();
        tune_power();
        state = STATE_DATA1;
        return RETUNE;
    default:
        return 0;
    }
}

void initialize() {
    CLOCK_StopTimer();
    coarse = fine = 0;
    get_tx_id();
    fhss_code = static_cast<uint8_t>(rand32() % HOP_CODES);
    rf_init();
    state = STATE_CAL_START;
    CLOCK_StartTimer(START_DELAY, sfhss_cb);
}

} // namespace

intptr_t SFHSS_Cmds(ProtoCmds cmd) {
    // Starting and binding are one and the same start.
    return protocol_modules::command(ROW, cmd, [](bool) { initialize(); });
}
