// SymaX on the NRF24L01, for toy quadcopters with plain NRF24L01 receivers, in two forms chosen by
// the option "SymaX5C": the standard form sends 10-byte packets at 250 kbps on four hop channels
// and an address derived from the model's fixed id, binding at every start on a fixed address;
// the X5C form sends 16-byte packets at 1 Mbps on fixed addresses and channels. Sticks travel as
// sign-and-magnitude bytes, four switch channels as flags. Each channel carries two packets.
#include <cstring>

#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "config/model.h"
#include "protocol/modules.h"
#include "protocol/spi/nrf24l01.h"

using namespace nrf24l01;

namespace {

const protocol_modules::Row &ROW = protocol_modules::TABLE[PROTOCOL_SYMAX];

constexpr uint16_t PACKET_PERIOD = 4000;
constexpr uint16_t FIRST_DELAY = 500;
constexpr uint16_t SETUP_DELAY = 1;
constexpr uint16_t BIND_PACKETS = 4; // after the first one
constexpr unsigned MAX_PACKET = 16;
constexpr uint8_t STANDARD_PACKET = 10;
constexpr uint8_t X5C_PACKET = 16;
constexpr unsigned MAX_RF_CHANNELS = 16;
constexpr uint32_t ID_SEED = 0xB2C54A2F;

// Option slot 0, "SymaX5C".
enum : int16_t { X5C_OFF = 0, X5C_ON = 1 };

enum : uint8_t { PHASE_SETUP = 0, PHASE_BIND_FIRST = 1, PHASE_BIND = 2, PHASE_DATA = 3 };

// Bits of `flags`, from the switch channels 6 to 9.
enum : uint8_t { FLAG_CH6 = 0x01, FLAG_CH8 = 0x02, FLAG_CH7 = 0x04, FLAG_CH9 = 0x08 };

// CONFIG: 2-byte CRC, transmitter; powered down, powered up, and powered up with the transmit
// interrupt kept off the IRQ pin.
constexpr uint8_t CONFIG_STANDBY = EN_CRC | CRCO;
constexpr uint8_t CONFIG_TX = EN_CRC | CRCO | PWR_UP;
constexpr uint8_t CONFIG_TX_NO_DS_IRQ = MASK_TX_DS | EN_CRC | CRCO | PWR_UP;
static_assert(CONFIG_STANDBY == 0x0C && CONFIG_TX == 0x0E && CONFIG_TX_NO_DS_IRQ == 0x2E);
constexpr uint8_t CLEAR_IRQS = RX_DR | TX_DS | MAX_RT;
constexpr uint8_t ALL_PIPES = 0x3F;          // EN_RXADDR
constexpr uint8_t ADDRESS_WIDTH_5 = 0x03;    // SETUP_AW
constexpr uint8_t RETRANSMIT_MAX = 0xFF;     // SETUP_RETR: 4000 µs apart, 15 times
constexpr uint8_t STATUS_AFTER_SETUP = 0x0E; // the flags untouched, the read-only pipe bits as idle
constexpr uint8_t PIPE_PAYLOAD = 0x0A;       // RX_PW_P0 .. RX_PW_P5

constexpr uint8_t X5C_ADDRESS[ADDR_LEN] = {0x6D, 0x6A, 0x73, 0x73, 0x73};
constexpr uint8_t BIND_ADDRESS[ADDR_LEN] = {0xAB, 0xAC, 0xAD, 0xAE, 0xAF};
constexpr uint8_t BIND_PAYLOAD[15] = {0xF9, 0x96, 0x82, 0x1B, 0x20, 0x08, 0x08, 0xF2,
                                      0x7D, 0xEF, 0xFF, 0x00, 0x00, 0x00, 0x00};
constexpr uint8_t X5C_BIND_CHANNELS[16] = {0x27, 0x1B, 0x39, 0x28, 0x24, 0x22, 0x2E, 0x36,
                                           0x19, 0x21, 0x29, 0x14, 0x1E, 0x12, 0x2D, 0x18};
constexpr uint8_t X5C_DATA_CHANNELS[15] = {0x1D, 0x2F, 0x26, 0x3D, 0x15, 0x2B, 0x25, 0x24,
                                           0x27, 0x2C, 0x1C, 0x3E, 0x39, 0x2D, 0x22};
constexpr uint8_t STANDARD_BIND_CHANNELS[4] = {0x4B, 0x30, 0x40, 0x20};

uint8_t packet[MAX_PACKET];
uint8_t packet_size;
uint16_t counter;
uint32_t packet_counter;
uint8_t tx_power;
uint8_t throttle, rudder, elevator, aileron;
uint8_t flags;
uint8_t rx_tx_addr[ADDR_LEN];
uint8_t current_chan;
uint8_t chans[MAX_RF_CHANNELS];
uint8_t num_rf_channels;
uint8_t phase;
bool x5c_form; // the form chosen at start: an option change takes effect at the next start

bool x5c() { return x5c_form; }

// A switch channel (1-based) is on above 0; one the model does not send stays off.
bool on(unsigned ch) { return ch <= Model.num_channels && Channels[ch - 1] > 0; }

// -100 % .. 100 % as sign and magnitude: bit 7 the sign, bits 0-6 the magnitude 0..127.
uint8_t sign_magnitude(int32_t v) {
    if (v > CHAN_FULL_SCALE) v = CHAN_FULL_SCALE;
    if (v < -CHAN_FULL_SCALE) v = -CHAN_FULL_SCALE;
    const int32_t magnitude = (v < 0 ? -v : v) * 127 / CHAN_FULL_SCALE;
    return static_cast<uint8_t>((v < 0 ? 0x80 : 0) | magnitude);
}

void read_controls() {
    aileron = sign_magnitude(Channels[0]);
    elevator = sign_magnitude(Channels[1]);
    rudder = sign_magnitude(Channels[3]);
    // Throttle runs linearly from 0 at -100 % through 0x80 at the centre to 0xFF at +100 %.
    const uint8_t t = sign_magnitude(Channels[2]);
    throttle = static_cast<uint8_t>(t & 0x80 ? ~t : t - 0x80);
    flags = static_cast<uint8_t>((on(6) ? FLAG_CH6 : 0) | (on(8) ? FLAG_CH8 : 0) | (on(7) ? FLAG_CH7 : 0) |
                                 (on(9) ? FLAG_CH9 : 0));
}

uint8_t checksum() {
    uint8_t c = packet[0];
    for (unsigned i = 1; i + 1 < packet_size; i++)
        c = static_cast<uint8_t>(x5c() ? c + packet[i] : c ^ packet[i]);
    return x5c() ? c : static_cast<uint8_t>(c + 0x55);
}

uint8_t trim(uint8_t x) { return static_cast<uint8_t>(((x & 0x80 ? 0xFF - x : x + 0x80) >> 2) + 0x20); }

void build_x5c_packet(bool bind) {
    memset(packet, 0, X5C_PACKET);
    packet[7] = 0xAE;
    packet[8] = 0xA9;
    if (bind) {
        packet[14] = 0xC0;
        packet[15] = 0x17;
        return;
    }
    read_controls();
    packet[0] = throttle;
    packet[1] = rudder;
    packet[2] = elevator ^ 0x80;
    packet[3] = aileron;
    packet[4] = trim(rudder ^ 0x80);
    packet[5] = trim(elevator);
    packet[6] = trim(aileron ^ 0x80);
    packet[14] = static_cast<uint8_t>(0x04 | (flags & FLAG_CH8 ? 0x10 : 0) | (flags & FLAG_CH7 ? 0x08 : 0) |
                                      (flags & FLAG_CH6 ? 0x01 : 0));
    packet[15] = checksum();
}

void build_standard_packet(bool bind) {
    if (bind) {
        for (unsigned i = 0; i < ADDR_LEN; i++)
            packet[i] = rx_tx_addr[ADDR_LEN - 1 - i];
        packet[5] = packet[6] = packet[7] = 0xAA;
    } else {
        read_controls();
        packet[0] = throttle;
        packet[1] = elevator;
        packet[2] = rudder;
        packet[3] = aileron;
        packet[4] = static_cast<uint8_t>((flags & FLAG_CH8 ? 0x80 : 0) | (flags & FLAG_CH7 ? 0x40 : 0));
        packet[5] = static_cast<uint8_t>((elevator >> 2) | 0xC0);
        packet[6] = static_cast<uint8_t>((rudder >> 2) | (flags & FLAG_CH6 ? 0x40 : 0));
        packet[7] = static_cast<uint8_t>((aileron >> 2) | (flags & FLAG_CH9 ? 0x80 : 0));
    }
    packet[8] = 0;
    packet[9] = checksum();
}

void send_packet(bool bind) {
    if (x5c())
        build_x5c_packet(bind);
    else
        build_standard_packet(bind);
    NRF24L01_WriteReg(STATUS, CLEAR_IRQS);
    NRF24L01_WriteReg(CONFIG, CONFIG_TX_NO_DS_IRQ);
    NRF24L01_WriteReg(RF_CH, chans[current_chan]);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, packet_size);
    if (packet_counter++ % 2) current_chan = static_cast<uint8_t>((current_chan + 1) % num_rf_channels);
    if (tx_power != Model.tx_power) {
        tx_power = static_cast<uint8_t>(Model.tx_power);
        NRF24L01_SetPower(tx_power);
    }
}

