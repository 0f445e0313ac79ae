// The desktop's radio hardware (the SPI bus to the chip models, chip selects, module switch and
// chip presence) and the RF capture with its per-chip decoders.
#include "radio.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "chips.h"
#include "host.h"
#include "firmware/config/tx.h"
#include "firmware/protocol/protocol.h"
#include "rfdata.h"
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
    uint8_t protocol; // the model's protocol when the transaction ended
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
// Bit m set while chip select m is active: a transfer visits only the selected chips.
unsigned selected_mask;
// Where the capture learns the model's protocol (null: none, so no data lines).
uint8_t (*protocol_source)();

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

// The log: the first failed write is reported once, and nothing is written after it (a log with
// a hole would mislead more than a short one).
bool log_failed;
void log_error() {
    const std::string message = std::string("cannot write the RF log '") +
                                (options.log_name ? options.log_name : "") + "': " + strerror(errno);
    log_failed = true;
    HOST_ReportError(message.c_str());
}
void write_log(const std::string &text) {
    if (options.log && !log_failed && !text.empty() &&
        fwrite(text.data(), 1, text.size(), options.log) != text.size())
        log_error();
}
void flush_log() {
    if (options.log && !log_failed && fflush(options.log) != 0) log_error();
}

RadioTransaction to_transaction(const Record &r) {
    RadioTransaction t;
    t.kind = r.kind;
    t.ms = r.ms;
    t.module = r.module;
    t.config = r.config;
    t.protocol = r.protocol;
    t.bytes.assign(r.bytes, r.bytes + r.length);
    t.mask = r.mask;
    t.value = r.value;
    return t;
}

void append_dec(std::string &s, unsigned v);

// The line of a pulse train or a joystick report.
void host_line(const Record &r, std::string &out) {
    append_dec(out, r.ms);
    if (r.kind == RadioTransaction::PPM) {
        out += " PPM frame";
        for (unsigned i = 0; i + 1 < r.length; i += 2) {
            out += ' ';
            append_dec(out, r.bytes[i] | r.bytes[i + 1] << 8);
        }
    } else {
        out += " USBHID report";
        for (unsigned i = 0; i < r.length; i++) {
            const int8_t b = static_cast<int8_t>(r.bytes[i]);
            out += b < 0 ? " -" : " ";
            append_dec(out, static_cast<unsigned>(b < 0 ? -b : b));
        }
    }
    out += '\n';
}

// Decodes a record into `out`; returns the number of lines added.
size_t decode_record(RadioDecoder &decoder, const Record &r, std::string &out) {
    if (r.kind == RadioTransaction::PPM || r.kind == RadioTransaction::HID) {
        host_line(r, out);
        return 1;
    }
    if (r.kind != RadioTransaction::CHIP) return 0;
    const size_t before = out.size();
    decoder.decode(r.ms, r.module, r.config, r.bytes, r.length, out, r.protocol);
    size_t lines = 0;
    for (size_t i = before; i < out.size(); i++)
        lines += out[i] == '\n';
    return lines;
}

// Decodes a record, writes its lines to the log and keeps them for rf.
void keep_lines(const Record &r) {
    static std::string lines;
    lines.clear();
    const size_t n = decode_record(sync_decoder, r, lines);
    if (!n) return;
    write_log(lines);
    if (!options.keep_events) return;
    if (pending_count + n > RADIO_MAX_PENDING_EVENTS) {
        dropped_events += n;
        return;
    }
    pending_events += lines;
    pending_count += n;
}

// Without a log, the lines are only read by a script's rf, which most runs never send: the records
// wait undecoded (their header, then their bytes) until rf takes the events or the queue reaches
// options.deferred_limit. Decoding them later, in order, gives the same lines and the same dropped count.
constexpr size_t DEFERRED_HEADER = 10;
std::vector<uint8_t> deferred;

void decode_deferred() {
    Record r{};
    for (size_t at = 0; at + DEFERRED_HEADER <= deferred.size();) {
        const uint8_t *h = deferred.data() + at;
        r.kind = static_cast<RadioTransaction::Kind>(h[0]);
        r.module = h[1];
        r.config = h[2];
        r.protocol = h[3];
        r.length = static_cast<uint16_t>(h[4] | h[5] << 8);
        memcpy(&r.ms, h + 6, sizeof r.ms);
        memcpy(r.bytes, h + DEFERRED_HEADER, r.length);
        at += DEFERRED_HEADER + r.length;
        keep_lines(r);
    }
    deferred.clear();
}

