// Hubsan4 on the A7105: a four-step bind handshake with the receiver on one fixed channel, then one
// 16-byte packet every 10000 timer units with sticks, flags and at times the video transmitter's
// frequency, in the "H107", "H301" and "H501" formats, and battery-voltage replies between packets.
#include <cstring>

#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "telemetry.h"
#include "config/model.h"
#include "protocol/modules.h"
#include "protocol/spi/a7105.h"

using namespace a7105;

namespace {

// Supplies the channel limit that initialize() applies and the answers to the commands
// HUBSAN_Cmds() does not carry out itself.
const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_HUBSAN];

constexpr unsigned PACKET_LEN = 16;
constexpr uint16_t FIRST_DELAY = 10000;
constexpr uint16_t BIND_SENT = 3000;    // a bind packet sent, then its end is awaited
constexpr uint16_t BIND_LISTEN = 4500;  // listening for the reply, or restarting without one
constexpr uint16_t BIND_REPLY = 500;    // a reply read, the next bind packet follows
constexpr uint16_t BIND_REPEAT = 15000; // phase 7 without the closing reply: phase 6 again
constexpr uint16_t BIND_DONE = 28000;   // the handshake ended: the first data packet follows
constexpr uint16_t DATA_SEND = 3000;    // a data packet sent
constexpr uint16_t DATA_LISTEN = 1000;  // each of the seven listening steps of a period
// One sending step and seven listening steps make a period: 3000 + 7 * 1000 = 10000 timer units.
// Changing this or either delay changes the packet rate.
constexpr unsigned DATA_STEPS = 8;
constexpr unsigned BIND_TX_POLLS = 20;
constexpr unsigned DATA_POLLS = 10;
constexpr uint8_t BIND_ID_SWITCH = 20;      // phase-0 visits before the other bind id is tried
constexpr uint8_t FIRST_PACKETS = 100;      // data packets with the start flags before the vTX one
constexpr uint8_t H107_HIGH_CHANNEL = 0x23; // "H107" sends every fifth packet this much higher
// The counter starts at 0, so this value goes out in the tenth phase-6 packet of a handshake.
constexpr uint8_t HANDSHAKE_LAST = 9;

constexpr uint32_t BIND_ID = 0x55201041;
constexpr uint32_t BIND_ID_2 = 0xAA201041;
constexpr uint32_t TXID = 0xDB042679;
constexpr uint8_t ALLOWED_CH[] = {20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130};
// The telemetry values a reply writes.
constexpr uint8_t TELEMPKT[] = {TELEM_ZARO_VOLT1};

// States: bind phases 0 to 7 (bit 7: a bind packet is on its way), data steps 8 to 12.
constexpr uint8_t STATE_SENDING = 0x80;
constexpr uint8_t STATE_DATA = 8, STATE_DATA_LAST = 12;

// Bind packet types by phase.
constexpr uint8_t BIND_TYPE_1 = 1, BIND_TYPE_3 = 3, BIND_TYPE_9 = 9;
// Data packet types.
constexpr uint8_t TYPE_STICKS = 0x20, TYPE_VTX = 0x40, TYPE_H501_ZERO_1 = 0xE8, TYPE_H501_ZERO_2 = 0xE9;
// Telemetry reply types.
constexpr uint8_t TYPE_TELEM_1 = 0xE1, TYPE_TELEM_2 = 0xE7;
constexpr unsigned TELEM_VOLT_BYTE = 13;

// CODE_I during binding (4-byte id, 4-byte preamble) and once bound (CRC on).
constexpr uint8_t CODE_BIND = CODE_IDL_4 | code_pml(3);
constexpr uint8_t CODE_BOUND = CODE_BIND | CODE_CRCS;
// The two values differ only in bit 3, CODE_CRCS. The build stops if the helpers they are composed
// from ever give other bits.
static_assert(CODE_BIND == 0x07 && CODE_BOUND == 0x0F);

