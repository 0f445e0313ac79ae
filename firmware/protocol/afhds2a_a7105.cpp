// AFHDS-2A on the A7105: two-way, a 38-byte packet with up to fourteen channels every 3850 timer
// units on sixteen hop channels chosen from 168, a bind exchange in which the receiver gives its
// own id, settings and failsafe packets now and then between the channel packets, and sensor
// telemetry from the receiver in the listening window after each packet.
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

constexpr unsigned PROTOCOL_ID = 10;
// The row gives the most channels this protocol allows and answers the commands not handled here,
// so PROTOCOL_ID must stay its index in the table.
const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_ID];

constexpr unsigned PACKET_LEN = 38;
constexpr unsigned BUFFER_LEN = 51; // the packet and the receive buffer: a reply is read whole
// Two bytes each from byte 9 on, so the fourteen channels fill bytes 9 to 36 and leave byte 37,
// the last, for the closing zero.
constexpr unsigned PACKET_CHANNELS = 14;
constexpr unsigned NUM_HOPS = 16;
constexpr unsigned ID_LEN = 4;
constexpr uint32_t RADIO_ID = 0x5475C52A;
constexpr uint32_t ID_SEED = 0x7649ECA9;
constexpr unsigned SERIAL_LEN = 12;
constexpr uint16_t FIRST_DELAY = 50000;
// A send step and the listening step after it make one period: 1700 + 2150 = 3850.
constexpr uint16_t SEND_DELAY = 1700, LISTEN_DELAY = 2150, IDLE_DELAY = 3850;
constexpr uint8_t BIND_CHANNEL_ODD = 0x0D, BIND_CHANNEL_EVEN = 0x8C;
// Bind confirmations sent after the receiver answered, less one.
constexpr uint8_t BIND_CONFIRMATIONS = 3;

// Packet types (byte 0) and the replies' types.
constexpr uint8_t TYPE_STICKS = 0x58, TYPE_FAILSAFE = 0x56, TYPE_SETTINGS = 0xAA;
constexpr uint8_t TYPE_BIND_FIRST = 0xBB, TYPE_BIND = 0xBC;
constexpr uint8_t REPLY_SENSORS = 0xAA, REPLY_SENSORS_LONG = 0xAC;
constexpr uint8_t REPLY_WANTS_SETTINGS = 0xFC; // byte 9 of a reply

// Option slots and values.
enum : unsigned { OPT_OUTPUTS = 0, OPT_SERVO_HZ, OPT_LQI_OUT, OPT_FREQ_TUNE, OPT_RXID, OPT_RXID2 };
enum : int16_t { OUT_PWM_IBUS = 0, OUT_PPM_IBUS, OUT_PWM_SBUS, OUT_PPM_SBUS };

// The states; LISTENING is or-ed in after a packet went out.
enum : uint8_t { BIND1 = 0, BIND2, BIND3, BIND_CONFIRM, DATA, LISTENING = 0x80 };
// What build_packet() is to build next. These are not the type bytes sent on the air.
enum : uint8_t { PACKET_STICKS = 0, PACKET_SETTINGS, PACKET_FAILSAFE };
// A settings packet goes out after every 1313th packet, a failsafe packet after every 1569th.
constexpr uint32_t SETTINGS_EVERY = 1313, FAILSAFE_EVERY = 1569;

// Channel pulses in µs: 1500 at the centre, 500 per 100 %, kept to 875..2125.
constexpr int32_t PULSE_CENTRE = 1500, PULSE_SPAN = 500, PULSE_MIN = 875, PULSE_MAX = 2125;

