// The desktop's radio hardware (the SPI bus, chip selects, module switch and chip presence) and
// the RF capture with its per-chip decoders.
#include "radio.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "firmware/config/tx.h"
#include "firmware/target.h"

namespace {

constexpr int NUM_CHIPS = 4;
constexpr int NUM_PIN_MODULES = 5;
constexpr int NUM_PIN_STATES = 2;
const char *const CHIP_NAME[NUM_CHIPS] = {"CYRF6936", "A7105", "CC2500", "NRF24L01"};

// A transaction in fixed storage, so the interrupt side never allocates.
struct Record {
    RadioTransaction::Kind kind;
    uint8_t module;
    uint8_t config;
    uint16_t length;
    uint32_t ms;
    unsigned mask, value;
    uint8_t bytes[RADIO_MAX_BYTES];
};

struct OpenTransaction {
    bool active;
    uint32_t ms;
    uint16_t length;
    uint8_t bytes[RADIO_MAX_BYTES];
};
OpenTransaction open_tx[NUM_CHIPS];

enum CaptureMode { CAPTURE_OFF, CAPTURE_SYNC, CAPTURE_THREADED };
CaptureMode capture_mode = CAPTURE_OFF;
RadioCaptureOptions options;

// Single-threaded capture.
RadioDecoder sync_decoder;
std::vector<RadioTransaction> kept_transactions;
std::string pending_events;
size_t pending_count;
size_t dropped_events;

// Threaded capture: a single-producer ring (the firmware's main loop and its timer interrupt never
// run at the same time) drained by the writer thread.
constexpr size_t RING_SIZE = 4096;
Record ring[RING_SIZE];
std::atomic<size_t> ring_head, ring_tail;
std::atomic<unsigned> ring_lost;
std::atomic<bool> writer_stop;
std::thread writer;
bool atexit_registered;

// Test hooks.
RadioResponder responder;
void *responder_context;
RadioPresence presence[NUM_CHIPS];
int pin_config[NUM_PIN_MODULES][NUM_PIN_STATES];

RadioTransaction to_transaction(const Record &r) {
    RadioTransaction t;
    t.kind = r.kind;
    t.ms = r.ms;
    t.module = r.module;
    t.config = r.config;
    t.bytes.assign(r.bytes, r.bytes + r.length);
    t.mask = r.mask;
    t.value = r.value;
    return t;
}

void write_lines(FILE *f, const std::vector<std::string> &lines) {
    for (const auto &l : lines) {
        fputs(l.c_str(), f);
        fputc('\n', f);
    }
}

void handle_sync(const Record &r) {
    RadioTransaction t = to_transaction(r);
    std::vector<std::string> lines;
    sync_decoder.decode(t, lines);
    if (options.log) write_lines(options.log, lines);
    if (options.keep_events)
        for (const auto &l : lines) {
            if (pending_count >= RADIO_MAX_PENDING_EVENTS) {
                dropped_events++;
                continue;
            }
            pending_events += l;
            pending_events += '\n';
            pending_count++;
        }
    if (options.keep_transactions) kept_transactions.push_back(std::move(t));
}

// Called on the interrupt side in the window: no allocation, no stdio.
void push_ring(const Record &r) {
    const size_t head = ring_head.load(std::memory_order_relaxed);
    if (head - ring_tail.load(std::memory_order_acquire) >= RING_SIZE) {
        ring_lost.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ring[head % RING_SIZE] = r;
    ring_head.store(head + 1, std::memory_order_release);
}

void finish(const Record &r) {
    if (capture_mode == CAPTURE_SYNC)
        handle_sync(r);
    else if (capture_mode == CAPTURE_THREADED)
        push_ring(r);
}

void drain_ring(RadioDecoder &decoder) {
    size_t tail = ring_tail.load(std::memory_order_relaxed);
    const size_t head = ring_head.load(std::memory_order_acquire);
    std::vector<std::string> lines;
    for (; tail != head; tail++) {
        lines.clear();
        decoder.decode(to_transaction(ring[tail % RING_SIZE]), lines);
        if (options.log) write_lines(options.log, lines);
        ring_tail.store(tail + 1, std::memory_order_release);
    }
}

void writer_main() {
    RadioDecoder decoder;
    for (;;) {
        const bool stopping = writer_stop.load();
        drain_ring(decoder);
        if (stopping) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (options.log) {
        if (const unsigned lost = ring_lost.load())
            fprintf(options.log, "# %u transactions lost: the log writer fell behind\n", lost);
        fflush(options.log);
    }
}

int first_selected() {
    for (int m = 0; m < NUM_CHIPS; m++)
        if (open_tx[m].active) return m;
    return -1;
}

// ---- decoding helpers ------------------------------------------------------------------------

std::string hex(const uint8_t *data, size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(length * 2);
    for (size_t i = 0; i < length; i++) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
    return s;
}

std::string hex1(unsigned v) {
    const uint8_t b = static_cast<uint8_t>(v);
    return hex(&b, 1);
}

} // namespace

// ---- the hardware functions --------------------------------------------------------------------

void SPI_ProtoSelect(int module, bool selected) {
    if (module < 0 || module >= NUM_CHIPS) return;
    OpenTransaction &o = open_tx[module];
    if (selected) {
        if (o.active) return; // selected twice: the transaction goes on
        o.active = true;
        o.length = 0;
        o.ms = capture_mode != CAPTURE_OFF ? CLOCK_getms() : 0;
        return;
    }
    if (!o.active) return;
    o.active = false;
    if (capture_mode == CAPTURE_OFF) return;
    Record r;
    r.kind = RadioTransaction::CHIP;
    r.module = static_cast<uint8_t>(module);
    r.config = Transmitter.module_config[module];
    r.length = o.length;
    r.ms = o.ms;
    r.mask = r.value = 0;
    for (unsigned i = 0; i < o.length; i++)
        r.bytes[i] = o.bytes[i];
    finish(r);
}

uint8_t PROTOSPI_xfer(uint8_t byte) {
    for (auto &o : open_tx)
        if (o.active && o.length < RADIO_MAX_BYTES) o.bytes[o.length++] = byte;
    if (!responder) return byte;
    const int m = first_selected();
    return responder(responder_context, m, m >= 0 ? open_tx[m].bytes : nullptr,
                     m >= 0 ? open_tx[m].length : 0, false);
}

uint8_t PROTOSPI_read3wire() {
    if (!responder) return 0;
    const int m = first_selected();
    return responder(responder_context, m, m >= 0 ? open_tx[m].bytes : nullptr,
                     m >= 0 ? open_tx[m].length : 0, true);
}

int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low) {
    if (capture_mode != CAPTURE_OFF) {
        Record r;
        r.kind = RadioTransaction::SWITCH;
        r.module = 4;
        r.config = 0;
        r.length = 0;
        r.ms = CLOCK_getms();
        r.mask = csn_high;
        r.value = csn_low;
        finish(r);
    }
    return 1;
}

int SPI_ProtoGetPinConfig(int module, int state) {
    if (module < 0 || module >= NUM_PIN_MODULES || state < 0 || state >= NUM_PIN_STATES) return 0;
    return pin_config[module][state];
}

int SPI_ProtoChipPresent(int module, int id_matched) {
    if (module < 0 || module >= NUM_CHIPS) return 0;
    switch (presence[module]) {
    case RADIO_CHIP_ABSENT:
        return 0;
    case RADIO_CHIP_AS_READ:
        return id_matched ? 1 : 0;
    default:
        return 1;
    }
}

// ---- capture control ---------------------------------------------------------------------------

void RADIO_CaptureStop() {
    if (capture_mode == CAPTURE_THREADED) {
        writer_stop.store(true);
        if (writer.joinable()) writer.join();
    }
    capture_mode = CAPTURE_OFF;
}

void RADIO_CaptureStart(const RadioCaptureOptions &o) {
    RADIO_CaptureStop();
    options = o;
    sync_decoder = RadioDecoder();
    kept_transactions.clear();
    pending_events.clear();
    pending_count = 0;
    dropped_events = 0;
    for (auto &t : open_tx)
        t.active = false;
    if (!o.threaded) {
        capture_mode = CAPTURE_SYNC;
        return;
    }
    options.keep_events = options.keep_transactions = false;
    ring_head = 0;
    ring_tail = 0;
    ring_lost = 0;
    writer_stop = false;
    capture_mode = CAPTURE_THREADED;
    // The writer never takes the signals the window's clock sends the firmware thread.
    sigset_t all, old_mask;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_mask);
    writer = std::thread(writer_main);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    if (!atexit_registered) {
        atexit_registered = true;
        atexit(RADIO_CaptureStop);
    }
}