// The register writes of the set-up, before the calibrations.
struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue INIT_REGS[] = {
    {MODE_CONTROL, 0x63}, {FIFO_I, 0x0F},  {CLOCK, 0x05},         {DATA_RATE, 0x04},
    {TX_II, 0x2B},        {RX, 0x62},      {RX_GAIN_I, 0x80},     {RX_GAIN_IV, 0x0A},
    {CODE_I, CODE_BIND},  {CODE_II, 0x17}, {RX_DEM_TEST_I, 0x47},
};
constexpr uint8_t CHANNEL_FIRST_CAL = 0x00, CHANNEL_SECOND_CAL = 0xA0;

// Option slots and "Format" values.
enum : unsigned { OPT_FORMAT = 0, OPT_VTX = 1, OPT_TELEMETRY = 2, OPT_FREQ_TUNE = 3 };
enum : int16_t { FORMAT_H107 = 0, FORMAT_H301 = 1, FORMAT_H501 = 2 };
// Zero means on, so an option left at zero has telemetry enabled.
constexpr int16_t TELEM_ON = 0;
constexpr int16_t VTX_DEFAULT = 5885;

// One buffer serves both directions. A reply read from the chip overwrites the packet last sent,
// so each sending builds its packet anew, and the phase-6 check of byte 2 works only because
// nothing is read in between.
uint8_t packet[PACKET_LEN];
uint8_t channel;
int16_t vtx_freq;
uint32_t sessionid;
uint8_t state;
uint8_t packet_count;
uint8_t bind_count;
// The bind id in use, BIND_ID or BIND_ID_2. It stays in force after binding, where it also selects
// the data packet layout and the channel change in "H107".
uint32_t id_data;
int16_t freq_offset;
// Position within the data period: 0 sends, 1 to 7 listen. It is separate from state, which counts
// whole packets during the data phase.
uint8_t txState;
// Which strobe the chip was last given in the data phase, so that a listening step knows whether
// it waits for the end of a sending or for a reply.
uint8_t rfMode;
uint16_t delay;
uint32_t h501_packet;
uint8_t handshake_counter;
uint8_t num_channels;

// A "Format" from a damaged file that names no format is taken as "H107".
int16_t format() {
    const int16_t f = Model.proto_opts[OPT_FORMAT];
    return f == FORMAT_H301 || f == FORMAT_H501 ? f : FORMAT_H107;
}
bool h501() { return format() == FORMAT_H501; }
// A switch channel, counted from 1; one beyond the channels sent is off.
bool above(unsigned ch) { return ch <= num_channels && Channels[ch - 1] > 0; }
// Not the opposite of above(): a channel at exactly 0, or one beyond those sent, is neither above
// nor below, which gives three-way switches their middle position.
bool below(unsigned ch) { return ch <= num_channels && Channels[ch - 1] < 0; }

// Starts the calibration selected by the given CALC bit and returns false if it does not finish in
// time. A true result says only that it ended; the chip's own failure flags are read separately.
bool calibrate(uint8_t what) {
    A7105_WriteReg(CALC, what);
    return A7105_WaitCalibration(CALIBRATION_TIMEOUT_MS);
}

// Brings the chip from reset to standby with the bind id and bind code set. It returns false as
// soon as a checked calibration step fails, and initialize() then resets the chip and starts again
// from the first register.
bool hubsan_init() {
    A7105_WriteID(BIND_ID);
    for (const RegValue &r : INIT_REGS)
        A7105_WriteReg(r.reg, r.value);
    A7105_Strobe(STROBE_STANDBY);

    if (!calibrate(FBC)) return false;
    const uint8_t filter = A7105_ReadReg(IF_CALIB_I);
    A7105_ReadReg(VCO_CURCAL);
    if (filter & FBCF) return false;

    A7105_WriteReg(PLL_I, CHANNEL_FIRST_CAL);
    if (!calibrate(VBC) || (A7105_ReadReg(VCO_SBCAL_I) & VBCF)) return false;
    A7105_WriteReg(PLL_I, CHANNEL_SECOND_CAL);
    if (!calibrate(VBC)) return false;
    A7105_ReadReg(VCO_SBCAL_I);

    A7105_SetTxRxMode(RADIO_MODE_TX);
    A7105_SetPower(Model.tx_power);
    freq_offset = Model.proto_opts[OPT_FREQ_TUNE];
    A7105_AdjustLOBaseFreq(freq_offset);
    A7105_Strobe(STROBE_STANDBY);
    return true;
}

