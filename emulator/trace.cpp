// Channel traces: the rows of the traced channels after each mixer pass, as CSV.
#include "trace.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <thread>

#include "emulator/host.h"
#include "firmware/mixer.h"
#include "firmware/target.h"

// Writing every pass of a long headless run must cost little beside the pass itself, which is
// cheap: rows are formatted into a buffer that stays in the cache (a row whose values did not
// change since the last one, as most of them, is its time and the text of that row), and a thread
// of its own writes the file in pieces of 1 MiB. Pieces that large matter on a busy machine: with
// 64 KiB ones the pass handed a piece over every 1300 rows and, whenever the writer thread was not
// scheduled at once, waited for it (a quarter more wall time under load, against a few per cent
// with 1 MiB pieces).
//
// Headless, the pass formats its row at once; a full buffer goes to the writer thread while the
// pass goes on in the other one. In the window the pass runs in the interrupt work, which may
// neither wait nor call stdio: it copies its values into a ring, which the writer thread formats
// and writes every 20 ms; a row the ring has no room for is dropped and counted.

namespace {

struct Row {
    uint32_t ms;
    int32_t values[NUM_OUT_CHANNELS];
};

FILE *file;
std::string file_name;
uint8_t traced[NUM_OUT_CHANNELS];
unsigned traced_count;
bool all_traced;   // every channel in its own order: rows compare and copy as one block
bool write_failed; // the writer thread's while it runs
// Read by the pass; set only while no pass can run concurrently with a half-made state (before
// the window's clock starts, or on the headless runner's single thread).
std::atomic<bool> active;
bool from_interrupt;

std::thread writer;
bool atexit_registered;

void report_write_error() {
    if (write_failed) return;
    write_failed = true;
    const std::string message = "cannot write the trace '" + file_name + "': " + strerror(errno);
    HOST_ReportError(message.c_str());
}

void write_file(const char *text, size_t length) {
    if (!write_failed && length && fwrite(text, 1, length, file) != length) report_write_error();
}

void flush_file() {
    // A write error shows while the program runs, not only at its exit.
    if (!write_failed && fflush(file) != 0) report_write_error();
}

// ---- formatting -------------------------------------------------------------------------------

char *append_int(char *p, int64_t value) {
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    uint64_t v = static_cast<uint64_t>(value);
    if (value < 0) {
        *p++ = '-';
        v = 0 - v;
    }
    char digits[20];
    char *d = digits + sizeof digits;
    while (v >= 100) {
        d -= 2;
        memcpy(d, pairs + (v % 100) * 2, 2);
        v /= 100;
    }
    if (v >= 10) {
        d -= 2;
        memcpy(d, pairs + v * 2, 2);
    } else {
        *--d = static_cast<char>('0' + v);
    }
    const size_t n = static_cast<size_t>(digits + sizeof digits - d);
    memcpy(p, d, n);
    return p + n;
}

// The time's hundreds as text, kept from row to row: most rows change only the last two digits.
char ms_high_text[12];
size_t ms_high_length;
uint32_t ms_high = UINT32_MAX; // UINT32_MAX: none yet

char *append_ms(char *p, uint32_t ms) {
    const uint32_t high = ms / 100, low = ms % 100;
    if (high == 0) return append_int(p, low);
    if (high != ms_high) {
        ms_high = high;
        ms_high_length = static_cast<size_t>(append_int(ms_high_text, high) - ms_high_text);
    }
    memcpy(p, ms_high_text, sizeof ms_high_text);
    p += ms_high_length;
    p[0] = static_cast<char>('0' + low / 10);
    p[1] = static_cast<char>('0' + low % 10);
    return p + 2;
}

// The text of each traced value in the last row.
struct ValueText {
    int32_t value;
    uint8_t length; // 0: none yet
    char text[12];
};
ValueText last_text[NUM_OUT_CHANNELS];

constexpr size_t ROW_MAX = 11 + NUM_OUT_CHANNELS * (1 + sizeof(ValueText::text)) + 1;
constexpr size_t BUFFER_SIZE = 1 << 20;

// The values of the last row and their text (",V1,V2...\n").
int32_t last_values[NUM_OUT_CHANNELS];
char last_row_text[ROW_MAX];
size_t last_row_length; // 0: no row yet

// The formatter's two buffers: rows go to buffers[filling], `used` bytes so far.
char buffers[2][BUFFER_SIZE];
size_t lengths[2];
unsigned filling;
size_t used;

// Headless: the buffer the writer thread is writing, NONE when it is idle, STOP to end it.
enum : int { NONE = -1, STOP = -2 };
std::atomic<int> handed{NONE};

// The full buffer goes to the file: headless through the writer thread (waiting for it only when
// it still writes the other buffer), in the window's writer thread at once.
void hand_over() {
    if (from_interrupt) {
        write_file(buffers[filling], used);
    } else {
        for (int h; (h = handed.load()) != NONE;)
            handed.wait(h);
        lengths[filling] = used;
        handed.store(static_cast<int>(filling));
        handed.notify_one();
        filling ^= 1;
    }
    used = 0;
}

void format_row(const Row &r) {
    if (used + ROW_MAX > BUFFER_SIZE) hand_over();
    char *const start = buffers[filling];
    char *p = append_ms(start + used, r.ms);
    if (!last_row_length || memcmp(last_values, r.values, traced_count * sizeof r.values[0]) != 0) {
        char *q = last_row_text;
        for (unsigned i = 0; i < traced_count; i++) {
            *q++ = ',';
            ValueText &t = last_text[i];
            if (!t.length || t.value != r.values[i]) {
                t.value = r.values[i];
                t.length = static_cast<uint8_t>(append_int(t.text, t.value) - t.text);
            }
            memcpy(q, t.text, sizeof t.text);
            q += t.length;
        }
        *q++ = '\n';
        last_row_length = static_cast<size_t>(q - last_row_text);
        memcpy(last_values, r.values, traced_count * sizeof r.values[0]);
    }
    memcpy(p, last_row_text, last_row_length);
    used = static_cast<size_t>(p + last_row_length - start);
}

void headless_writer() {
    for (;;) {
        const int b = handed.load();
        if (b == STOP) return;
        if (b == NONE) {
            handed.wait(NONE);
            continue;
        }
        write_file(buffers[b], lengths[b]);
        flush_file();
        handed.store(NONE);
        handed.notify_one();
    }
}

// ---- the window: a ring the writer thread formats ---------------------------------------------

constexpr size_t RING_SIZE = 4096; // 20 s of passes
Row ring[RING_SIZE];
std::atomic<size_t> ring_head, ring_tail;
std::atomic<unsigned> ring_lost;
std::atomic<bool> window_writer_stop;

void drain_ring() {
    size_t tail = ring_tail.load(std::memory_order_relaxed);
    const size_t head = ring_head.load(std::memory_order_acquire);
    for (; tail != head; tail++) {
        format_row(ring[tail % RING_SIZE]);
        ring_tail.store(tail + 1, std::memory_order_release);
    }
}

void window_writer() {
    for (;;) {
        const bool stopping = window_writer_stop.load();
        drain_ring();
        hand_over();
        flush_file();
        if (stopping) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

bool TRACE_Start(const char *path, std::span<const uint8_t> channels, bool threaded, std::string *why) {
    FILE *f = fopen(path, "w");
    if (!f) {
        *why = strerror(errno);
        return false;
    }
    std::string header = "ms";
    for (unsigned i = 0; i < (channels.empty() ? unsigned{NUM_OUT_CHANNELS} : channels.size()); i++)
        header += ",Ch" + std::to_string((channels.empty() ? i : channels[i]) + 1);
    header += '\n';
    if (fwrite(header.data(), 1, header.size(), f) != header.size() || fflush(f) != 0) {
        *why = strerror(errno);
        fclose(f);
        return false;
    }
    TRACE_Stop();
    file = f;
    file_name = path;
    write_failed = false;
    traced_count = 0;
    for (unsigned i = 0; i < (channels.empty() ? unsigned{NUM_OUT_CHANNELS} : channels.size()); i++)
        traced[traced_count++] = static_cast<uint8_t>(channels.empty() ? i : channels[i]);
    all_traced = traced_count == NUM_OUT_CHANNELS;
    for (unsigned i = 0; i < traced_count; i++)
        all_traced &= traced[i] == i;
    for (auto &t : last_text)
        t.length = 0;
    last_row_length = 0;
    ms_high = UINT32_MAX;
    filling = 0;
    used = 0;
    from_interrupt = threaded;
    handed = NONE;
    ring_head = 0;
    ring_tail = 0;
    ring_lost = 0;
    window_writer_stop = false;
    // The writer never takes the signals the window's clock sends the firmware thread.
    sigset_t all, old_mask;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old_mask);
    writer = std::thread(threaded ? window_writer : headless_writer);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    // A process that ends by exit() somewhere else still joins the writer and closes the file.
    if (!atexit_registered) {
        atexit_registered = true;
        atexit(TRACE_Stop);
    }
    active.store(true, std::memory_order_release);
    return true;
}

void TRACE_Stop() {
    if (!file) return;
    active.store(false, std::memory_order_release);
    if (from_interrupt) {
        window_writer_stop.store(true); // its last round writes what is left
    } else {
        if (used) hand_over();
        for (int h; (h = handed.load()) != NONE;)
            handed.wait(h);
        handed.store(STOP);
        handed.notify_one();
    }
    if (writer.joinable()) writer.join();
    if (const unsigned lost = ring_lost.load()) {
        const std::string note = "# " + std::to_string(lost) + " rows lost: the trace writer fell behind\n";
        write_file(note.data(), note.size());
    }
    if (fclose(file) != 0) report_write_error();
    file = nullptr;
}

void TRACE_Pass() {
    if (!active.load(std::memory_order_acquire)) return;
    Row r;
    r.ms = CLOCK_getms();
    if (!from_interrupt && all_traced) {
        // Headless with every channel (the common trace): the channels as one block; a row that
        // repeats the last one's values is its time and a copy of that row's text.
        const auto *channels = const_cast<const int32_t *>(Channels);
        if (last_row_length && memcmp(channels, last_values, sizeof last_values) == 0) {
            if (used + ROW_MAX > BUFFER_SIZE) hand_over();
            char *const start = buffers[filling];
            char *p = append_ms(start + used, r.ms);
            memcpy(p, last_row_text, last_row_length);
            used = static_cast<size_t>(p + last_row_length - start);
            return;
        }
        memcpy(r.values, channels, sizeof r.values);
        format_row(r);
        return;
    }
    for (unsigned i = 0; i < traced_count; i++)
        r.values[i] = Channels[traced[i]];
    if (!from_interrupt) {
        format_row(r);
        return;
    }
    // The interrupt side in the window: no allocation, no stdio, no waiting.
    const size_t head = ring_head.load(std::memory_order_relaxed);
    if (head - ring_tail.load(std::memory_order_acquire) >= RING_SIZE) {
        ring_lost.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ring[head % RING_SIZE] = r;
    ring_head.store(head + 1, std::memory_order_release);
}