void RADIO_HostStart(bool headless, FILE *log) {
    if (headless) {
        RadioCaptureOptions o;
        o.keep_events = true;
        o.log = log;
        RADIO_CaptureStart(o);
    } else if (log) {
        RadioCaptureOptions o;
        o.log = log;
        o.threaded = true;
        RADIO_CaptureStart(o);
    }
}

std::string RADIO_TakeEvents() {
    std::string s;
    s.swap(pending_events);
    pending_count = 0;
    return s;
}

std::vector<RadioTransaction> RADIO_TakeTransactions() {
    std::vector<RadioTransaction> t;
    t.swap(kept_transactions);
    return t;
}

void RADIO_PrintEvents(FILE *out) {
    if (dropped_events) {
        fprintf(out, "# %zu events dropped\n", dropped_events);
        dropped_events = 0;
    }
    const std::string s = RADIO_TakeEvents();
    fwrite(s.data(), 1, s.size(), out);
}

void RADIO_SetResponder(RadioResponder r, void *context) {
    responder = r;
    responder_context = context;
}

void RADIO_SetPresence(int module, RadioPresence p) {
    if (module >= 0 && module < NUM_CHIPS) presence[module] = p;
}

void RADIO_SetPinConfig(int module, int state, int lines) {
    if (module >= 0 && module < NUM_PIN_MODULES && state >= 0 && state < NUM_PIN_STATES)
        pin_config[module][state] = lines;
}