// The register image written at set-up, by register; SKIP is not written.
constexpr uint8_t SKIP = 0xFF;
// The index is the register number. Since 0xFF marks a gap, the table cannot be used to write 0xFF
// to a register.
constexpr uint8_t REGS[RSCALE + 1] = {
    SKIP, 0x62, 0x00, 0x25, 0x00, SKIP, SKIP, 0x00, 0x00, 0x00, 0x00, 0x01, 0x3C, 0x05, 0x00, 0x50, // 0x00
    0x9E, 0x4B, 0x00, 0x02, 0x16, 0x2B, 0x12, 0x4F, 0x62, 0x80, SKIP, SKIP, 0x2A, 0x32, 0xC3, 0x1F, // 0x10
    0x1E, SKIP, 0x00, SKIP, 0x00, 0x00, 0x3B, 0x00, 0x17, 0x47, 0x80, 0x03, 0x01, 0x45, 0x18, 0x00, // 0x20
    0x01, 0x0F,                                                                                     // 0x30
};
// After the filter bank calibration: the VCO current by hand, then the VCO thresholds.
constexpr uint8_t VCO_CURRENT_MANUAL = 0x13;
constexpr uint8_t VCO_THRESHOLDS = 0x3B;
constexpr uint8_t CHANNEL_FIRST_CAL = 0x00, CHANNEL_SECOND_CAL = 0xA0;
constexpr uint8_t VCO_BAND_SET = 0x0A;
// MODE after the send when the receiver's packet waits in the FIFO.
constexpr uint8_t MODE_PACKET_ARRIVED = 0x1B;
constexpr uint8_t MODE_RX_ERRORS = FECF | CRCF;

// Hop channels: 1 to 168 in four bands, at most five of the sixteen in each.
constexpr unsigned HOP_RANGE = 168, BAND_MAX = 5;
// The first channel of each band: 1-42, 43-85, 86-128 and 129-168. Four bands of at most five
// leave 20 places for the 16 hops.
constexpr uint8_t BAND_FIRST[4] = {1, 43, 86, 129};

// Sensor types of the receiver's replies.
enum : uint8_t {
    SENSOR_VOLTAGE = 0x00,
    SENSOR_TEMPERATURE = 0x01,
    SENSOR_RPM = 0x02,
    SENSOR_CELL = 0x04,
    SENSOR_CURRENT = 0x05,
    SENSOR_FUEL = 0x06,
    SENSOR_VARIO = 0x09,
    SENSOR_PRESSURE = 0x41,
    SENSOR_GPS_LAT = 0x80,
    SENSOR_GPS_LONG = 0x81,
    SENSOR_GPS_ALT = 0x82,
    SENSOR_ALT = 0x83,
    SENSOR_RX_RSSI = 0xFC,
    SENSOR_GPS_FULL = 0xFD,
    SENSOR_RX_ERR = 0xFE,
    SENSOR_END = 0xFF,
};
constexpr unsigned SENSORS_START = 9;
// The last place an entry may start; the longest entry (the full GPS one) then ends in the buffer.
constexpr unsigned SENSORS_LAST = 32;
constexpr unsigned GPS_FULL_LEN = 17;
static_assert(SENSORS_LAST + GPS_FULL_LEN <= BUFFER_LEN);
constexpr unsigned MAX_CELLS = 6;

// Shared by sending and receiving: a reply overwrites the packet just sent. The build functions
// therefore set all 38 bytes again before each send.
uint8_t packet[BUFFER_LEN];
uint8_t txid[ID_LEN];
// The receiver's id, taken from its bind reply or, on a start without binding, from the two RXID
// options.
uint8_t rxid[ID_LEN];
uint8_t hopping_frequency[NUM_HOPS];
uint8_t packet_type;
// Counts bind packets too, where its lowest bit picks the bind channel. It goes back to 0 when
// binding ends, so the settings and failsafe intervals count from the first data packet.
uint32_t packet_count;
uint8_t bind_reply;
uint8_t state;
// An index into hopping_frequency, not a radio channel number.
uint8_t channel;
// The power and the tuning last given to the radio. Comparing them with the model lets a change
// take effect while running, without writing the registers on every packet.
uint8_t tx_power;
int16_t freq_offset;
uint8_t num_channels;

// Starts the calibrations in `what` and waits for them; false when they did not end in time.
bool calibrate(uint8_t what) {
    A7105_WriteReg(CALC, what);
    return A7105_WaitCalibration(CALIBRATION_TIMEOUT_MS);
}

