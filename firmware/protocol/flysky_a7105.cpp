// Flysky on the A7105: one-way, a 21-byte packet with eight channels every 1510 timer units on
// sixteen hop channels derived from the transmitter id, three bind packets on channel 1 first, and
// four extension layouts that pack the switch channels of particular toy models into spare bits.
#include <cstring>

#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "config/model.h"
#include "config/tx.h"
#include "protocol/modules.h"
#include "protocol/flysky_a7105.h"
#include "protocol/spi/a7105.h"

using namespace a7105;

namespace {

const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_FLYSKY];

constexpr unsigned PACKET_LEN = 21;
constexpr unsigned PACKET_CHANNELS = 8;
constexpr unsigned NUM_HOPS = 16;
constexpr uint16_t PERIOD = 1510;
constexpr uint16_t PERIOD_CX20 = 3984;
constexpr uint16_t FIRST_DELAY = 2400;
constexpr uint16_t BIND_PACKETS = 3;
constexpr uint8_t BIND_CHANNEL = 1;
// The bind time the dialog shows: 2500 bind packet periods, in ms.
constexpr uint32_t BIND_PERIODS = 2500;
constexpr uint32_t ID_MODULO = 999999;
constexpr uint32_t RADIO_ID = 0x5475C52A;
constexpr uint8_t BIND_TYPE = 0xAA, DATA_TYPE = 0x55;
// A channel value v goes out as v * 497 / 10000 + 1497: 1000 to 1994 over -100 % to +100 %.
constexpr int32_t PULSE_CENTRE = 1497, PULSE_SPAN = 497;

// Option slots and "WLToys ext." values.
enum : unsigned { OPT_EXT = 0, OPT_FREQ_TUNE = 1 };
enum : int16_t { EXT_OFF = 0, EXT_V9X9 = 1, EXT_V6X6 = 2, EXT_V912 = 3, EXT_CX20 = 4 };

// The register image written at set-up, by register; SKIP is not written.
constexpr uint8_t SKIP = 0xFF;
constexpr uint8_t REGS[FILTER_TEST + 1] = {
    SKIP, 0x42, 0x00, 0x14, 0x00, SKIP, SKIP, 0x00, 0x00, 0x00, 0x00, 0x01, 0x21, 0x05, 0x00, 0x50, // 0x00
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x00, 0x62, 0x80, 0x80, 0x00, 0x0A, 0x32, 0xC3, 0x0F, // 0x10
    0x13, 0xC3, 0x00, SKIP, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, // 0x20
    0x01, 0x0F, SKIP,                                                                               // 0x30
};
// "CX20" receivers want another data rate and other code settings: these replace the image's values.
struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue CX20_REGS[] = {{DATA_RATE, 0x01}, {CODE_I, 0x1F}, {CODE_II, 0x1E}};

// After the filter bank calibration: the VCO current by hand, then the VCO thresholds.
constexpr uint8_t VCO_CURRENT_MANUAL = 0x13;
constexpr uint8_t VCO_THRESHOLDS = 0x3B;
constexpr uint8_t CHANNEL_FIRST_CAL = 0x00, CHANNEL_SECOND_CAL = 0xA0;
constexpr uint8_t VCO_BAND_MANUAL = 0x08;

// The hop patterns: eight rows of eight channel digits (tens of the channel number), two per byte.
constexpr uint8_t TX_CHANNELS[8][4] = {
    {0x12, 0x34, 0x56, 0x78}, {0x18, 0x27, 0x36, 0x45}, {0x41, 0x82, 0x36, 0x57}, {0x84, 0x13, 0x65, 0x72},
    {0x87, 0x64, 0x15, 0x32}, {0x76, 0x84, 0x13, 0x52}, {0x71, 0x62, 0x84, 0x35}, {0x71, 0x86, 0x43, 0x52},
};

// "V912" byte 17 through its ten-packet sequence.
constexpr uint8_t V912_SEQUENCE[10] = {20, 49, 64, 73, 73, 73, 73, 73, 73, 73};

uint32_t id;
uint8_t packet[PACKET_LEN];
uint16_t counter;
uint16_t packet_period;
uint8_t hopping_frequency[NUM_HOPS];
uint8_t hopping_frequency_no;
uint8_t tx_power;
int16_t freq_offset;
uint8_t seq_counter; // kept across starts
uint8_t num_channels;

