// J6Pro on the CYRF6936: a bind handshake in which the receiver echoes the transmitter's chip id,
// then one 16-byte channel packet per cycle, sent four times over three noise-scanned hop
// channels on a start-of-packet code and CRC seed derived from the chip id. No telemetry.
#include <cstring>

#include "mixer.h"
#include "target.h"
#include "config/model.h"
#include "protocol/modules.h"
#include "protocol/spi/cyrf6936.h"

using namespace cyrf6936;

namespace {

const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_J6PRO];

constexpr uint16_t FIRST_DELAY = 2400;
constexpr uint16_t BIND_SEND_DELAY = 3000; // bind packet sent, then listen
constexpr uint16_t BIND_LISTEN = 30000;    // the receiver's reply window
constexpr uint16_t BIND_RETRY_DELAY = 500; // no good reply: the bind packet again
constexpr uint16_t BIND_ACK_FIRST = 2000;  // reply accepted, then the acknowledgements
constexpr uint16_t BIND_ACK_PERIOD = 4600;
constexpr uint16_t DATA_PERIOD = 3550;      // between the four sendings of a packet
constexpr uint16_t DATA_CYCLE_REST = 13900; // after the fourth
constexpr uint8_t BIND_CHANNEL = 82;
constexpr uint8_t LISTEN_CHANNEL = 83;
constexpr uint8_t ACK_CHANNEL = 84;
constexpr unsigned TX_DONE_POLLS = 20;
constexpr unsigned NUM_HOP_CHANNELS = 3;
constexpr unsigned HOP_SPACING = 5, HOP_MIN = 8, HOP_MAX = 77;
constexpr unsigned NUM_CHANNELS = 8;  // sent whatever the model asks for
constexpr unsigned PACKET_SLOTS = 12; // channel bytes in a data packet
constexpr uint8_t BIND_PACKET_LEN = 9;
constexpr uint8_t REPLY_LEN = 15;
constexpr uint8_t DATA_PACKET_TYPE = 0xAA;
constexpr uint8_t UNUSED_SLOT = 0xFF;
constexpr uint8_t REPLY_BIND = 3; // the receiver's answer to a bind packet
constexpr uint8_t REPLY_ACK = 5;  // the same bytes sent back as acknowledgement

// TX_IRQ_STATUS: the transmission ended, well or with a buffer error.
constexpr uint8_t TX_ENDED = TXC_IRQ | TXBERR_IRQ;
// RX_IRQ_STATUS: a packet arrived and the buffer holds at least 8 bytes.
constexpr uint8_t RX_PACKET = RXB8_IRQ | RXB1_IRQ | RXC_IRQ;

// Callback states: bind set-up, bind packet, listen, check the reply, six acknowledgements, data
// set-up, then the four sendings of each data packet.
enum : uint8_t {
    BIND_SETUP = 0,
    BIND_SEND = 1,
    BIND_LISTEN_STATE = 2,
    BIND_CHECK = 3,
    BIND_ACK = 4,
    BIND_ACK_LAST = 9,
    DATA_SETUP = 10,
    DATA_SEND = 11,
    DATA_SEND_LAST = 14,
};

constexpr unsigned NUM_SOP_CODES = 19;
constexpr uint8_t sopcodes[NUM_SOP_CODES][SOP_CODE_LEN] = {
    {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91}, {0x9B, 0xC5, 0xA1, 0x0F, 0xAD, 0x39, 0xA2, 0x0F},
    {0xEF, 0x64, 0xB0, 0x2A, 0xD2, 0x8F, 0xB1, 0x2A}, {0x66, 0xCD, 0x7C, 0x50, 0xDD, 0x26, 0x7C, 0x50},
    {0x5C, 0xE1, 0xF6, 0x44, 0xAD, 0x16, 0xF6, 0x44}, {0x5A, 0xCC, 0xAE, 0x46, 0xB6, 0x31, 0xAE, 0x46},
    {0xA1, 0x78, 0xDC, 0x3C, 0x9E, 0x82, 0xDC, 0x3C}, {0xB9, 0x8E, 0x19, 0x74, 0x6F, 0x65, 0x18, 0x74},
    {0xDF, 0xB1, 0xC0, 0x49, 0x62, 0xDF, 0xC1, 0x49}, {0x97, 0xE5, 0x14, 0x72, 0x7F, 0x1A, 0x14, 0x72},
    {0x82, 0xC7, 0x90, 0x36, 0x21, 0x03, 0xFF, 0x17}, {0xE2, 0xF8, 0xCC, 0x91, 0x3C, 0x37, 0xCC, 0x91},
    {0xAD, 0x39, 0xA2, 0x0F, 0x9B, 0xC5, 0xA1, 0x0F}, {0xD2, 0x8F, 0xB1, 0x2A, 0xEF, 0x64, 0xB0, 0x2A},
    {0xDD, 0x26, 0x7C, 0x50, 0x66, 0xCD, 0x7C, 0x50}, {0xAD, 0x16, 0xF6, 0x44, 0x5C, 0xE1, 0xF6, 0x44},
    {0xB6, 0x31, 0xAE, 0x46, 0x5A, 0xCC, 0xAE, 0x46}, {0x9E, 0x82, 0xDC, 0x3C, 0xA1, 0x78, 0xDC, 0x3C},
    {0x6F, 0x65, 0x18, 0x74, 0xB9, 0x8E, 0x19, 0x74},
};
constexpr uint8_t bind_sop_code[SOP_CODE_LEN] = {0x62, 0xDF, 0xC1, 0x49, 0xDF, 0xB1, 0xC0, 0x49};
constexpr uint8_t data_code[DATA_CODE_LEN] = {0x02, 0xF9, 0x93, 0x97, 0x02, 0xFA, 0x5C, 0xE3,
                                              0x01, 0x2B, 0xF1, 0xDB, 0x01, 0x32, 0xBE, 0x6F};