void symax_init() {
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(RADIO_MODE_TX);
    NRF24L01_ReadReg(STATUS);
    NRF24L01_WriteReg(CONFIG, CONFIG_STANDBY);
    NRF24L01_WriteReg(EN_AA, 0x00); // no acknowledgements: the models never send any
    NRF24L01_WriteReg(EN_RXADDR, ALL_PIPES);
    NRF24L01_WriteReg(SETUP_AW, ADDRESS_WIDTH_5);
    NRF24L01_WriteReg(SETUP_RETR, RETRANSMIT_MAX);
    NRF24L01_WriteReg(RF_CH, 0x08);
    if (x5c()) {
        NRF24L01_SetBitrate(NRF24L01_BR_1M);
        packet_size = X5C_PACKET;
    } else {
        NRF24L01_SetBitrate(NRF24L01_BR_250K);
        packet_size = STANDARD_PACKET;
    }
    NRF24L01_SetPower(Model.tx_power);
    NRF24L01_WriteReg(STATUS, CLEAR_IRQS);
    NRF24L01_WriteReg(OBSERVE_TX, 0x00);
    NRF24L01_WriteReg(CD, 0x00);
    NRF24L01_WriteReg(RX_ADDR_P2, 0xC3);
    NRF24L01_WriteReg(RX_ADDR_P3, 0xC4);
    NRF24L01_WriteReg(RX_ADDR_P4, 0xC5);
    NRF24L01_WriteReg(RX_ADDR_P5, 0xC6);
    for (uint8_t reg = RX_PW_P0; reg <= RX_PW_P5; reg++)
        NRF24L01_WriteReg(reg, PIPE_PAYLOAD);
    NRF24L01_WriteReg(FIFO_STATUS, 0x00);
    NRF24L01_WriteRegisterMulti(TX_ADDR, x5c() ? X5C_ADDRESS : BIND_ADDRESS, ADDR_LEN);
    NRF24L01_ReadReg(STATUS);
    NRF24L01_FlushTx();
    NRF24L01_ReadReg(STATUS);
    NRF24L01_WriteReg(STATUS, STATUS_AFTER_SETUP);
    NRF24L01_ReadReg(CONFIG);
    NRF24L01_WriteReg(CONFIG, CONFIG_STANDBY);
    NRF24L01_WriteReg(CONFIG, CONFIG_TX);
}