// Loads the registers, then calibrates the filter bank and the VCO. False means that a calibration
// timed out or raised its failure flag; initialize() then begins again from a reset.
bool afhds2a_init() {
    A7105_WriteID(RADIO_ID);
    for (unsigned reg = 0; reg < sizeof REGS; reg++)
        if (REGS[reg] != SKIP) A7105_WriteReg(static_cast<uint8_t>(reg), REGS[reg]);
    A7105_Strobe(STROBE_STANDBY);
    A7105_SetTxRxMode(RADIO_MODE_TX);

    A7105_Strobe(STROBE_STANDBY);
    if (!calibrate(FBC) || (A7105_ReadReg(IF_CALIB_I) & FBCF)) return false;
    A7105_WriteReg(VCO_CURCAL, VCO_CURRENT_MANUAL);
    A7105_WriteReg(VCO_SBCAL_II, VCO_THRESHOLDS);
    // The VCO bank is calibrated at two separate channels, and both must succeed.
    for (const uint8_t ch : {CHANNEL_FIRST_CAL, CHANNEL_SECOND_CAL}) {
        A7105_WriteReg(PLL_I, ch);
        if (!calibrate(VBC) || (A7105_ReadReg(VCO_SBCAL_I) & VBCF)) return false;
    }

    // Has to follow the calibrations, which use this same register for their result; the fixed
    // band replaces what they left there.
    A7105_WriteReg(VCO_SBCAL_I, VCO_BAND_SET);
    A7105_SetTxRxMode(RADIO_MODE_TX);
    tx_power = Model.tx_power;
    A7105_SetPower(tx_power);
    freq_offset = Model.proto_opts[OPT_FREQ_TUNE];
    A7105_AdjustLOBaseFreq(freq_offset);
    A7105_Strobe(STROBE_STANDBY);
    A7105_SetTxRxMode(RADIO_MODE_TX);
    return true;
}

// Finds the last band that starts at or below the channel: 42 gives 0, 43 gives 1 and 168 gives 3.
unsigned band_of(unsigned c) {
    unsigned b = 0;
    while (b + 1 < sizeof BAND_FIRST && c >= BAND_FIRST[b + 1])
        b++;
    return b;
}

// Fills the hop list from the seed alone. Data packets do not carry the list, only bind packets
// do, so changing this arithmetic would move the transmitter off the channels a bound receiver was
// given.
void calc_fh_channels(uint32_t seed) {
    uint8_t in_band[sizeof BAND_FIRST] = {};
    uint32_t a = seed;
    unsigned i = 0;
    while (i < NUM_HOPS) {
        a = a * 1664525 + 1013904223;
        const unsigned n = (a >> i) % HOP_RANGE;
        // All hops share one parity, set by the seed. With seed 0 the first draw is 1013904223, n
        // is 31, and the odd n is dropped; an even seed thus gives odd channels, as c is n + 1.
        if ((n & 1) != (seed & 1)) continue;
        const uint8_t c = static_cast<uint8_t>(n + 1);
        // Only the first i entries are searched, as the rest may hold a list from an earlier
        // start. A rejected draw leaves i alone, but the generator has already moved on.
        if (memchr(hopping_frequency, c, i)) continue;
        const unsigned b = band_of(c);
        if (in_band[b] >= BAND_MAX) continue;
        in_band[b]++;
        hopping_frequency[i++] = c;
    }
}