int16_t extension() { return Model.proto_opts[OPT_EXT]; }
bool on(unsigned channel) { return Channels[channel - 1] > 0; } // channel counted from 1

// Starts the calibrations in `what` and waits for them; false when they did not end in time.
bool calibrate(uint8_t what) {
    A7105_WriteReg(CALC, what);
    return A7105_WaitCalibration(CALIBRATION_TIMEOUT_MS);
}

} // namespace

bool FLYSKY_SetupChip(bool cx20) {
    A7105_WriteID(RADIO_ID);
    for (unsigned reg = 0; reg < sizeof REGS; reg++) {
        uint8_t value = REGS[reg];
        if (cx20)
            for (const RegValue &r : CX20_REGS)
                if (r.reg == reg) value = r.value;
        if (value != SKIP) A7105_WriteReg(static_cast<uint8_t>(reg), value);
    }
    A7105_Strobe(STROBE_STANDBY);

    if (!calibrate(FBC) || (A7105_ReadReg(IF_CALIB_I) & FBCF)) return false;

    A7105_WriteReg(VCO_CURCAL, VCO_CURRENT_MANUAL);
    A7105_WriteReg(VCO_SBCAL_II, VCO_THRESHOLDS);
    for (const uint8_t channel : {CHANNEL_FIRST_CAL, CHANNEL_SECOND_CAL}) {
        A7105_WriteReg(PLL_I, channel);
        if (!calibrate(VBC) || (A7105_ReadReg(VCO_SBCAL_I) & VBCF)) return false;
    }

    A7105_WriteReg(VCO_SBCAL_I, VCO_BAND_MANUAL);
    return true;
}

