// The radio chips behind the desktop's SPI bus, modelled from their data sheets: register files,
// transmit and receive buffers, the status each chip shows after a transmission, and queues of
// packets to receive. Register and field names are the firmware drivers' own.
#include "chips.h"

#include <cstring>

#include "firmware/protocol/spi/a7105.h"
#include "firmware/protocol/spi/cc2500.h"
#include "firmware/protocol/spi/cyrf6936.h"
#include "firmware/protocol/spi/nrf24l01.h"

namespace {

constexpr int NUM_CHIPS = 4;
constexpr size_t MAX_PACKET = 64;

struct Packet {
    uint8_t length;
    uint8_t bytes[MAX_PACKET];
};

// Packets waiting to be received by one chip.
struct Queue {
    Packet packets[CHIPS_QUEUE_DEPTH];
    size_t head, count;

    void clear() { head = count = 0; }
    const Packet *front() const { return count ? &packets[head] : nullptr; }
    void pop() {
        head = (head + 1) % CHIPS_QUEUE_DEPTH;
        count--;
    }
};
Queue queues[NUM_CHIPS];
constexpr size_t MAX_RECEIVED[NUM_CHIPS] = {cyrf6936::PACKET_LEN, a7105::FIFO_LEN, cc2500::FIFO_LEN,
                                            nrf24l01::PAYLOAD_MAX};

// A chip's register values at power-on.
template <size_t N> struct ResetTable {
    uint8_t v[N] = {};
};

// ---- CYRF6936 ----------------------------------------------------------------------------------

class Cyrf6936 {
  public:
    uint8_t mfg[cyrf6936::MFG_ID_LEN] = {};
    uint8_t noise[cyrf6936::RF_CHANNELS];

    Cyrf6936() {
        memset(noise, CHIPS_CYRF_NOISE_FLOOR, sizeof noise);
        power_on();
    }

    void power_on() {
        using namespace cyrf6936;
        memset(regs_, 0, sizeof regs_);
        regs_[FRAMING_CFG_ADR] = FRAMING_CFG_RESET;
        tx_length_ = rx_length_ = rx_read_ = 0;
        receiving_ = false;
    }

    void begin() {
        count_ = 0;
        deliver();
    }

    uint8_t transfer(uint8_t byte) {
        using namespace cyrf6936;
        if (count_++ == 0) {
            head_ = byte;
            addr_ = byte & SPI_ADDR_MASK;
            index_ = 0;
            return 0;
        }
        const uint8_t out = (head_ & SPI_WRITE) ? (write(addr_, byte), 0) : read(addr_);
        if (head_ & SPI_INC)
            addr_ = (addr_ + 1) & SPI_ADDR_MASK;
        else
            index_++;
        return out;
    }

  private:
    void write(unsigned reg, uint8_t v) {
        using namespace cyrf6936;
        switch (reg) {
        case TX_BUFFER_ADR:
            if (tx_length_ < PACKET_LEN) tx_[tx_length_++] = v;
            return;
        case MODE_OVERRIDE_ADR:
            if (v & RST) {
                power_on();
                return;
            }
            break;
        case TX_CTRL_ADR:
            if (v & TX_CLR) tx_length_ = 0;
            if (v & TX_GO) transmit();
            v &= static_cast<uint8_t>(~(TX_GO | TX_CLR));
            break;
        case RX_CTRL_ADR:
            regs_[reg] = v;
            if (v & RX_GO) start_receive();
            return;
        case XACT_CFG_ADR:
            if (v & FRC_END) end_receive();
            v &= static_cast<uint8_t>(~FRC_END);
            break;
        case TX_IRQ_STATUS_ADR: // read-only
        case RX_BUFFER_ADR:
            return;
        case RX_IRQ_STATUS_ADR:
            if (v & RXOW_IRQ) regs_[reg] &= static_cast<uint8_t>(~RXOW_IRQ);
            return;
        default:
            break;
        }
        regs_[reg] = v;
    }