std::string RADIO_FormatTransaction(const RadioTransaction &t) {
    if (t.kind == RadioTransaction::SWITCH) return "switch " + hex1(t.mask) + " " + hex1(t.value);
    const char *name = t.module < NUM_CHIPS ? CHIP_NAME[t.module] : "?";
    return std::string(name) + " " + hex(t.bytes.data(), t.bytes.size());
}

// ---- decoders ----------------------------------------------------------------------------------

void RadioDecoder::emit(const std::string &what) { out_->push_back(prefix_ + what); }

void RadioDecoder::emit_reg(unsigned reg, const uint8_t *data, size_t length) {
    emit("reg " + hex1(reg) + " " + hex(data, length));
}

void RadioDecoder::decode(const RadioTransaction &t, std::vector<std::string> &lines) {
    if (t.kind != RadioTransaction::CHIP || t.module >= NUM_CHIPS || t.bytes.empty()) return;
    out_ = &lines;
    prefix_ = std::to_string(t.ms) + " " + CHIP_NAME[t.module] + " ";
    switch (t.module) {
    case 0:
        cyrf6936(t);
        break;
    case 1:
        a7105(t);
        break;
    case 2:
        cc2500(t);
        break;
    default:
        nrf24l01(t);
        break;
    }
    out_ = nullptr;
}

// CYRF6936: first byte bit 7 write, bit 6 auto-increment, bits 5-0 the register; the FIFO and
// code registers take all the bytes of a multi-byte write.
void RadioDecoder::cyrf6936(const RadioTransaction &t) {
    const uint8_t head = t.bytes[0];
    if (!(head & 0x80) || t.bytes.size() < 2) return;
    const unsigned reg = head & 0x3F;
    const uint8_t *data = t.bytes.data() + 1;
    const size_t n = t.bytes.size() - 1;
    auto single = [&](unsigned r, uint8_t v) {
        if (r == 0x00) {
            emit("channel " + std::to_string(v));
        } else if (r == 0x03) { // TX_CFG: data mode and, in bits 2-0, the power
            emit_reg(r, &v, 1);
            emit("power " + std::to_string(v & 7));
        } else if (r == 0x0F && (v == 0x24 || v == 0x28 || v == 0x2C)) { // XACT_CFG, forced end state
            emit(v == 0x24 ? "mode off" : v == 0x28 ? "mode tx" : "mode rx");
        } else if (r == 0x20) {
            emit("tx " + hex(&v, 1));
        } else {
            emit_reg(r, &v, 1);
        }
    };
    if (head & 0x40) {
        for (size_t i = 0; i < n; i++)
            single((reg + i) & 0x3F, data[i]);
    } else if (n == 1) {
        single(reg, data[0]);
    } else if (reg == 0x20) {
        emit("tx " + hex(data, n));
    } else {
        emit_reg(reg, data, n);
    }
}

// A7105: a first byte with bit 7 set is a strobe (more may follow in the same transaction);
// else bit 6 reads, and a write gives all the following bytes to the register.
void RadioDecoder::a7105(const RadioTransaction &t) {
    size_t i = 0;
    while (i < t.bytes.size() && (t.bytes[i] & 0x80))
        emit("strobe " + hex1(t.bytes[i++]));
    if (i >= t.bytes.size() || (t.bytes[i] & 0x40)) return;
    const unsigned reg = t.bytes[i] & 0x3F;
    const uint8_t *data = t.bytes.data() + i + 1;
    const size_t n = t.bytes.size() - i - 1;
    if (n == 0) return;
    if (reg == 0x05) { // FIFO_DATA
        emit("tx " + hex(data, n));
        return;
    }
    if (n > 1) {
        emit_reg(reg, data, n);
        return;
    }
    const uint8_t v = data[0];
    if (reg == 0x0F) { // PLL_I
        emit("channel " + std::to_string(v));
    } else if (reg == 0x28) { // TX_TEST
        emit("power " + std::to_string(v));
    } else if (reg == 0x0C && a7105_gio1_ >= 0 && (v == 0x31 || v == 0x33) &&
               (a7105_gio1_ == 0x31 || a7105_gio1_ == 0x33) && !(a7105_gio1_ == 0x31 && v == 0x31)) {
        // GIO1 switches the receive amplifier, GIO2 the transmit one; 0x31 is on.
        emit(v == 0x31 ? "mode tx" : a7105_gio1_ == 0x31 ? "mode rx" : "mode off");
    } else {
        if (reg == 0x0B) a7105_gio1_ = v;
        emit_reg(reg, data, 1);
    }
}