namespace {

bool flysky_init() {
    if (!FLYSKY_SetupChip(extension() == EXT_CX20)) return false;
    A7105_SetTxRxMode(RADIO_MODE_TX);
    A7105_SetPower(Model.tx_power);
    A7105_Strobe(STROBE_STANDBY);
    return true;
}

void make_hop_channels() {
    const unsigned r = id & 0x0F;
    const unsigned o = (id & 0xFF) >> 4;
    const bool cx20 = extension() == EXT_CX20;
    for (unsigned i = 0; i < NUM_HOPS; i++) {
        const uint8_t digits = TX_CHANNELS[r >> 1][i >> 2];
        unsigned ch = (i & 2 ? digits & 0x0F : digits >> 4) * 10;
        if (i & 1) ch += 0x50;
        if (cx20) {
            if (ch == 0x0A) ch = 0x41;
            if (ch == 0xA0) ch = o <= 3 ? 0x37 : o <= 8 ? 0x2D : 0x29;
        }
        hopping_frequency[r & 1 ? NUM_HOPS - 1 - i : i] = static_cast<uint8_t>(ch - o);
    }
}

uint16_t pulse(unsigned i) {
    if (i >= num_channels) return 0;
    int64_t v = int64_t{Channels[i]} * PULSE_SPAN / 10000 + PULSE_CENTRE;
    if (extension() == EXT_CX20 && i == 1) v = 3000 - v;
    // Below 0 is sent as 0; a value beyond 16 bits (far outside any mixer limit) as the largest.
    if (v < 0) v = 0;
    if (v > 0xFFFF) v = 0xFFFF;
    return static_cast<uint16_t>(v);
}

void add_v9x9() {
    if (on(5)) packet[12] |= 0x20;
    if (on(6)) packet[10] |= 0x40;
    if (on(7)) packet[10] |= 0x80;
    if (on(8)) packet[12] |= 0x10;
}

void add_v6x6() {
    packet[13] = 0x03;
    packet[14] = 0;
    if (on(5)) packet[14] |= 0x40;
    if (on(6)) packet[14] |= 0x80;
    if (on(7)) packet[14] |= 0x10;
    if (on(8)) packet[14] |= 0x01;
    if (num_channels > 8 && on(9)) {
        packet[13] |= 0x80;
        packet[14] |= 0x20;
    }
    if (num_channels > 9 && on(10)) packet[14] |= 0x08;
    if (num_channels > 10 && on(11)) packet[14] |= 0x04;
    if (num_channels > 11 && on(12)) packet[14] |= 0x02;
    constexpr uint8_t tail[6] = {0x10, 0x10, 0xAA, 0xAA, 0x60, 0x02};
    memcpy(packet + 15, tail, sizeof tail);
}

void add_v912() {
    if (++seq_counter > 9) seq_counter = 0;
    packet[12] |= 0x20;
    packet[13] = 0;
    packet[14] = 0;
    if (on(5)) packet[14] |= 0x80;
    if (on(6)) packet[14] |= 0x40;
    packet[15] = 0x27;
    packet[16] = 0x03;
    packet[17] = V912_SEQUENCE[seq_counter];
    packet[18] = seq_counter == 0 ? 2 : 0;
    packet[19] = 0;
    packet[20] = 0;
}

void flysky_build_packet(bool bind) {
    packet[0] = bind ? BIND_TYPE : DATA_TYPE;
    for (unsigned i = 0; i < 4; i++)
        packet[1 + i] = static_cast<uint8_t>(id >> (8 * i));
    for (unsigned i = 0; i < PACKET_CHANNELS; i++) {
        const uint16_t v = pulse(i);
        packet[5 + 2 * i] = static_cast<uint8_t>(v);
        packet[6 + 2 * i] = static_cast<uint8_t>(v >> 8);
    }
    switch (extension()) {
    case EXT_V9X9:
        add_v9x9();
        break;
    case EXT_V6X6:
        add_v6x6();
        break;
    case EXT_V912:
        add_v912();
        break;
    case EXT_CX20:
        packet[19] = 0;
        packet[20] = static_cast<uint8_t>((hopping_frequency_no << 4) | 0x0A);
        break;
    default:
        break;
    }
}

uint16_t flysky_cb() {
    if (counter) {
        flysky_build_packet(true);
        A7105_WriteData(packet, PACKET_LEN, BIND_CHANNEL);
        if (--counter == 0) PROTOCOL_SetBindState(0);
    } else {
        flysky_build_packet(false);
        A7105_WriteData(packet, PACKET_LEN, hopping_frequency[hopping_frequency_no & 0x0F]);
        if (tx_power != Model.tx_power) {
            tx_power = Model.tx_power;
            A7105_SetPower(tx_power);
        }
        if (freq_offset != Model.proto_opts[OPT_FREQ_TUNE]) {
            freq_offset = Model.proto_opts[OPT_FREQ_TUNE];
            A7105_AdjustLOBaseFreq(freq_offset);
        }
    }
    hopping_frequency_no++;
    return packet_period;
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    packet_period = extension() == EXT_CX20 ? PERIOD_CX20 : PERIOD;
    for (;;) {
        A7105_Reset();
        CLOCK_ResetWatchdog();
        if (flysky_init()) break;
    }
    // A count from a damaged file is kept to what the row allows.
    num_channels = Model.num_channels > ROW.num_channels ? ROW.num_channels : Model.num_channels;
    id = Model.fixed_id ? Model.fixed_id
                        : (Crc(&Model, sizeof Model) + Crc(&Transmitter, sizeof Transmitter)) % ID_MODULO;
    // Receivers take only a decimal digit in bits 4-7.
    if (((id >> 4) & 0x0F) > 9) id -= 0x70;
    make_hop_channels();
    tx_power = Model.tx_power;
    A7105_SetPower(tx_power);
    freq_offset = Model.proto_opts[OPT_FREQ_TUNE];
    A7105_AdjustLOBaseFreq(freq_offset);
    hopping_frequency_no = 0;
    if (bind || Model.fixed_id == 0) {
        counter = BIND_PACKETS;
        PROTOCOL_SetBindState(BIND_PERIODS * packet_period / 1000);
    } else {
        counter = 0;
    }
    CLOCK_StartTimer(FIRST_DELAY, flysky_cb);
}

} // namespace

intptr_t FLYSKY_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_DEINIT:
    case PCMD_MODULE_RESET:
        id = 0; // stopped: the id is the model's again
        return protocol_modules::reset(ROW, cmd);
    case PCMD_CURRENT_ID:
        return id ? id : protocol_modules::answer(ROW, cmd);
    default:
        return protocol_modules::command(ROW, cmd, initialize);
    }
}