    uint8_t read(unsigned reg) {
        using namespace cyrf6936;
        switch (reg) {
        case TX_IRQ_STATUS_ADR: {
            const uint8_t v = regs_[reg];
            regs_[reg] &= static_cast<uint8_t>(~(TXC_IRQ | TXE_IRQ));
            return v;
        }
        case RX_IRQ_STATUS_ADR: {
            const unsigned left = rx_length_ - rx_read_;
            uint8_t v = regs_[reg];
            if (left >= 1) v |= RXB1_IRQ;
            if (left >= 8) v |= RXB8_IRQ;
            if (left >= 16) v |= RXB16_IRQ;
            regs_[reg] &= static_cast<uint8_t>(~(RXC_IRQ | RXE_IRQ));
            return v;
        }
        case RX_BUFFER_ADR:
            return rx_read_ < rx_length_ ? rx_[rx_read_++] : 0;
        case RSSI_ADR: {
            const uint8_t ch = regs_[CHANNEL_ADR];
            return ch < RF_CHANNELS ? noise[ch] & RSSI_LVL_MASK : 0;
        }
        case MFG_ID_ADR:
            return regs_[MFG_ID_ADR] == MFG_ID_ON && index_ < MFG_ID_LEN ? mfg[index_] : 0;
        default:
            return regs_[reg];
        }
    }

    // The packet goes out at once: the buffer is empty and the transmission complete.
    void transmit() {
        using namespace cyrf6936;
        tx_length_ = 0;
        regs_[TX_IRQ_STATUS_ADR] = static_cast<uint8_t>((regs_[TX_IRQ_STATUS_ADR] & (OS_IRQ | LV_IRQ)) |
                                                        TXB15_IRQ | TXB8_IRQ | TXB0_IRQ | TXC_IRQ);
    }

    void start_receive() {
        receiving_ = true;
        rx_length_ = rx_read_ = 0;
        regs_[cyrf6936::RX_COUNT_ADR] = 0;
        deliver();
    }

    void end_receive() {
        receiving_ = false;
        regs_[cyrf6936::RX_CTRL_ADR] &= static_cast<uint8_t>(~cyrf6936::RX_GO);
    }

    // A queued packet arrives while the receiver runs: it ends the reception.
    void deliver() {
        using namespace cyrf6936;
        const Packet *p = queues[0].front();
        if (!receiving_ || !p) return;
        memcpy(rx_, p->bytes, p->length);
        rx_length_ = p->length;
        rx_read_ = 0;
        regs_[RX_COUNT_ADR] = p->length;
        regs_[RX_LENGTH_ADR] = p->length;
        regs_[RX_IRQ_STATUS_ADR] |= RXC_IRQ;
        queues[0].pop();
        end_receive();
    }

    uint8_t regs_[64];
    uint8_t tx_[cyrf6936::PACKET_LEN];
    uint8_t rx_[cyrf6936::PACKET_LEN];
    unsigned tx_length_, rx_length_, rx_read_;
    bool receiving_;
    unsigned count_ = 0, addr_ = 0, index_ = 0;
    uint8_t head_ = 0;
};

// ---- A7105 -------------------------------------------------------------------------------------

class A7105 {
  public:
    A7105() { power_on(); }

    void power_on() {
        memset(regs_, 0, sizeof regs_);
        regs_[a7105::PLL_II] = a7105::PLL_II_RESET;
        tx_length_ = rx_length_ = rx_read_ = 0;
        receiving_ = last_tx_ = unread_ = false;
    }

    void begin() {
        count_ = 0;
        have_header_ = false;
        deliver();
    }

    uint8_t transfer(uint8_t byte) {
        using namespace a7105;
        count_++;
        if (!have_header_) {
            if (byte & STROBE_BIT) { // strobes, any number before a register access
                strobe(byte);
                return 0;
            }
            have_header_ = true;
            head_ = byte;
            index_ = 0;
            return 0;
        }
        if (!(head_ & SPI_READ)) write(head_ & SPI_ADDR_MASK, byte);
        return 0;
    }