// The model's address from the generator: the fixed id's bytes (lowest first) when it is set,
// then four zero bytes; four bytes taken from the state with a byte fed between takes.
void initialize_rx_tx_addr() {
    uint32_t state = ID_SEED;
    if (Model.fixed_id)
        for (unsigned i = 0; i < 4; i++)
            rand32_r(&state, static_cast<uint8_t>(Model.fixed_id >> (8 * i)));
    for (unsigned i = 0; i < 4; i++)
        rand32_r(&state, 0);
    rx_tx_addr[4] = 0xA2;
    for (uint8_t k = 0; k < 4; k++) {
        rx_tx_addr[k] = static_cast<uint8_t>(state);
        rand32_r(&state, k);
    }
}

void use_channels(const uint8_t *list, unsigned n) {
    memcpy(chans, list, n);
    num_rf_channels = static_cast<uint8_t>(n);
}

// The standard form's four data channels, from the low five bits of the address's first byte.
void set_channels(uint8_t a0) {
    constexpr uint8_t LOW[4] = {0x0A, 0x1A, 0x2A, 0x3A};
    constexpr uint8_t MIDDLE[4] = {0x2A, 0x0A, 0x42, 0x22};
    constexpr uint8_t HIGH[4] = {0x1A, 0x3A, 0x12, 0x32};
    constexpr uint8_t A30[4] = {0x21, 0x41, 0x18, 0x38};
    constexpr uint8_t A31[4] = {0x21, 0x41, 0x19, 0x39};
    unsigned a = a0 & 0x1F;
    num_rf_channels = 4;
    if (a <= 15) {
        if (a == 6) a = 7;
        for (unsigned i = 0; i < 4; i++)
            chans[i] = static_cast<uint8_t>(LOW[i] + a);
    } else if (a <= 23) {
        for (unsigned i = 0; i < 4; i++)
            chans[i] = static_cast<uint8_t>(MIDDLE[i] + (a & 7));
        if (a == 22) {
            chans[0]++;
            chans[1]++;
        }
    } else if (a <= 29) {
        for (unsigned i = 0; i < 4; i++)
            chans[i] = static_cast<uint8_t>(HIGH[i] + (a & 7));
    } else {
        memcpy(chans, a == 30 ? A30 : A31, 4);
    }
}