void defer(const Record &r) {
    // Only chip transactions, pulse trains and joystick reports make lines.
    if (r.kind != RadioTransaction::CHIP && r.kind != RadioTransaction::PPM &&
        r.kind != RadioTransaction::HID)
        return;
    const size_t at = deferred.size();
    deferred.resize(at + DEFERRED_HEADER + r.length);
    uint8_t *h = deferred.data() + at;
    h[0] = static_cast<uint8_t>(r.kind);
    h[1] = r.module;
    h[2] = r.config;
    h[3] = r.protocol;
    h[4] = static_cast<uint8_t>(r.length);
    h[5] = static_cast<uint8_t>(r.length >> 8);
    memcpy(h + 6, &r.ms, sizeof r.ms);
    memcpy(h + DEFERRED_HEADER, r.bytes, r.length);
    if (deferred.size() >= options.deferred_limit) decode_deferred();
}

void handle_sync(const Record &r) {
    const bool host = r.kind == RadioTransaction::PPM || r.kind == RadioTransaction::HID;
    if (options.keep_transactions && !host) kept_transactions.push_back(to_transaction(r));
    if (!options.keep_events && !options.log) return;
    if (options.log)
        keep_lines(r);
    else
        defer(r);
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
    std::string lines;
    for (; tail != head; tail++) {
        lines.clear();
        decode_record(decoder, ring[tail % RING_SIZE], lines);
        write_log(lines);
        ring_tail.store(tail + 1, std::memory_order_release);
    }
}

void writer_main() {
    RadioDecoder decoder;
    for (;;) {
        const bool stopping = writer_stop.load();
        drain_ring(decoder);
        flush_log(); // a write error shows while the window runs, not only at its exit
        if (stopping) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (const unsigned lost = ring_lost.load()) {
        write_log("# " + std::to_string(lost) + " transactions lost: the log writer fell behind\n");
        flush_log();
    }
}

int first_selected() {
    for (int m = 0; m < NUM_CHIPS; m++)
        if (open_tx[m].active) return m;
    return -1;
}

// ---- text helpers ------------------------------------------------------------------------------

void append_hex(std::string &s, const uint8_t *data, size_t length) {
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < length; i++) {
        s += digits[data[i] >> 4];
        s += digits[data[i] & 15];
    }
}

void append_hex1(std::string &s, unsigned v) {
    const uint8_t b = static_cast<uint8_t>(v);
    append_hex(s, &b, 1);
}

void append_dec(std::string &s, unsigned v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

} // namespace

// ---- the hardware functions --------------------------------------------------------------------

void SPI_ProtoSelect(int module, bool selected) {
    if (module < 0 || module >= NUM_CHIPS) return;
    OpenTransaction &o = open_tx[module];
    if (selected) {
        if (o.active) return; // selected twice: the transaction goes on
        CHIPS_Select(module, true);
        o.active = true;
        selected_mask |= 1u << module;
        o.length = 0;
        o.ms = capture_mode != CAPTURE_OFF ? CLOCK_getms() : 0;
        return;
    }
    if (!o.active) return;
    o.active = false;
    selected_mask &= ~(1u << module);
    CHIPS_Select(module, false);
    if (capture_mode == CAPTURE_OFF) return;
    Record r;
    r.kind = RadioTransaction::CHIP;
    r.module = static_cast<uint8_t>(module);
    r.config = Transmitter.module_config[module];
    r.protocol = protocol_source ? protocol_source() : 0;
    r.length = o.length;
    r.ms = o.ms;
    r.mask = r.value = 0;
    for (unsigned i = 0; i < o.length; i++)
        r.bytes[i] = o.bytes[i];
    finish(r);
}

uint8_t PROTOSPI_xfer(uint8_t byte) {
    // Every selected chip takes the byte; the first one drives the answer. With nothing selected
    // the bus reads back what was sent. The bytes are kept for the capture and a test's responder.
    uint8_t answer = byte;
    bool answered = false;
    const bool keep = capture_mode != CAPTURE_OFF || responder;
    for (unsigned mask = selected_mask; mask; mask &= mask - 1) {
        const int m = __builtin_ctz(mask);
        if (keep) {
            OpenTransaction &o = open_tx[m];
            if (o.length < RADIO_MAX_BYTES) o.bytes[o.length++] = byte;
        }
        const uint8_t out = CHIPS_Transfer(m, byte);
        if (!answered) answer = out;
        answered = true;
    }
    if (!responder) return answer;
    const int m = first_selected();
    return responder(responder_context, m, byte, m >= 0 ? open_tx[m].bytes : nullptr,
                     m >= 0 ? open_tx[m].length : 0, false);
}