    uint8_t read3wire() {
        if (!have_header_ || !(head_ & a7105::SPI_READ)) return 0;
        return read(head_ & a7105::SPI_ADDR_MASK);
    }

  private:
    void write(unsigned reg, uint8_t v) {
        using namespace a7105;
        switch (reg) {
        case MODE:
            power_on();
            break;
        case FIFO_DATA:
            if (tx_length_ < FIFO_LEN) tx_[tx_length_++] = v;
            break;
        case ID_DATA:
            if (index_ < 4) id_[index_] = v;
            break;
        case CALC: // the calibrations asked for end at once: the bits read back clear
            break;
        default:
            if (reg < sizeof regs_ && index_ == 0) regs_[reg] = v;
            break;
        }
        index_++;
    }

    uint8_t read(unsigned reg) {
        using namespace a7105;
        switch (reg) {
        case MODE: // the chip's state: the crystal runs from standby on
            // After a transmit, a packet received before it and not yet read shows as 0x1B.
            if (last_tx_ && unread_) return static_cast<uint8_t>(CER | XER | TRSR | TRER);
            return static_cast<uint8_t>(XER | (receiving_ ? PLLER | TRER : 0) | (last_tx_ ? TRSR : 0));
        case FIFO_DATA:
            unread_ = false;
            return rx_read_ < rx_length_ ? rx_[rx_read_++] : 0;
        case ID_DATA:
            return index_ < 4 ? id_[index_++] : 0;
        // The calibration results: every calibration passes, so no failure flag is set.
        case IF_CALIB_I:
            return regs_[reg] & ~FBCF.mask;
        case VCO_CURCAL:
            return regs_[reg] & ~VCCF.mask;
        case VCO_SBCAL_I:
            return regs_[reg] & ~VBCF.mask;
        default:
            return reg < sizeof regs_ ? regs_[reg] : 0;
        }
    }

    void strobe(uint8_t command) {
        using namespace a7105;
        switch (command & STROBE_MASK) {
        case STROBE_TX: // sent at once; back in standby, TRER clear
            receiving_ = false;
            last_tx_ = true;
            break;
        case STROBE_RX: // a new reception: the FIFO holds only what it brings
            receiving_ = true;
            last_tx_ = false;
            rx_length_ = rx_read_ = 0;
            unread_ = false;
            deliver();
            break;
        case STROBE_RST_WRPTR:
            tx_length_ = 0;
            break;
        case STROBE_RST_RDPTR:
            rx_read_ = 0;
            break;
        default: // sleep, idle, standby, synthesizer: no reception
            receiving_ = false;
            break;
        }
    }

    // A queued packet ends the reception (TRER clear, CRC good) and waits in the FIFO.
    void deliver() {
        const Packet *p = queues[1].front();
        if (!receiving_ || !p) return;
        memcpy(rx_, p->bytes, p->length);
        rx_length_ = p->length;
        rx_read_ = 0;
        receiving_ = false;
        unread_ = true;
        queues[1].pop();
    }

    uint8_t regs_[a7105::FILTER_TEST + 1];
    uint8_t id_[4] = {};
    uint8_t tx_[a7105::FIFO_LEN], rx_[a7105::FIFO_LEN];
    unsigned tx_length_, rx_length_, rx_read_;
    bool receiving_, last_tx_;
    bool unread_; // a received packet waits in the FIFO, none of it read yet
    unsigned count_ = 0, index_ = 0;
    bool have_header_ = false;
    uint8_t head_ = 0;
};

// ---- CC2500 ------------------------------------------------------------------------------------

// Power-on values of the configuration registers the model keeps; the others start at 0.
constexpr ResetTable<cc2500::TEST0 + 1> CC2500_RESET = [] {
    using namespace cc2500;
    ResetTable<TEST0 + 1> t;
    t.v[IOCFG2] = 0x29; // GDO2: chip ready
    t.v[IOCFG1] = 0x2E; // GDO1: high impedance
    t.v[IOCFG0] = 0x3F; // GDO0: crystal clock / 192
    t.v[PKTLEN] = 0xFF;
    t.v[PKTCTRL1] = APPEND_STATUS;
    t.v[PKTCTRL0] = 0x45; // whitening, CRC, variable length
    t.v[FREQ1] = FREQ1_RESET;
    t.v[MCSM1] = 0x30; // clear channel when not receiving; idle after receive and transmit
    return t;
}();

class Cc2500 {
  public:
    Cc2500() { power_on(); }