constexpr uint32_t PREAMBLE = 0x333302;

struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue INIT_REGS[] = {
    {CLK_EN_ADR, RXF},
    {AUTO_CAL_TIME_ADR, AUTO_CAL_TIME_MAX},
    {AUTO_CAL_OFFSET_ADR, AUTO_CAL_OFFSET_MINUS_4},
    {TX_OFFSET_MSB_ADR, TX_OFFSET_1MHZ >> 8},
    {TX_OFFSET_LSB_ADR, TX_OFFSET_1MHZ & 0xFF},
    {RX_CFG_ADR, LNA | FAST_TURN_EN | RXOW_EN},
    {TX_CFG_ADR, DATA_CODE_LENGTH_64 | DATA_MODE_8DR | PA_SETTING_MAX},
    {DATA64_THOLD_ADR, th64(14)},
    {FRAMING_CFG_ADR, SOP_EN | SOP_LEN | LEN_EN | sop_th(14)},
    {TX_OVERRIDE_ADR, 0x00},
    {RX_OVERRIDE_ADR, 0x00},
};

uint8_t state;
uint8_t packet[PACKET_LEN];
uint8_t radio_ch[NUM_HOP_CHANNELS + 1];
uint8_t num_channels;
uint8_t cyrfmfg_id[MFG_ID_LEN];

void cyrf_init() {
    for (const RegValue &r : INIT_REGS)
        CYRF_WriteRegister(r.reg, r.value);
    CYRF_ConfigDataCode(data_code, DATA_CODE_LEN);
    CYRF_WritePreamble(PREAMBLE);
    CYRF_GetMfgData(cyrfmfg_id);
    const uint32_t f = Model.fixed_id;
    for (unsigned i = 0; i < 4; i++)
        cyrfmfg_id[i] ^= static_cast<uint8_t>(f >> (8 * i));
}

void cyrf_bindinit() {
    CYRF_SetPower(TXPOWER_150mW);
    CYRF_ConfigSOPCode(bind_sop_code);
    CYRF_ConfigCRCSeed(0);
}

// Built afresh before every sending: a rejected reply was read into the same buffer.
void build_bind_packet() {
    const uint8_t head[] = {0x01, 0x01, 0x56};
    memcpy(packet, head, sizeof head);
    memcpy(packet + sizeof head, cyrfmfg_id, MFG_ID_LEN);
}

void set_radio_channels() {
    CYRF_FindBestChannels(radio_ch, NUM_HOP_CHANNELS, HOP_SPACING, HOP_MIN, HOP_MAX);
    radio_ch[NUM_HOP_CHANNELS] = radio_ch[0];
}

void cyrf_datainit() {
    const uint8_t *m = cyrfmfg_id;
    const auto code = static_cast<uint8_t>(m[0] + m[1] + m[2] + m[3] - m[5]);
    CYRF_ConfigSOPCode(sopcodes[code % NUM_SOP_CODES]);
    const auto high = static_cast<uint8_t>(m[2] + m[3] - m[4] + m[5]);
    const auto low = static_cast<uint8_t>(m[1] - m[4] + m[5]);
    CYRF_ConfigCRCSeed(static_cast<uint16_t>(high << 8 | low));
}