uint8_t PROTOSPI_read3wire() {
    const int m = first_selected();
    if (!responder) return m >= 0 ? CHIPS_Read3Wire(m) : 0;
    return responder(responder_context, m, 0, m >= 0 ? open_tx[m].bytes : nullptr,
                     m >= 0 ? open_tx[m].length : 0, true);
}

int SPI_ConfigSwitch(unsigned csn_high, unsigned csn_low) {
    if (capture_mode != CAPTURE_OFF) {
        Record r;
        r.kind = RadioTransaction::SWITCH;
        r.module = 4;
        r.config = 0;
        r.protocol = 0;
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

void RADIO_PpmFrame(const volatile uint16_t *pulses) {
    if (capture_mode == CAPTURE_OFF) return;
    Record r;
    r.kind = RadioTransaction::PPM;
    r.module = r.config = r.protocol = 0;
    r.mask = r.value = 0;
    r.ms = CLOCK_getms();
    unsigned n = 0;
    for (; n < RADIO_MAX_PPM_PULSES && pulses[n]; n++) {
        r.bytes[2 * n] = static_cast<uint8_t>(pulses[n]);
        r.bytes[2 * n + 1] = static_cast<uint8_t>(pulses[n] >> 8);
    }
    r.length = static_cast<uint16_t>(2 * n);
    finish(r);
}

void RADIO_HidReport(const int8_t *data, unsigned length) {
    if (capture_mode == CAPTURE_OFF) return;
    Record r;
    r.kind = RadioTransaction::HID;
    r.module = r.config = r.protocol = 0;
    r.mask = r.value = 0;
    r.ms = CLOCK_getms();
    r.length = static_cast<uint16_t>(length < RADIO_MAX_BYTES ? length : RADIO_MAX_BYTES);
    for (unsigned i = 0; i < r.length; i++)
        r.bytes[i] = static_cast<uint8_t>(data[i]);
    finish(r);
}

// ---- capture control ---------------------------------------------------------------------------

void RADIO_SetProtocolSource(uint8_t (*source)()) { protocol_source = source; }

void RADIO_CaptureStop() {
    if (capture_mode == CAPTURE_THREADED) {
        writer_stop.store(true);
        if (writer.joinable()) writer.join();
    } else if (capture_mode == CAPTURE_SYNC) {
        flush_log();
    }
    capture_mode = CAPTURE_OFF;
}

void RADIO_CaptureStart(const RadioCaptureOptions &o) {
    RADIO_CaptureStop();
    options = o;
    log_failed = false;
    sync_decoder = RadioDecoder();
    kept_transactions.clear();
    pending_events.clear();
    pending_count = 0;
    dropped_events = 0;
    deferred.clear();
    for (auto &t : open_tx)
        t.active = false;
    selected_mask = 0;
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

void RADIO_HostStart(bool headless, FILE *log, const char *log_name) {
    if (headless) {
        RadioCaptureOptions o;
        o.keep_events = true;
        o.log = log;
        o.log_name = log_name;
        RADIO_CaptureStart(o);
    } else if (log) {
        RadioCaptureOptions o;
        o.log = log;
        o.log_name = log_name;
        o.threaded = true;
        RADIO_CaptureStart(o);
    }
}

std::string RADIO_TakeEvents() {
    decode_deferred();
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
    const std::string s = RADIO_TakeEvents();
    fwrite(s.data(), 1, s.size(), out);
    if (dropped_events) {
        fprintf(out, "# %zu more events dropped\n", dropped_events);
        dropped_events = 0;
    }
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
    std::string s;
    if (t.kind == RadioTransaction::SWITCH) {
        s = "switch ";
        append_hex1(s, t.mask);
        s += ' ';
        append_hex1(s, t.value);
        return s;
    }
    s = t.module < NUM_CHIPS ? CHIP_NAME[t.module] : "?";
    s += ' ';
    append_hex(s, t.bytes.data(), t.bytes.size());
    return s;
}

// ---- decoders ----------------------------------------------------------------------------------

void RadioDecoder::begin() { out_->append(prefix_, prefix_length_); }

void RadioDecoder::emit(const char *what) {
    begin();
    *out_ += what;
    *out_ += '\n';
}

void RadioDecoder::emit_dec(const char *kind, unsigned value) {
    begin();
    *out_ += kind;
    append_dec(*out_, value);
    *out_ += '\n';
}

void RadioDecoder::emit_hex(const char *kind, const uint8_t *data, size_t length) {
    begin();
    *out_ += kind;
    append_hex(*out_, data, length);
    *out_ += '\n';
}

// A packet written to the transmit buffer, then what the receiver makes of it when the model's
// protocol has a data decoder for this chip.
void RadioDecoder::emit_tx(const uint8_t *data, size_t length) {
    emit_hex("tx ", data, length);
    if (protocol_ != data_protocol_) { // another protocol: the receiver starts over
        data_ = RfChannels{};
        data_protocol_ = protocol_;
    }
    const RfDataDecoder *d = RFDATA_Find(protocol_, module_);
    if (!d) return;
    if (!d->decode(data, length, data_)) return;
    begin();
    *out_ += "data ";
    *out_ += ProtocolNames[protocol_];
    char text[24];
    for (unsigned c = 0; c < data_.count && c < RfChannels::MAX; c++) {
        *out_ += ' ';
        if (data_.known[c]) {
            RFDATA_FormatPercent(data_.value[c], text, sizeof text);
            *out_ += text;
        } else {
            *out_ += '-';
        }
    }
    *out_ += '\n';
}

void RadioDecoder::emit_reg(unsigned reg, const uint8_t *data, size_t length) {
    begin();
    *out_ += "reg ";
    append_hex1(*out_, reg);
    *out_ += ' ';
    append_hex(*out_, data, length);
    *out_ += '\n';
}

void RadioDecoder::decode(const RadioTransaction &t, std::vector<std::string> &lines) {
    if (t.kind != RadioTransaction::CHIP) return;
    std::string out;
    decode(t.ms, t.module, t.config, t.bytes.data(), t.bytes.size(), out, t.protocol);
    size_t start = 0;
    for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(out.substr(start, nl - start));
}

void RadioDecoder::decode(uint32_t ms, unsigned module, uint8_t config, const uint8_t *bytes, size_t length,
                          std::string &out, uint8_t protocol) {
    if (module >= NUM_CHIPS || length == 0) return;
    out_ = &out;
    module_ = module;
    protocol_ = protocol < PROTOCOL_COUNT ? protocol : 0;
    bytes_ = bytes;
    length_ = length;
    // "MS CHIP " (at most 20 characters)
    char *end = std::to_chars(prefix_, prefix_ + sizeof prefix_, ms).ptr;
    *end++ = ' ';
    const size_t name = strlen(CHIP_NAME[module]);
    memcpy(end, CHIP_NAME[module], name);
    end += name;
    *end++ = ' ';
    prefix_length_ = static_cast<size_t>(end - prefix_);
    switch (module) {
    case 0:
        cyrf6936();
        break;
    case 1:
        a7105();
        break;
    case 2:
        cc2500(config == 1);
        break;
    default:
        nrf24l01();
        break;
    }
    out_ = nullptr;
}

// CYRF6936: first byte bit 7 write, bit 6 auto-increment, bits 5-0 the register; the FIFO and
// code registers take all the bytes of a multi-byte write.
void RadioDecoder::cyrf6936() {
    const uint8_t head = bytes_[0];
    if (!(head & 0x80) || length_ < 2) return;
    const unsigned reg = head & 0x3F;
    const uint8_t *data = bytes_ + 1;
    const size_t n = length_ - 1;
    auto single = [&](unsigned r, const uint8_t *v) {
        if (r == 0x00) {
            emit_dec("channel ", *v);
        } else if (r == 0x03) { // TX_CFG: data mode and, in bits 2-0, the power
            emit_reg(r, v, 1);
            emit_dec("power ", *v & 7);
        } else if (r == 0x0F && (*v == 0x24 || *v == 0x28 || *v == 0x2C)) { // XACT_CFG, forced end state
            emit(*v == 0x24 ? "mode off" : *v == 0x28 ? "mode tx" : "mode rx");
        } else if (r == 0x20) {
            emit_tx(v, 1);
        } else {
            emit_reg(r, v, 1);
        }
    };
    if (head & 0x40) {
        for (size_t i = 0; i < n; i++)
            single((reg + i) & 0x3F, data + i);
    } else if (n == 1) {
        single(reg, data);
    } else if (reg == 0x20) {
        emit_tx(data, n);
    } else {
        emit_reg(reg, data, n);
    }
}

// A7105: a first byte with bit 7 set is a strobe (more may follow in the same transaction);
// else bit 6 reads, and a write gives all the following bytes to the register.
void RadioDecoder::a7105() {
    size_t i = 0;
    for (; i < length_ && (bytes_[i] & 0x80); i++)
        emit_hex("strobe ", bytes_ + i, 1);
    if (i >= length_ || (bytes_[i] & 0x40)) return;
    const unsigned reg = bytes_[i] & 0x3F;
    const uint8_t *data = bytes_ + i + 1;
    const size_t n = length_ - i - 1;
    if (n == 0) return;
    if (reg == 0x05) { // FIFO_DATA
        emit_tx(data, n);
        return;
    }
    if (n > 1) {
        emit_reg(reg, data, n);
        return;
    }
    const uint8_t v = data[0];
    const bool pair_known = (a7105_gio1_ == 0x31 || a7105_gio1_ == 0x33) && (v == 0x31 || v == 0x33) &&
                            !(a7105_gio1_ == 0x31 && v == 0x31);
    if (reg == 0x0F) { // PLL_I
        emit_dec("channel ", v);
    } else if (reg == 0x28) { // TX_TEST
        emit_dec("power ", v);
    } else if (reg == 0x0C && pair_known) {
        // GIO1 switches the receive amplifier, GIO2 the transmit one; 0x31 is on.
        emit(v == 0x31 ? "mode tx" : a7105_gio1_ == 0x31 ? "mode rx" : "mode off");
    } else {
        if (reg == 0x0B) a7105_gio1_ = v;
        emit_reg(reg, data, 1);
    }
}

// CC2500: header bit 7 read, bit 6 burst; 0x30-0x3D without burst are strobes. A single access
// takes one data byte and the next byte is a new header; a burst takes the rest.
void RadioDecoder::cc2500(bool swapped) {
    auto single = [&](unsigned reg, const uint8_t *v) {
        if (reg == 0x0A) { // CHANNR
            emit_dec("channel ", *v);
        } else if (reg == 0x3E) { // PATABLE
            emit_dec("power ", *v);
        } else if (reg == 0x02 && cc2500_iocfg2_ >= 0) {
            // GDO2 and GDO0 carry the transmit- and receive-enable lines (swapped by the module's
            // configuration byte), active low: 0x2F low, 0x6F high.
            const int tx_en = swapped ? *v : cc2500_iocfg2_;
            const int rx_en = swapped ? cc2500_iocfg2_ : *v;
            if (tx_en == 0x2F && rx_en == 0x2F)
                emit("mode off");
            else if (tx_en == 0x2F && rx_en == 0x6F)
                emit("mode tx");
            else if (tx_en == 0x6F && rx_en == 0x2F)
                emit("mode rx");
            else
                emit_reg(reg, v, 1);
        } else {
            if (reg == 0x00) cc2500_iocfg2_ = *v;
            emit_reg(reg, v, 1);
        }
    };
    size_t i = 0;
    while (i < length_) {
        const uint8_t head = bytes_[i];
        const unsigned addr = head & 0x3F;
        const bool burst = head & 0x40;
        if (addr >= 0x30 && addr <= 0x3D && !burst) {
            const uint8_t strobe = static_cast<uint8_t>(addr);
            emit_hex("strobe ", &strobe, 1);
            i++;
            continue;
        }
        if (head & 0x80) return; // a read: the rest of the transaction clocks data out
        const uint8_t *data = bytes_ + i + 1;
        const size_t n = length_ - i - 1;
        if (n == 0) return;
        if (!burst) {
            if (addr == 0x3F)
                emit_tx(data, 1);
            else
                single(addr, data);
            i += 2;
            continue;
        }
        if (addr == 0x3F)
            emit_tx(data, n);
        else if (addr == 0x3E && n > 1)
            emit_reg(addr, data, n);
        else
            for (size_t k = 0; k < n; k++)
                single(addr + k, data + k);
        return;
    }
}

// NRF24L01: the first byte is a command; W_REGISTER gives the rest to the register.
void RadioDecoder::nrf24l01() {
    const uint8_t cmd = bytes_[0];
    const uint8_t *data = bytes_ + 1;
    const size_t n = length_ - 1;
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
            emit_dec("channel ", v);
        } else if (reg == 0x06) { // RF_SETUP: bit rate and, in bits 2-1, the amplifier level
            emit_reg(reg, data, 1);
            emit_dec("power ", (v >> 1) & 3);
        } else if (reg == 0x00 && (v == 0x08 || v == 0x0E || v == 0x0F)) { // CONFIG
            emit(v == 0x08 ? "mode off" : v == 0x0E ? "mode tx" : "mode rx");
        } else {
            emit_reg(reg, data, 1);
        }
        return;
    }
    if (cmd == 0xA0 || cmd == 0xB0 || (cmd & 0xF8) == 0xA8) { // payloads, with or without ack
        emit_tx(data, n);
        return;
    }
    begin();
    *out_ += "strobe ";
    append_hex1(*out_, cmd);
    if (n) {
        *out_ += ' ';
        append_hex(*out_, data, n);
    }
    *out_ += '\n';
}