    void power_on() {
        using namespace cc2500;
        memcpy(regs_, CC2500_RESET.v, sizeof regs_);
        memset(patable_, 0, sizeof patable_);
        tx_length_ = rx_length_ = rx_read_ = 0;
        state_ = MARCSTATE_IDLE;
    }

    void begin() {
        header_next_ = true;
        deliver();
    }

    uint8_t transfer(uint8_t byte) {
        using namespace cc2500;
        if (header_next_) {
            head_ = byte;
            addr_ = byte & ADDR_MASK;
            table_index_ = 0;
            const uint8_t status = status_byte(byte & READ_SINGLE);
            if (addr_ >= SRES && addr_ <= SNOP && !(byte & WRITE_BURST)) {
                strobe(addr_);
                return status;
            }
            header_next_ = false;
            return status;
        }
        const bool burst = head_ & WRITE_BURST;
        uint8_t out;
        if (head_ & READ_SINGLE) {
            out = read(addr_, burst);
        } else {
            write(addr_, byte);
            out = status_byte(false);
        }
        if (!burst)
            header_next_ = true;
        else if (addr_ < PATABLE)
            addr_++;
        return out;
    }

  private:
    // CHIP_RDYn low, the state, and the bytes free in the transmit FIFO (writes) or waiting in the
    // receive FIFO (reads), at most 15.
    uint8_t status_byte(bool reading) const {
        using namespace cc2500;
        unsigned fifo = reading ? rx_length_ - rx_read_ : FIFO_LEN - tx_length_;
        if (fifo > 15) fifo = 15;
        return static_cast<uint8_t>(status_state(state_) | fifo);
    }

    void write(unsigned addr, uint8_t v) {
        using namespace cc2500;
        if (addr == FIFO) {
            if (tx_length_ < FIFO_LEN) tx_[tx_length_++] = v;
        } else if (addr == PATABLE) {
            patable_[table_index_++ % 8] = v;
        } else if (addr < sizeof regs_) {
            regs_[addr] = v;
        }
    }

    uint8_t read(unsigned addr, bool burst) {
        using namespace cc2500;
        if (addr == FIFO) return rx_read_ < rx_length_ ? rx_[rx_read_++] : 0;
        if (addr == PATABLE) return patable_[table_index_++ % 8];
        if (addr < sizeof regs_) return regs_[addr];
        if (!burst) return 0;
        switch (addr) { // status registers
        case PARTNUM:
            return PARTNUM_CC2500;
        case VERSION:
            return VERSION_CC2500;
        case MARCSTATE:
            return state_;
        case TXBYTES:
            return static_cast<uint8_t>(tx_length_ |
                                        (state_ == MARCSTATE_TXFIFO_UNDERFLOW ? FIFO_UNDERFLOW : 0));
        case RXBYTES:
            return static_cast<uint8_t>((rx_length_ - rx_read_) |
                                        (state_ == MARCSTATE_RXFIFO_OVERFLOW ? FIFO_OVERFLOW : 0));
        default:
            return 0;
        }
    }