// Derives the transmitter id and the hop list from the chip's serial number and the model's fixed
// id. The order and number of the mixing calls are part of the result: changing them gives another
// id, and receivers would have to be bound again.
void initialize_tx_id() {
    uint32_t s = ID_SEED;
    uint8_t serial[SERIAL_LEN];
    MCU_SerialNumber(serial, SERIAL_LEN);
    for (const uint8_t b : serial)
        rand32_r(&s, b);
    // A fixed id of 0 means none and is not mixed in; any other value goes in lowest byte first.
    if (Model.fixed_id)
        for (unsigned i = 0; i < 4; i++)
            rand32_r(&s, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    for (unsigned i = 0; i < 4; i++)
        rand32_r(&s, 0);
    for (unsigned k = 0; k < ID_LEN; k++) {
        txid[k] = static_cast<uint8_t>(s);
        rand32_r(&s, static_cast<uint8_t>(k));
    }
    for (unsigned i = 0; i < 4; i++)
        rand32_r(&s, 0);
    calc_fh_channels(s);
}

// Low byte first: 1500 is 0x05DC and is stored as DC 05.
void put16(unsigned at, unsigned v) {
    packet[at] = static_cast<uint8_t>(v);
    packet[at + 1] = static_cast<uint8_t>(v >> 8);
}

uint16_t pulse(int32_t ch) {
    // 10000 is 100 %, so 10000 gives 2000, and 15000 gives 2250, which is cut to 2125. The product
    // is taken in 64 bits so that a very large channel value cannot overflow before the limits
    // apply.
    int64_t v = int64_t{ch} * PULSE_SPAN / 10000 + PULSE_CENTRE;
    if (v < PULSE_MIN) v = PULSE_MIN;
    if (v > PULSE_MAX) v = PULSE_MAX;
    return static_cast<uint16_t>(v);
}

void build_sticks() {
    packet[0] = TYPE_STICKS;
    for (unsigned i = 0; i < PACKET_CHANNELS; i++)
        put16(9 + 2 * i, i < num_channels ? pulse(Channels[i]) : PULSE_CENTRE);
    // "Ch5" (1) to "Ch14" (10): that channel carries the link quality instead.
    const int16_t lqi_out = Model.proto_opts[OPT_LQI_OUT];
    // Runs after the loop because it overwrites a channel already stored. Option 1 goes to index
    // 4, bytes 17 and 18; a link quality of 80 is sent as 1800.
    if (lqi_out >= 1 && lqi_out <= 10)
        put16(9 + 2 * (lqi_out + 3), static_cast<unsigned>(1000 + 10 * Telemetry.value[TELEM_FRSKY_LQI]));
}

// A channel with a failsafe sends it as a pulse, -100 giving 1000 and 100 giving 2000. A channel
// without one, or beyond the model's count, sends 0xFFFF in place of a position.
void build_failsafe() {
    packet[0] = TYPE_FAILSAFE;
    for (unsigned i = 0; i < PACKET_CHANNELS; i++) {
        const Limit &l = Model.limits[i];
        if (i < num_channels && (l.flags & LIMIT_FAILSAFE_EN))
            put16(9 + 2 * i, static_cast<unsigned>(l.failsafe * 5 + PULSE_CENTRE));
        else
            put16(9 + 2 * i, 0xFFFF);
    }
}

void build_settings() {
    const int16_t out = Model.proto_opts[OPT_OUTPUTS];
    const bool sbus = out == OUT_PWM_SBUS || out == OUT_PPM_SBUS;
    packet[0] = TYPE_SETTINGS;
    packet[9] = 0xFD;
    packet[10] = 0xFF;
    put16(11, static_cast<uint16_t>(Model.proto_opts[OPT_SERVO_HZ]));
    packet[13] = out == OUT_PPM_IBUS || out == OUT_PPM_SBUS;
    packet[14] = 0;
    // Fills bytes 15 to 36, so the single bytes below must be set after it.
    memset(packet + 15, 0xFF, PACKET_LEN - 1 - 15);
    packet[18] = 0x05;
    packet[19] = 0xDC;
    packet[20] = 0x05;
    packet[21] = sbus ? 0xDD : 0xDE;
}

// Builds the packet for the current bind state, so it must run before bind_step() changes the
// state. The first three states offer the hop list to any receiver; the confirmation names the
// receiver by its id and sends 0xFF in place of the list.
void build_bind() {
    const uint8_t s = state & ~LISTENING;
    packet[0] = s == BIND1 ? TYPE_BIND_FIRST : TYPE_BIND;
    if (s == BIND_CONFIRM)
        memcpy(packet + 5, rxid, ID_LEN);
    else
        memset(packet + 5, 0xFF, ID_LEN);
    // Byte 9 is 1, 0, 1 for BIND1 to BIND3 and 2 for the confirmation.
    packet[9] = s == BIND1 ? 0x01 : s == BIND_CONFIRM ? 2 : static_cast<uint8_t>(s - 1);
    packet[10] = 0;
    if (s == BIND_CONFIRM)
        memset(packet + 11, 0xFF, NUM_HOPS);
    else
        memcpy(packet + 11, hopping_frequency, NUM_HOPS);
    memset(packet + 27, 0xFF, PACKET_LEN - 1 - 27);
    if (s != BIND1) {
        packet[27] = 0x01;
        packet[28] = 0x80;
    }
}

// Puts both ids in bytes 1 to 8, then the body for the type, which starts at byte 9.
void build_packet(uint8_t type) {
    memcpy(packet + 1, txid, ID_LEN);
    memcpy(packet + 5, rxid, ID_LEN);
    switch (type) {
    case PACKET_SETTINGS:
        build_settings();
        break;
    case PACKET_FAILSAFE:
        build_failsafe();
        break;
    default:
        build_sticks();
        break;
    }
    packet[PACKET_LEN - 1] = 0;
}

void set_value(unsigned id, int32_t v) {
    Telemetry.value[id] = v;
    TELEMETRY_SetUpdated(id);
}
void set_gps(int32_t TelemetryGps::*field, unsigned id, int32_t v) {
    Telemetry.gps.*field = v;
    TELEMETRY_SetUpdated(id);
}
int32_t le32(const uint8_t *p) {
    // The top byte is made unsigned before the shift: as an int, a value of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The sensor entries of the reply in `packet` into the FrSky layout.
void update_telemetry() {
    const bool fixed_sizes = packet[0] == REPLY_SENSORS;
    unsigned voltages = 0, cells = 0;
    int32_t cell_sum = 0;
    // The step is at least 3 in either layout, so the walk ends even when a reply has no end mark.
    for (unsigned at = SENSORS_START; at <= SENSORS_LAST;) {
        const uint8_t *e = packet + at;
        const uint8_t type = e[0];
        if (type == SENSOR_END) break;
        const uint8_t instance = e[1];
        const int32_t d16 = e[2] | e[3] << 8;
        const int32_t d32 = le32(e + 3);
        switch (type) {
        case SENSOR_VOLTAGE:
            // Counts every voltage entry, instance 0 included. Other instances are placed by their
            // position in the reply: the second entry goes to VOLT2, the third to VOLT3.
            voltages++;
            if (instance == 0)
                set_value(TELEM_FRSKY_VOLT1, d16);
            else if (voltages == 2)
                set_value(TELEM_FRSKY_VOLT2, d16);
            else if (voltages == 3)
                set_value(TELEM_FRSKY_VOLT3, d16);
            break;
        case SENSOR_TEMPERATURE:
            // Tenths of a degree with an offset of 400: 650 gives 25.
            if (instance == 0) set_value(TELEM_FRSKY_TEMP1, (d16 - 400) / 10);
            if (instance == 1) set_value(TELEM_FRSKY_TEMP2, (d16 - 400) / 10);
            break;
        case SENSOR_RPM:
            set_value(TELEM_FRSKY_RPM, d16);
            break;
        case SENSOR_CELL:
            // Cells are numbered in the order they arrive. Those past the sixth are ignored, which
            // keeps the id within the cell values.
            if (cells < MAX_CELLS) {
                set_value(TELEM_FRSKY_CELL1 + cells, d16);
                cell_sum += d16;
                cells++;
            }
            break;
        case SENSOR_CURRENT:
            set_value(TELEM_FRSKY_CURRENT, d16 * 10);
            break;
        case SENSOR_FUEL:
            set_value(TELEM_FRSKY_FUEL, d16);
            break;
        case SENSOR_VARIO:
            set_value(TELEM_FRSKY_VARIO, d16);
            break;
        case SENSOR_PRESSURE: {
            // One word holds two readings: the temperature above bit 19 and the pressure in the
            // low 19 bits.
            set_value(TELEM_FRSKY_TEMP1, ((d32 >> 19) - 400) / 10);
            // 1513 m less 0.08 m per step of the pressure, whole metres, in cm.
            const int32_t h = (151300 - 8 * (d32 & 0x7FFFF)) / 100 * 100;
            // The first height read becomes the ground, and later ones are shown relative to it.
            // PCMD_TELEMETRY_RESET sets it back to 0, so the next reading is taken as the new
            // ground.
            if (Model.ground_level == 0) Model.ground_level = h;
            set_value(TELEM_FRSKY_ALTITUDE, h - Model.ground_level);
            break;
        }
        case SENSOR_GPS_LAT:
            set_gps(&TelemetryGps::latitude, TELEM_GPS_LAT, d32);
            break;
        case SENSOR_GPS_LONG:
            set_gps(&TelemetryGps::longitude, TELEM_GPS_LONG, d32);
            break;
        case SENSOR_GPS_ALT:
            set_gps(&TelemetryGps::altitude, TELEM_GPS_ALT, d32);
            break;
        case SENSOR_ALT:
            set_value(TELEM_FRSKY_ALTITUDE, d32);
            break;
        case SENSOR_RX_RSSI:
            set_value(TELEM_FRSKY_RSSI, e[2]);
            break;
        case SENSOR_GPS_FULL:
            set_gps(&TelemetryGps::latitude, TELEM_GPS_LAT, le32(e + 5));
            set_gps(&TelemetryGps::longitude, TELEM_GPS_LONG, le32(e + 9));
            set_gps(&TelemetryGps::altitude, TELEM_GPS_ALT, le32(e + 13));
            break;
        case SENSOR_RX_ERR:
            // The receiver reports errors, so 20 becomes a quality of 80. build_sticks() can send
            // this value back on a channel.
            set_value(TELEM_FRSKY_LQI, 100 - e[2]);
            break;
        default:
            break;
        }
        // Fixed entries take 6 bytes for types 0x80 to 0x8F and 4 for the others; the long form
        // gives its data length in byte 2, after which 3 is added for the header. A fixed entry of
        // type 0x83 at 9 is followed by one at 15.
        if (fixed_sizes)
            at += (type & 0xF0) == 0x80 ? 6 : 4;
        else
            at += e[2] + 3u;
    }
    if (cells) set_value(TELEM_FRSKY_ALL_CELL, static_cast<uint16_t>(cell_sum));
}

// Sends the packet built in `packet`; the channel register follows the data.
void send(uint8_t rf_channel) { A7105_WriteData(packet, PACKET_LEN, rf_channel); }

// Sends one bind packet, then looks for a reply that came in during the listening window before
// it. While confirming, replies are no longer read and the packets are just counted.
void bind_step() {
    const uint8_t s = state;
    A7105_Strobe(STROBE_STANDBY);
    A7105_SetTxRxMode(RADIO_MODE_TX);
    memcpy(packet + 1, txid, ID_LEN);
    build_bind();
    packet[PACKET_LEN - 1] = 0;
    send(packet_count & 1 ? BIND_CHANNEL_ODD : BIND_CHANNEL_EVEN);
    if (s == BIND_CONFIRM) {
        packet_count++;
        // The fourth confirmation ends the binding: the bind state is cleared and data packets
        // start at the second hop.
        if (++bind_reply > BIND_CONFIRMATIONS) {
            packet_count = 0;
            channel = 1;
            state = DATA;
            PROTOCOL_SetBindState(0);
        }
    } else {
        if (A7105_ReadReg(MODE) == MODE_PACKET_ARRIVED) {
            A7105_ReadData(packet, BUFFER_LEN);
            if (packet[0] == TYPE_BIND) {
                memcpy(rxid, packet + 5, ID_LEN);
                // The id is kept in two 16-bit options, high byte first, so that initialize() can
                // restore it without binding: bytes 12 34 become 0x1234.
                Model.proto_opts[OPT_RXID] = static_cast<int16_t>(rxid[0] << 8 | rxid[1]);
                Model.proto_opts[OPT_RXID2] = static_cast<int16_t>(rxid[2] << 8 | rxid[3]);
                // Another value in byte 9 keeps the id but lets the bind states go on cycling.
                if (packet[9] == 0x01) state = BIND_CONFIRM;
            }
        }
        packet_count++;
    }
    state |= LISTENING;
}

// Sends the packet chosen last time, chooses the next one, then reads what arrived in the previous
// listening window. The reply lands in the packet buffer, so it can be read only after the send.
void data_step() {
    A7105_Strobe(STROBE_STANDBY);
    A7105_SetTxRxMode(RADIO_MODE_TX);
    build_packet(packet_type);
    send(hopping_frequency[channel]);
    channel = (channel + 1) % NUM_HOPS;
    // Chosen for the next packet. At count 0 both remainders are 0 and settings win, so the second
    // data packet after a start carries the settings.
    packet_type = packet_count % SETTINGS_EVERY == 0   ? PACKET_SETTINGS
                  : packet_count % FAILSAFE_EVERY == 0 ? PACKET_FAILSAFE
                                                       : PACKET_STICKS;
    if (tx_power != Model.tx_power) {
        tx_power = Model.tx_power;
        A7105_SetPower(tx_power);
    }
    // Goes on only when neither error flag is set. The first byte is then looked at alone, and the
    // full buffer is read only for the two known reply types.
    if (!(A7105_ReadReg(MODE) & MODE_RX_ERRORS)) {
        A7105_Strobe(STROBE_RST_RDPTR);
        const uint8_t type = A7105_ReadReg(FIFO_DATA);
        if (type == REPLY_SENSORS || type == REPLY_SENSORS_LONG) {
            A7105_ReadData(packet, BUFFER_LEN);
            // Overrides the type chosen above, so it must stay after that choice. Such a reply is
            // not searched for sensors.
            if (packet[9] == REPLY_WANTS_SETTINGS)
                packet_type = PACKET_SETTINGS;
            else
                update_telemetry();
        }
    }
    packet_count++;
    state |= LISTENING;
}

void listen() {
    A7105_SetTxRxMode(RADIO_MODE_RX);
    A7105_Strobe(STROBE_RX);
}

// The timer callback: each call does one step and returns the time until the next. Steps alternate
// between sending and listening, with the LISTENING bit telling which is due.
uint16_t afhds2a_cb() {
    if (freq_offset != Model.proto_opts[OPT_FREQ_TUNE]) {
        freq_offset = Model.proto_opts[OPT_FREQ_TUNE];
        A7105_AdjustLOBaseFreq(freq_offset);
    }
    switch (state) {
    case BIND1:
    case BIND2:
    case BIND3:
    case BIND_CONFIRM:
        bind_step();
        return SEND_DELAY;
    case DATA:
        data_step();
        return SEND_DELAY;
    case LISTENING | BIND1:
    case LISTENING | BIND2:
    case LISTENING | BIND3:
        listen();
        // Moves to the next bind state, relying on their consecutive values. After BIND3 the sum
        // equals BIND_CONFIRM and is turned back to BIND1, so only a receiver's reply leads to the
        // confirmation.
        state = (state & ~LISTENING) + 1;
        if (state > BIND3) state = BIND1;
        return LISTEN_DELAY;
    case LISTENING | BIND_CONFIRM:
        listen();
        state = BIND_CONFIRM;
        return LISTEN_DELAY;
    case LISTENING | DATA:
        state = DATA;
        listen();
        return LISTEN_DELAY;
    default:
        return IDLE_DELAY;
    }
}

// Stops the timer first and starts it last, because the callback uses the radio and all the state
// set in between.
void initialize(bool bind) {
    CLOCK_StopTimer();
    // A failed calibration is tried again from a full reset, with the watchdog reset on each round
    // so that repeated tries do not trip it.
    for (;;) {
        A7105_Reset();
        CLOCK_ResetWatchdog();
        if (afhds2a_init()) break;
    }
    // A count from a damaged file is kept to what the row allows.
    num_channels = Model.num_channels > ROW.num_channels ? ROW.num_channels : Model.num_channels;
    initialize_tx_id();
    packet_type = PACKET_STICKS;
    packet_count = 0;
    bind_reply = 0;
    if (bind) {
        state = BIND1;
        PROTOCOL_SetBindState(protocol_modules::BIND_UNTIL_DONE);
    } else {
        state = DATA;
        // Takes the receiver id apart in the same byte order in which bind_step() stored it.
        const auto rx = static_cast<uint16_t>(Model.proto_opts[OPT_RXID]);
        const auto rx2 = static_cast<uint16_t>(Model.proto_opts[OPT_RXID2]);
        rxid[0] = static_cast<uint8_t>(rx >> 8);
        rxid[1] = static_cast<uint8_t>(rx);
        rxid[2] = static_cast<uint8_t>(rx2 >> 8);
        rxid[3] = static_cast<uint8_t>(rx2);
    }
    channel = 0;
    CLOCK_StartTimer(FIRST_DELAY, afhds2a_cb);
}

} // namespace

// Starting and binding share one path and differ only in the first state and in where the receiver
// id comes from. Commands not handled here are answered from the table row.
intptr_t AFHDS2A_Cmds(ProtoCmds cmd) {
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
    case PCMD_TELEMETRY_RESET:
        Model.ground_level = 0;
        return 0;
    default:
        return protocol_modules::answer(ROW, cmd);
    }
}