// Stores the highest byte first: 0x55201041 becomes 55 20 10 41.
void put32(uint8_t *p, uint32_t v) {
    for (unsigned i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Makes all 16 bytes add up to 0 modulo 256. If the first 15 add up to 0x1F0, the low byte is 0xF0
// and the last byte becomes 0x10. It must run after the last change to the packet.
void update_crc() {
    uint8_t sum = 0;
    for (unsigned i = 0; i < PACKET_LEN - 1; i++)
        sum = static_cast<uint8_t>(sum + packet[i]);
    packet[PACKET_LEN - 1] = static_cast<uint8_t>(-sum);
}

bool check_integrity() {
    uint8_t sum = 0;
    for (const uint8_t b : packet)
        sum = static_cast<uint8_t>(sum + b);
    return sum == 0;
}

void hubsan_build_bind_packet(uint8_t type) {
    // Any earlier phase clears the counter, so every handshake numbers its phase-6 packets from 0.
    if (state <= 5) handshake_counter = 0;
    memset(packet, 0, sizeof packet);
    packet[0] = type;
    packet[1] = channel;
    put32(packet + 2, sessionid);
    if (id_data == BIND_ID && !h501()) {
        constexpr uint8_t tail[5] = {0x08, 0xE4, 0xEA, 0x9E, 0x50};
        memcpy(packet + 6, tail, sizeof tail);
        put32(packet + 11, TXID);
    } else {
        // Reached for "H501" and for the second bind id. The phase-0 packet keeps zeros here;
        // phases 2, 4 and 6 carry these two bytes.
        if (state > 1) {
            packet[7] = 0x62;
            packet[8] = 0x16;
        }
        // The running number replaces the top byte of the session id written above.
        if (state == 6) packet[2] = handshake_counter++;
    }
    update_crc();
}

// Channel n (from 0) as a stick byte: 128 at the centre, 0 and 255 at the ends.
uint8_t get_channel(unsigned n) {
    // Full deflection is 10000, so 5000 gives 128 + 64 = 192. 10000 gives 256, which the limit
    // below brings to 255; the 64-bit product keeps large channel values from overflowing.
    int64_t v = 128 + int64_t{Channels[n]} * 128 / 10000;
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    return static_cast<uint8_t>(v);
}

void hubsan_build_packet() {
    memset(packet, 0, sizeof packet);
    const int16_t vtx = Model.proto_opts[OPT_VTX];
    // initialize() clears vtx_freq and makes the option non-zero, so the first data packet already
    // announces the frequency. It goes out again when the count reaches FIRST_PACKETS and whenever
    // the option changes.
    if (vtx != vtx_freq || packet_count == FIRST_PACKETS) {
        vtx_freq = vtx;
        packet[0] = TYPE_VTX;
        // High byte first: 5885 is 0x16FD, giving 0x16 here and 0xFD in the next byte.
        packet[1] = static_cast<uint8_t>(vtx_freq >> 8);
        packet[2] = static_cast<uint8_t>(vtx_freq);
        packet[3] = 0x82;
        packet_count++;
        h501_packet = 0;
    } else {
        packet[0] = TYPE_STICKS;
        packet[2] = get_channel(2);
    }
    // The complement reverses the direction: 0 becomes 255, and the centre 128 becomes 127.
    packet[4] = static_cast<uint8_t>(~get_channel(3));
    packet[6] = static_cast<uint8_t>(~get_channel(1));
    packet[8] = get_channel(0);
    // Taken after the frequency branch, which may have raised the count already. A frequency
    // packet during the start therefore counts twice, and the one sent at a count of 100 already
    // carries the live switches.
    const bool starting = packet_count < FIRST_PACKETS;
    if (id_data == BIND_ID && format() == FORMAT_H107) {
        if (starting) {
            packet[9] = 0x0E;
            packet_count++;
        } else {
            packet[9] = static_cast<uint8_t>((above(5) ? 0x06 : 0x02) | (above(6) ? 0x08 : 0) |
                                             (above(8) ? 0x01 : 0));
        }
        packet[10] = 0x64;
        put32(packet + 11, TXID);
    } else if (format() == FORMAT_H301) {
        if (starting) {
            packet[9] = 0x02;
            packet_count++;
        } else {
            packet[9] = static_cast<uint8_t>((above(5) ? 0x10 : 0) | (above(6) ? 0x02 : 0) |
                                             (above(8) ? 0x01 : 0) | (above(10) ? 0x40 : 0));
        }
        packet[10] = 0x18;
        packet[12] = 0x5C;
        packet[14] = 0xF6;
    } else {
        // This branch serves "H501" and also "H107" when the receiver was bound with the second
        // id; only the latter uses the 0x64 filler.
        const uint8_t filler = h501() ? 0 : 0x64;
        packet[3] = packet[5] = packet[7] = filler;
        if (h501()) {
            packet[9] = static_cast<uint8_t>((above(5) ? 0x06 : 0x02) | (above(8) ? 0x01 : 0) |
                                             (above(13) ? 0x08 : 0) | (above(10) ? 0x20 : 0) |
                                             (above(11) ? 0x80 : 0) | (above(9) ? 0x40 : 0));
            packet[13] =
                static_cast<uint8_t>((above(9) ? 0x02 : 0) | (above(6) ? 0x08 : 0) | (above(7) ? 0x01 : 0));
            // Three positions: 0x41 below centre, 0x42 at centre or when the channel is not sent,
            // 0x43 above.
            packet[11] = static_cast<uint8_t>(0x40 | (below(12) ? 0x01 : above(12) ? 0x03 : 0x02));
        } else {
            packet[9] = static_cast<uint8_t>((above(8) ? 0x07 : 0x06) | (above(9) ? 0x08 : 0));
            packet[10] = 0x19;
            packet[12] = 0x5C;
            packet[13] = static_cast<uint8_t>((above(7) ? 0x01 : 0) | (above(6) ? 0x80 : 0));
            packet[14] = 0x49;
        }
        if (starting) { // sticks centred until the receiver has settled
            packet[2] = packet[4] = packet[6] = packet[8] = 0x80;
            packet[9] = 0x06;
            packet[13] = 0;
            packet_count++;
        }
    }
    if (h501()) {
        // Every tenth packet is replaced by an all-zero one, the two types taking turns at counts
        // 10 and 20. A frequency packet resets the count to 0 and so leaves here with 1, never
        // replaced.
        h501_packet++;
        if (h501_packet == 10) {
            memset(packet, 0, sizeof packet);
            packet[0] = TYPE_H501_ZERO_1;
        } else if (h501_packet == 20) {
            memset(packet, 0, sizeof packet);
            packet[0] = TYPE_H501_ZERO_2;
            h501_packet = 0;
        }
    }
    update_crc();
}

void hubsan_update_telemetry() {
    // The type alone is not enough, since the buffer holds whatever was received; the sum over all
    // 16 bytes must also be 0, or the old voltage stays.
    if ((packet[0] != TYPE_TELEM_1 && packet[0] != TYPE_TELEM_2) || !check_integrity()) return;
    Telemetry.value[TELEM_ZARO_VOLT1] = packet[TELEM_VOLT_BYTE];
    for (const uint8_t id : TELEMPKT)
        TELEMETRY_SetUpdated(id);
}

// True when the chip ended its transmission or reception within `polls` reads of its state.
bool ended(unsigned polls) {
    for (unsigned i = 0; i < polls; i++)
        if (!(A7105_ReadReg(MODE) & TRER)) return true;
    return false;
}

bool received() { return !(A7105_ReadReg(MODE) & TRER); }

void enter_data_phase() {
    state = STATE_DATA;
    A7105_WriteReg(CODE_I, CODE_BOUND);
    PROTOCOL_SetBindState(0);
}

uint16_t data_step() {
    if (txState == 0) {
        rfMode = STROBE_TX;
        // Power is applied at the first of the five packet states, so a changed setting takes
        // effect within five packets.
        if (state == STATE_DATA) A7105_SetPower(Model.tx_power);
        hubsan_build_packet();
        A7105_Strobe(STROBE_STANDBY);
        // The highest allowed channel is 130, and 130 + 0x23 = 165 still fits the byte.
        const bool high = state == STATE_DATA_LAST && id_data == BIND_ID && format() == FORMAT_H107;
        A7105_WriteData(packet, PACKET_LEN,
                        high ? static_cast<uint8_t>(channel + H107_HIGH_CHANNEL) : channel);
        state = state == STATE_DATA_LAST ? STATE_DATA : static_cast<uint8_t>(state + 1);
        delay = DATA_SEND;
    } else {
        if (Model.proto_opts[OPT_TELEMETRY] == TELEM_ON) {
            // The switch to receiving waits until the packet is out. If it is still going after
            // ten reads, the next listening step tries again; once switched, the check below runs
            // in the same step.
            if (rfMode == STROBE_TX && ended(DATA_POLLS)) {
                A7105_SetTxRxMode(RADIO_MODE_RX);
                A7105_Strobe(STROBE_RX);
                rfMode = STROBE_RX;
            }
            if (rfMode == STROBE_RX && ended(DATA_POLLS)) {
                A7105_ReadData(packet, PACKET_LEN);
                hubsan_update_telemetry();
                // Reception is started again so that further replies can arrive in the same
                // period.
                A7105_Strobe(STROBE_RX);
            }
        }
        delay = DATA_LISTEN;
    }
    // After the seventh listening step the chip returns to transmit mode, ready for the sending
    // step that follows.
    if (++txState == DATA_STEPS) {
        A7105_SetTxRxMode(RADIO_MODE_TX);
        txState = 0;
    }
    return delay;
}

uint16_t hubsan_cb() {
    // Compared on every callback, so the tuning option can be changed while the protocol is
    // running.
    if (Model.proto_opts[OPT_FREQ_TUNE] != freq_offset) {
        freq_offset = Model.proto_opts[OPT_FREQ_TUNE];
        A7105_AdjustLOBaseFreq(freq_offset);
    }
    switch (state) {
    case 0:
        // The first id gets 19 visits; the 20th switches before its packet is built. The count
        // then restarts, so later turns last 20 visits. "H501" stays with BIND_ID.
        if (++bind_count == BIND_ID_SWITCH && !h501()) {
            id_data = id_data == BIND_ID ? BIND_ID_2 : BIND_ID;
            A7105_WriteID(id_data);
            bind_count = 0;
        }
        [[fallthrough]];
    case 2:
    case 4:
    case 6:
        hubsan_build_bind_packet(state == 2 ? BIND_TYPE_3 : state == 6 ? BIND_TYPE_9 : BIND_TYPE_1);
        A7105_Strobe(STROBE_STANDBY);
        A7105_WriteData(packet, PACKET_LEN, channel);
        // Bit 7 keeps the phase number: phase 2 becomes 0x82, and the next callback clears the bit
        // and moves on to 3.
        state |= STATE_SENDING;
        return BIND_SENT;
    case STATE_SENDING | 0:
    case STATE_SENDING | 2:
    case STATE_SENDING | 4:
    case STATE_SENDING | 6:
        // The wait is limited and its result is not used: listening begins either way.
        ended(BIND_TX_POLLS);
        A7105_SetTxRxMode(RADIO_MODE_RX);
        A7105_Strobe(STROBE_RX);
        state &= static_cast<uint8_t>(~STATE_SENDING);
        // With the second id the handshake ends by count, without waiting for a closing reply;
        // byte 2 still holds the number just sent.
        if (id_data == BIND_ID_2 && state == 6 && packet[2] == HANDSHAKE_LAST)
            enter_data_phase();
        else
            state++;
        return BIND_LISTEN;
    case 1:
    case 3:
    case 5:
        A7105_SetTxRxMode(RADIO_MODE_TX);
        if (!received()) { // no reply: the handshake starts over
            state = 0;
            return BIND_LISTEN;
        }
        A7105_ReadData(packet, PACKET_LEN);
        // Only the phase-3 reply is evaluated: bytes 12 34 56 78 at positions 2 to 5 become the id
        // 0x12345678. The replies of phases 1 and 5 just move the handshake on.
        if (++state == 4) { // the receiver names the radio id from here on
            uint32_t id = 0;
            for (unsigned i = 0; i < 4; i++)
                id = id << 8 | packet[2 + i];
            A7105_WriteID(id);
        }
        return BIND_REPLY;
    case 7:
        A7105_SetTxRxMode(RADIO_MODE_TX);
        if (received()) {
            A7105_ReadData(packet, PACKET_LEN);
            if (packet[1] == BIND_TYPE_9 && id_data == BIND_ID) {
                enter_data_phase();
                return BIND_DONE;
            }
        }
        state = 6;
        return BIND_REPEAT;
    default:
        if (state >= STATE_DATA && state <= STATE_DATA_LAST) return data_step();
        return 0;
    }
}

void initialize(bool bind) {
    // The callback must not run while the chip and the state it uses are being set up; the timer
    // starts again as the last step.
    CLOCK_StopTimer();
    for (;;) {
        A7105_Reset();
        // Repeated set-up attempts can take long, so each pass resets the watchdog.
        CLOCK_ResetWatchdog();
        if (hubsan_init()) break;
    }
    num_channels = Model.num_channels > ROW.num_channels ? ROW.num_channels : Model.num_channels;
    uint32_t seed = RAND_SEED_INIT;
    if (Model.fixed_id)
        for (unsigned i = 0; i < 4; i++)
            rand32_r(&seed, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    // The number and order of these rounds determine both the session id and the channel; altering
    // them gives every model a different pair.
    for (unsigned i = 0; i < 4; i++)
        rand32_r(&seed, 0);
    sessionid = seed;
    // The remainder picks one of the 12 entries: a session id of 27 leaves 3, which is channel 50.
    channel = ALLOWED_CH[sessionid % sizeof ALLOWED_CH];
    id_data = BIND_ID;
    // "H107" goes through the handshake at every start. The other formats do so only on a bind
    // command and otherwise use the session id directly as radio id.
    if (!bind && format() != FORMAT_H107) {
        state = STATE_DATA;
        A7105_WriteID(sessionid);
        A7105_WriteReg(CODE_I, CODE_BOUND);
        PROTOCOL_SetBindState(0);
    } else {
        PROTOCOL_SetBindState(protocol_modules::BIND_UNTIL_DONE);
        state = 0;
    }
    vtx_freq = 0;
    packet_count = 0;
    bind_count = 0;
    // A restart begins a fresh data period.
    txState = 0;
    rfMode = STROBE_TX;
    h501_packet = 0;
    if (Model.proto_opts[OPT_VTX] == 0) Model.proto_opts[OPT_VTX] = VTX_DEFAULT;
    CLOCK_StartTimer(FIRST_DELAY, hubsan_cb);
}

} // namespace

intptr_t HUBSAN_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_INIT:
        initialize(false);
        return 0;
    case PCMD_BIND:
        initialize(true);
        return 0;
    case PCMD_DEINIT:
    case PCMD_MODULE_RESET:
        return protocol_modules::reset(ROW, cmd);
    default:
        return protocol_modules::answer(ROW, cmd);
    }
}