    void strobe(unsigned command) {
        using namespace cc2500;
        switch (command) {
        case SRES:
            power_on();
            break;
        case STX:
            if (!tx_length_) {
                state_ = MARCSTATE_TXFIFO_UNDERFLOW;
                break;
            }
            tx_length_ = 0; // sent at once; then the state MCSM1's TXOFF_MODE names
            enter(off_state((regs_[MCSM1] & TXOFF_MODE_MASK) >> TXOFF_MODE_SHIFT));
            break;
        case SRX:
            enter(MARCSTATE_RX);
            break;
        case SFSTXON:
            state_ = MARCSTATE_FSTXON;
            break;
        case SFTX:
            tx_length_ = 0;
            if (state_ == MARCSTATE_TXFIFO_UNDERFLOW) state_ = MARCSTATE_IDLE;
            break;
        case SFRX:
            rx_length_ = rx_read_ = 0;
            if (state_ == MARCSTATE_RXFIFO_OVERFLOW) state_ = MARCSTATE_IDLE;
            break;
        case SCAL: // calibrates from idle only, as the data sheet allows
            if (state_ == MARCSTATE_IDLE) calibrate();
            state_ = MARCSTATE_IDLE;
            break;
        case SIDLE:
        case SXOFF:
        case SPWD:
            state_ = MARCSTATE_IDLE;
            break;
        default: // SWOR, SWORRST, SNOP
            break;
        }
    }

    // The synthesizer frequency of the channel registers, in kHz: FREQ and CHANNR times the
    // spacing, in steps of fxosc / 2^16 (the spacing word counts quarters of a step).
    uint32_t frequency_khz() const {
        using namespace cc2500;
        const uint64_t freq = uint64_t{regs_[FREQ2]} << 16 | regs_[FREQ1] << 8 | regs_[FREQ0];
        const uint64_t spacing = uint64_t{256u + regs_[MDMCFG0]} << (regs_[MDMCFG1] & CHANSPC_E_MASK);
        return static_cast<uint32_t>((freq * 4 + regs_[CHANNR] * spacing) * XOSC_KHZ >> 18);
    }

    // A calibration from idle writes its results into FSCAL3 (when the charge-pump calibration is
    // enabled), FSCAL2 and FSCAL1 and leaves their other bits. The model's results move linearly
    // across the band, so each channel reads back its own: the capacitor array setting falls by
    // one per 2 MHz from 48 at 2400 MHz, the charge-pump current rises by one per 25 MHz from 8
    // and the VCO current by one per 40 MHz from 10 (a real part's values depend on the part and
    // its temperature).
    void calibrate() {
        using namespace cc2500;
        const int32_t above = static_cast<int32_t>(frequency_khz()) - 2400000;
        auto result = [](int32_t v, uint8_t mask) {
            return static_cast<uint8_t>(v < 0 ? 0 : v > mask ? mask : v);
        };
        if (regs_[FSCAL3] & CHP_CURR_CAL_EN_MASK)
            regs_[FSCAL3] = static_cast<uint8_t>((regs_[FSCAL3] & ~FSCAL3_RESULT_MASK) |
                                                 result(8 + above / 25000, FSCAL3_RESULT_MASK));
        regs_[FSCAL2] = static_cast<uint8_t>((regs_[FSCAL2] & ~FSCAL2_RESULT_MASK) |
                                             result(10 + above / 40000, FSCAL2_RESULT_MASK));
        regs_[FSCAL1] = static_cast<uint8_t>((regs_[FSCAL1] & ~FSCAL1_RESULT_MASK) |
                                             result(48 - above / 2000, FSCAL1_RESULT_MASK));
    }
    static constexpr uint64_t XOSC_KHZ = 26000;

    static uint8_t off_state(unsigned mode) {
        using namespace cc2500;
        constexpr uint8_t STATES[4] = {MARCSTATE_IDLE, MARCSTATE_FSTXON, MARCSTATE_TX, MARCSTATE_RX};
        return STATES[mode & 3];
    }

    void enter(uint8_t state) {
        state_ = state;
        if (state == cc2500::MARCSTATE_RX) deliver();
    }