// CC2500: header bit 7 read, bit 6 burst; 0x30-0x3D without burst are strobes. A single access
// takes one data byte and the next byte is a new header; a burst takes the rest.
void RadioDecoder::cc2500(const RadioTransaction &t) {
    const bool swapped = t.config == 1;
    auto single = [&](unsigned reg, uint8_t v) {
        if (reg == 0x0A) { // CHANNR
            emit("channel " + std::to_string(v));
        } else if (reg == 0x3E) { // PATABLE
            emit("power " + std::to_string(v));
        } else if (reg == 0x02 && cc2500_iocfg2_ >= 0) {
            // GDO2 and GDO0 carry the transmit- and receive-enable lines (swapped by the module's
            // configuration byte), active low: 0x2F low, 0x6F high.
            const int tx_en = swapped ? v : cc2500_iocfg2_;
            const int rx_en = swapped ? cc2500_iocfg2_ : v;
            if (tx_en == 0x2F && rx_en == 0x2F)
                emit("mode off");
            else if (tx_en == 0x2F && rx_en == 0x6F)
                emit("mode tx");
            else if (tx_en == 0x6F && rx_en == 0x2F)
                emit("mode rx");
            else
                emit_reg(reg, &v, 1);
        } else {
            if (reg == 0x00) cc2500_iocfg2_ = v;
            emit_reg(reg, &v, 1);
        }
    };
    size_t i = 0;
    while (i < t.bytes.size()) {
        const uint8_t head = t.bytes[i];
        const unsigned addr = head & 0x3F;
        const bool burst = head & 0x40;
        if (addr >= 0x30 && addr <= 0x3D && !burst) {
            emit("strobe " + hex1(addr));
            i++;
            continue;
        }
        if (head & 0x80) return; // a read: the rest of the transaction clocks data out
        const uint8_t *data = t.bytes.data() + i + 1;
        const size_t n = t.bytes.size() - i - 1;
        if (n == 0) return;
        if (!burst) {
            if (addr == 0x3F)
                emit("tx " + hex(data, 1));
            else
                single(addr, data[0]);
            i += 2;
            continue;
        }
        if (addr == 0x3F)
            emit("tx " + hex(data, n));
        else if (addr == 0x3E)
            n == 1 ? single(addr, data[0]) : emit_reg(addr, data, n);
        else
            for (size_t k = 0; k < n; k++)
                single(addr + k, data[k]);
        return;
    }
}

// NRF24L01: the first byte is a command; W_REGISTER gives the rest to the register.
void RadioDecoder::nrf24l01(const RadioTransaction &t) {
    const uint8_t cmd = t.bytes[0];
    const uint8_t *data = t.bytes.data() + 1;
    const size_t n = t.bytes.size() - 1;
    if ((cmd & 0xE0) == 0x00 || cmd == 0x61 || cmd == 0x60) return; // reads
    if ((cmd & 0xE0) == 0x20) {
        const unsigned reg = cmd & 0x1F;
        if (n == 0) return;
        if (n > 1) {
            emit_reg(reg, data, n);
            return;
        }
        const uint8_t v = data[0];
        if (reg == 0x05) { // RF_CH
            emit("channel " + std::to_string(v));
        } else if (reg == 0x06) { // RF_SETUP: bit rate and, in bits 2-1, the amplifier level
            emit_reg(reg, &v, 1);
            emit("power " + std::to_string((v >> 1) & 3));
        } else if (reg == 0x00 && (v == 0x08 || v == 0x0E || v == 0x0F)) { // CONFIG
            emit(v == 0x08 ? "mode off" : v == 0x0E ? "mode tx" : "mode rx");
        } else {
            emit_reg(reg, &v, 1);
        }
        return;
    }
    if (cmd == 0xA0 || cmd == 0xB0 || (cmd & 0xF8) == 0xA8) { // payloads, with or without ack
        emit("tx " + hex(data, n));
        return;
    }
    emit("strobe " + hex1(cmd) + (n ? " " + hex(data, n) : std::string()));
}