void symax_init1() {
    NRF24L01_FlushTx();
    NRF24L01_WriteReg(RF_CH, 0x08);
    NRF24L01_WritePayload(BIND_PAYLOAD, sizeof BIND_PAYLOAD);
    if (x5c()) {
        use_channels(X5C_BIND_CHANNELS, sizeof X5C_BIND_CHANNELS);
    } else {
        initialize_rx_tx_addr();
        use_channels(STANDARD_BIND_CHANNELS, sizeof STANDARD_BIND_CHANNELS);
    }
    current_chan = 0;
    packet_counter = 0;
}

void symax_init2() {
    if (x5c()) {
        use_channels(X5C_DATA_CHANNELS, sizeof X5C_DATA_CHANNELS);
    } else {
        set_channels(rx_tx_addr[0]);
        NRF24L01_WriteRegisterMulti(TX_ADDR, rx_tx_addr, ADDR_LEN);
    }
    current_chan = 0;
    packet_counter = 0;
}

uint16_t symax_callback() {
    switch (phase) {
    case PHASE_SETUP:
        symax_init1();
        phase = PHASE_BIND_FIRST;
        return SETUP_DELAY;
    case PHASE_BIND_FIRST:
        counter = BIND_PACKETS;
        phase = PHASE_BIND;
        send_packet(true);
        break;
    case PHASE_BIND:
        if (counter) {
            send_packet(true);
            counter--;
        } else {
            symax_init2();
            phase = PHASE_DATA;
            PROTOCOL_SetBindState(0);
        }
        break;
    default:
        send_packet(false);
        break;
    }
    return PACKET_PERIOD;
}

void initialize() {
    CLOCK_StopTimer();
    tx_power = static_cast<uint8_t>(Model.tx_power);
    packet_counter = 0;
    flags = 0;
    x5c_form = Model.proto_opts[0] == X5C_ON; // any other stored value is the standard form
    symax_init();
    phase = PHASE_SETUP;
    PROTOCOL_SetBindState(ROW.bind_time);
    CLOCK_StartTimer(FIRST_DELAY, symax_callback);
}

} // namespace

intptr_t SYMAX_Cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_INIT:
    case PCMD_BIND:
        initialize();
        return 0;
    case PCMD_DEINIT:
    case PCMD_MODULE_RESET:
        CLOCK_StopTimer();
        return NRF24L01_Reset() ? 1 : -1;
    default:
        return protocol_modules::answer(ROW, cmd);
    }
}