    // A queued packet lands in the receive FIFO; then the state MCSM1's RXOFF_MODE names.
    void deliver() {
        using namespace cc2500;
        const Packet *p = queues[2].front();
        if (state_ != MARCSTATE_RX || !p) return;
        if (rx_length_ + p->length > FIFO_LEN) {
            state_ = MARCSTATE_RXFIFO_OVERFLOW;
            return;
        }
        memcpy(rx_ + rx_length_, p->bytes, p->length);
        rx_length_ += p->length;
        queues[2].pop();
        state_ = off_state((regs_[MCSM1] & RXOFF_MODE_MASK) >> RXOFF_MODE_SHIFT);
    }

    uint8_t regs_[cc2500::TEST0 + 1];
    uint8_t patable_[8];
    uint8_t tx_[cc2500::FIFO_LEN], rx_[cc2500::FIFO_LEN];
    unsigned tx_length_, rx_length_, rx_read_;
    uint8_t state_;
    bool header_next_ = true;
    uint8_t head_ = 0;
    unsigned addr_ = 0, table_index_ = 0;
};

// ---- NRF24L01 ----------------------------------------------------------------------------------

// Power-on values of the one-byte registers (the address registers apart).
constexpr ResetTable<nrf24l01::FEATURE + 1> NRF24L01_RESET = [] {
    using namespace nrf24l01;
    ResetTable<FEATURE + 1> t;
    t.v[CONFIG] = EN_CRC;
    t.v[EN_AA] = 0x3F;     // auto acknowledgement on every pipe
    t.v[EN_RXADDR] = 0x03; // pipes 0 and 1
    t.v[SETUP_AW] = 0x03;  // 5-byte addresses
    t.v[SETUP_RETR] = 0x03;
    t.v[RF_CH] = 0x02;
    t.v[RF_SETUP] = RF_SETUP_INIT;
    t.v[STATUS] = 0x0E;
    t.v[FIFO_STATUS] = TX_EMPTY | RX_EMPTY;
    return t;
}();
constexpr uint8_t NRF24L01_ADDR_P0_RESET = 0xE7; // each byte of RX_ADDR_P0 and TX_ADDR
constexpr uint8_t NRF24L01_ADDR_P1_RESET = 0xC2;

class Nrf24l01 {
  public:
    Nrf24l01() { power_on(); }

    void power_on() {
        using namespace nrf24l01;
        memcpy(regs_, NRF24L01_RESET.v, sizeof regs_);
        for (unsigned i = 0; i < ADDR_LEN; i++) {
            addr_[0][i] = NRF24L01_ADDR_P0_RESET;
            addr_[1][i] = NRF24L01_ADDR_P1_RESET;
            addr_[2][i] = NRF24L01_ADDR_P0_RESET; // TX_ADDR
        }
        tx_count_ = rx_count_ = 0;
    }

    void begin() {
        count_ = 0;
        payload_length_ = 0;
        deliver();
    }

    uint8_t transfer(uint8_t byte) {
        using namespace nrf24l01;
        if (count_++ == 0) {
            cmd_ = byte;
            const uint8_t status = status_reg();
            if (cmd_ == FLUSH_TX) tx_count_ = 0;
            if (cmd_ == FLUSH_RX) rx_count_ = 0;
            return status;
        }
        const unsigned index = count_ - 2;
        if ((cmd_ & ~REGISTER_MASK) == R_REGISTER) return read(cmd_ & REGISTER_MASK, index);
        if ((cmd_ & ~REGISTER_MASK) == W_REGISTER) {
            write(cmd_ & REGISTER_MASK, index, byte);
            return 0;
        }
        if (is_tx_payload(cmd_)) {
            if (payload_length_ < PAYLOAD_MAX) payload_[payload_length_++] = byte;
            return 0;
        }
        if (cmd_ == R_RX_PAYLOAD) return rx_count_ && index < PAYLOAD_MAX ? rx_[0].bytes[index] : 0;
        if (cmd_ == R_RX_PL_WID) return rx_count_ ? rx_[0].length : 0;
        return 0;
    }