// Ten bits per channel, 0..1023 for -100 %..+100 % (512 at centre): the low eight in the
// channel's byte, the top two in a 24-bit word at the end of the packet.
void build_data_packet() {
    packet[0] = DATA_PACKET_TYPE;
    uint32_t high_bits = 0;
    for (unsigned i = 0; i < PACKET_SLOTS; i++) {
        if (i >= num_channels) {
            packet[1 + i] = UNUSED_SLOT;
            continue;
        }
        int64_t w = int64_t{Channels[i]} * 512 / 10000 + 512;
        if (w < 0) w = 0;
        if (w > 1023) w = 1023;
        packet[1 + i] = static_cast<uint8_t>(w);
        high_bits |= static_cast<uint32_t>(w >> 8) << (2 * i);
    }
    packet[13] = static_cast<uint8_t>(high_bits);
    packet[14] = static_cast<uint8_t>(high_bits >> 8);
    packet[15] = static_cast<uint8_t>(high_bits >> 16);
}

// A reply to the bind packet: 15 bytes, type 3, echoing the chip id in bytes 3..8.
bool read_bind_reply() {
    if ((CYRF_ReadRegister(RX_IRQ_STATUS_ADR) & RX_PACKET) != RX_PACKET) return false;
    if (CYRF_ReadRegister(RX_LENGTH_ADR) != REPLY_LEN) return false;
    if (CYRF_ReadRegister(RX_COUNT_ADR) != REPLY_LEN) return false;
    CYRF_ReadDataPacketLen(packet, REPLY_LEN);
    return packet[0] == REPLY_BIND && memcmp(packet + 3, cyrfmfg_id, MFG_ID_LEN) == 0;
}

uint16_t send_bind_packet() {
    CYRF_ConfigRFChannel(BIND_CHANNEL);
    CYRF_SetTxRxMode(RADIO_MODE_TX);
    build_bind_packet();
    CYRF_WriteDataPacketLen(packet, BIND_PACKET_LEN);
    state = BIND_LISTEN_STATE;
    return BIND_SEND_DELAY;
}

uint16_t send_data_packet() {
    CYRF_ConfigRFChannel(radio_ch[state - DATA_SEND]);
    CYRF_SetTxRxMode(RADIO_MODE_TX);
    CYRF_WriteDataPacket(packet);
    if (state == DATA_SEND_LAST) {
        state = DATA_SEND;
        return DATA_CYCLE_REST;
    }
    state++;
    return DATA_PERIOD;
}

uint16_t j6pro_cb() {
    switch (state) {
    case BIND_SETUP:
        cyrf_bindinit();
        return send_bind_packet();
    case BIND_SEND:
        return send_bind_packet();
    case BIND_LISTEN_STATE:
        for (unsigned i = 0; i < TX_DONE_POLLS; i++)
            if (CYRF_ReadRegister(TX_IRQ_STATUS_ADR) & TX_ENDED) break;
        CYRF_ConfigRFChannel(LISTEN_CHANNEL);
        CYRF_SetTxRxMode(RADIO_MODE_RX);
        CYRF_StartReceive();
        state = BIND_CHECK;
        return BIND_LISTEN;
    case BIND_CHECK:
        if (!read_bind_reply()) {
            state = BIND_SEND;
            return BIND_RETRY_DELAY;
        }
        packet[0] = REPLY_ACK;
        CYRF_ConfigRFChannel(ACK_CHANNEL);
        CYRF_SetTxRxMode(RADIO_MODE_TX);
        state = BIND_ACK;
        return BIND_ACK_FIRST;
    case DATA_SETUP:
        PROTOCOL_SetBindState(0);
        set_radio_channels();
        cyrf_datainit();
        state = DATA_SEND;
        [[fallthrough]];
    case DATA_SEND:
        CYRF_SetPower(static_cast<uint8_t>(Model.tx_power));
        build_data_packet();
        return send_data_packet();
    default:
        if (state >= BIND_ACK && state <= BIND_ACK_LAST) {
            CYRF_WriteDataPacketLen(packet, REPLY_LEN);
            state++;
            return BIND_ACK_PERIOD;
        }
        if (state > DATA_SEND && state <= DATA_SEND_LAST) return send_data_packet();
        return 0;
    }
}

void initialize(bool bind) {
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_init();
    num_channels = NUM_CHANNELS;
    if (bind) {
        state = BIND_SETUP;
        PROTOCOL_SetBindState(ROW.bind_time);
    } else {
        state = DATA_SETUP;
    }
    CLOCK_StartTimer(FIRST_DELAY, j6pro_cb);
}

} // namespace

intptr_t J6PRO_Cmds(ProtoCmds cmd) { return protocol_modules::command(ROW, cmd, initialize); }