    // The command takes effect as the select goes high.
    void end() {
        using namespace nrf24l01;
        if (is_tx_payload(cmd_) && payload_length_ && tx_count_ < FIFO_DEPTH) {
            Fifo &f = tx_[tx_count_++];
            f.length = static_cast<uint8_t>(payload_length_);
            memcpy(f.bytes, payload_, payload_length_);
            f.no_ack = cmd_ == W_TX_PAYLOAD_NOACK;
            send();
        } else if (cmd_ == R_RX_PAYLOAD && count_ > 1 && rx_count_) {
            for (unsigned i = 1; i < rx_count_; i++)
                rx_[i - 1] = rx_[i];
            rx_count_--;
        }
        count_ = 0;
    }

  private:
    struct Fifo {
        uint8_t length;
        uint8_t bytes[nrf24l01::PAYLOAD_MAX];
        bool no_ack;
    };

    static bool is_tx_payload(uint8_t cmd) {
        using namespace nrf24l01;
        return cmd == W_TX_PAYLOAD || cmd == W_TX_PAYLOAD_NOACK;
    }

    uint8_t status_reg() const {
        using namespace nrf24l01;
        const uint8_t pipe = rx_count_ ? RX_P_NO_PIPE0 : RX_P_NO_EMPTY;
        return static_cast<uint8_t>((regs_[STATUS] & (RX_DR | TX_DS | MAX_RT)) | pipe |
                                    (tx_count_ == FIFO_DEPTH ? TX_FULL : 0));
    }

    uint8_t *address(unsigned reg) {
        using namespace nrf24l01;
        return reg == RX_ADDR_P0   ? addr_[0]
               : reg == RX_ADDR_P1 ? addr_[1]
               : reg == TX_ADDR    ? addr_[2]
                                   : nullptr;
    }

    uint8_t read(unsigned reg, unsigned index) {
        using namespace nrf24l01;
        if (uint8_t *a = address(reg)) return index < ADDR_LEN ? a[index] : 0;
        if (reg == STATUS) return status_reg();
        if (reg == FIFO_STATUS)
            return static_cast<uint8_t>((tx_count_ == FIFO_DEPTH ? FIFO_TX_FULL : 0) |
                                        (tx_count_ ? 0 : TX_EMPTY) | (rx_count_ == FIFO_DEPTH ? RX_FULL : 0) |
                                        (rx_count_ ? 0 : RX_EMPTY));
        return reg < sizeof regs_ ? regs_[reg] : 0;
    }

    void write(unsigned reg, unsigned index, uint8_t v) {
        using namespace nrf24l01;
        if (uint8_t *a = address(reg)) {
            if (index < ADDR_LEN) a[index] = v;
            return;
        }
        if (index || reg >= sizeof regs_) return;
        switch (reg) {
        case STATUS: // the interrupt flags clear where 1 is written
            regs_[STATUS] &= static_cast<uint8_t>(~(v & (RX_DR | TX_DS | MAX_RT)));
            send();
            return;
        case FIFO_STATUS:
        case OBSERVE_TX:
        case CD:
            return;
        case CONFIG:
            regs_[reg] = v;
            send();
            deliver();
            return;
        default:
            regs_[reg] = v;
            return;
        }
    }

    // A powered-up transmitter sends what its FIFO holds at once. The chip-enable line is a line of
    // the module switch, which the model does not follow: powered up counts as enabled. A payload
    // that waits for an acknowledgement gets none (nothing answers): MAX_RT, and it stays.
    void send() {
        using namespace nrf24l01;
        const uint8_t config = regs_[CONFIG];
        while ((config & PWR_UP) && !(config & PRIM_RX) && tx_count_ && !(regs_[STATUS] & MAX_RT)) {
            if ((regs_[EN_AA] & ENAA_P0) && !tx_[0].no_ack) {
                regs_[STATUS] |= MAX_RT;
                return;
            }
            for (unsigned i = 1; i < tx_count_; i++)
                tx_[i - 1] = tx_[i];
            tx_count_--;
            regs_[STATUS] |= TX_DS;
        }
    }

    // A powered-up receiver takes the queued packets its FIFO has room for.
    void deliver() {
        using namespace nrf24l01;
        const uint8_t config = regs_[CONFIG];
        if (!(config & PWR_UP) || !(config & PRIM_RX)) return;
        while (const Packet *p = queues[3].front()) {
            if (rx_count_ == FIFO_DEPTH) return;
            Fifo &f = rx_[rx_count_++];
            f.length = p->length;
            memcpy(f.bytes, p->bytes, p->length);
            f.no_ack = false;
            queues[3].pop();
            regs_[STATUS] |= RX_DR;
        }
    }

    uint8_t regs_[nrf24l01::FEATURE + 1];
    uint8_t addr_[3][nrf24l01::ADDR_LEN];
    Fifo tx_[nrf24l01::FIFO_DEPTH], rx_[nrf24l01::FIFO_DEPTH];
    unsigned tx_count_, rx_count_;
    unsigned count_ = 0, payload_length_ = 0;
    uint8_t cmd_ = 0;
    uint8_t payload_[nrf24l01::PAYLOAD_MAX];
};

Cyrf6936 cyrf;
A7105 a7105_chip;
Cc2500 cc2500_chip;
Nrf24l01 nrf;

} // namespace

void CHIPS_Select(int module, bool selected) {
    switch (module) {
    case 0:
        if (selected) cyrf.begin();
        break;
    case 1:
        if (selected) a7105_chip.begin();
        break;
    case 2:
        if (selected) cc2500_chip.begin();
        break;
    case 3:
        if (selected)
            nrf.begin();
        else
            nrf.end();
        break;
    default:
        break;
    }
}

uint8_t CHIPS_Transfer(int module, uint8_t byte) {
    switch (module) {
    case 0:
        return cyrf.transfer(byte);
    case 1:
        return a7105_chip.transfer(byte);
    case 2:
        return cc2500_chip.transfer(byte);
    case 3:
        return nrf.transfer(byte);
    default:
        return byte;
    }
}

uint8_t CHIPS_Read3Wire(int module) { return module == 1 ? a7105_chip.read3wire() : 0; }

void CHIPS_PowerOn() {
    cyrf.power_on();
    a7105_chip.power_on();
    cc2500_chip.power_on();
    nrf.power_on();
    for (auto &q : queues)
        q.clear();
}

bool CHIPS_QueueReceived(int module, const uint8_t *data, size_t length) {
    if (module < 0 || module >= NUM_CHIPS || !length || length > MAX_RECEIVED[module]) return false;
    Queue &q = queues[module];
    if (q.count == CHIPS_QUEUE_DEPTH) return false;
    Packet &p = q.packets[(q.head + q.count) % CHIPS_QUEUE_DEPTH];
    p.length = static_cast<uint8_t>(length);
    memcpy(p.bytes, data, length);
    q.count++;
    return true;
}

size_t CHIPS_Queued(int module) { return module >= 0 && module < NUM_CHIPS ? queues[module].count : 0; }

void CHIPS_ClearQueue(int module) {
    if (module >= 0 && module < NUM_CHIPS) queues[module].clear();
}

size_t CHIPS_MaxReceived(int module) { return module >= 0 && module < NUM_CHIPS ? MAX_RECEIVED[module] : 0; }

void CHIPS_SetCyrfMfgId(const uint8_t id[6]) { memcpy(cyrf.mfg, id, sizeof cyrf.mfg); }

void CHIPS_SetCyrfNoise(unsigned channel, uint8_t level) {
    if (channel < cyrf6936::RF_CHANNELS) cyrf.noise[channel] = level;
}

void CHIPS_ClearCyrfNoise() { memset(cyrf.noise, CHIPS_CYRF_NOISE_FLOOR, sizeof cyrf.noise); }
