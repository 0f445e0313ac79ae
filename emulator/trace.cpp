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

// Writing every pass of a long headless run must cost the pass next to nothing, as the pass itself
// is cheap (a few dozen nanoseconds of a standing model). So the pass only compares its values with
// the last row's: rows whose values repeat at a steady time step make one run (first time, step,
// count, values), and a run goes into a ring when its values or its step change. A writer thread
// of its own turns the runs into text and writes the file in pieces of 1 MiB; the text of a row
// whose values did not change is its time and the text of the row before.
//
// Headless, a run is also handed over once it holds RUN_MAX rows, so that the writer keeps up
// steadily, and the pass waits when the ring is full. In the window the pass runs in the interrupt
// work, which may neither wait nor call stdio: every row is a run of its own, the writer looks at
// the ring every 20 ms, and a row the ring has no room for is dropped and counted.

namespace {

// Rows at ms, ms + step, ... (count of them) with the same values.
struct Run {
    uint32_t ms;
    uint32_t step;
    uint32_t count;
    int32_t values[NUM_OUT_CHANNELS];
};

// The text of a traced value in the last row.
struct ValueText {
    int32_t value;
    uint8_t length; // 0: none yet
    char text[12];
};

constexpr size_t ROW_MAX = 11 + NUM_OUT_CHANNELS * (1 + sizeof(ValueText::text)) + 1;
constexpr size_t BUFFER_SIZE = 1 << 20;
constexpr size_t SHORT_ROW = 64;
static_assert(SHORT_ROW + 11 <= ROW_MAX);

// What the writer thread writes while a trace runs, on cache lines of its own: the pass runs on
// another core, and a variable it reads that shared a line with one the writer had just written
// would make it wait for that line to come back (a tenth of a traced run's time, measured before
// they were kept apart).
struct alignas(64) WriterSide {
    bool write_failed;
    // The time's hundreds as text, kept from row to row: most rows change only the last two digits.
    char ms_high_text[12];
    size_t ms_high_length;
    uint32_t ms_high = UINT32_MAX; // UINT32_MAX: none yet
    ValueText last_text[NUM_OUT_CHANNELS];
    // The values of the last row and their text (",V1,V2...\n").
    int32_t last_values[NUM_OUT_CHANNELS];
    char last_row_text[ROW_MAX];
    size_t last_row_length;        // 0: no row yet
    std::atomic<size_t> ring_tail; // the runs the writer has taken from the ring
    size_t used;
    char buffer[BUFFER_SIZE];
};
WriterSide writer_side;
// The members by their own names, as the code below uses them.
bool &write_failed = writer_side.write_failed;
char (&ms_high_text)[12] = writer_side.ms_high_text;
size_t &ms_high_length = writer_side.ms_high_length;
uint32_t &ms_high = writer_side.ms_high;
ValueText (&last_text)[NUM_OUT_CHANNELS] = writer_side.last_text;
int32_t (&last_values)[NUM_OUT_CHANNELS] = writer_side.last_values;
char (&last_row_text)[ROW_MAX] = writer_side.last_row_text;
size_t &last_row_length = writer_side.last_row_length;
std::atomic<size_t> &ring_tail = writer_side.ring_tail;
size_t &used = writer_side.used;
char (&buffer)[BUFFER_SIZE] = writer_side.buffer;

FILE *file;
std::string file_name;
uint8_t traced[NUM_OUT_CHANNELS];
unsigned traced_count;
bool all_traced; // every channel in its own order: the values compare and copy as one block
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

// ---- formatting (the writer thread) ------------------------------------------------------------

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

void write_buffer() {
    write_file(buffer, used);
    used = 0;
}

void format_run(const Run &r) {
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
    uint32_t ms = r.ms;
    for (uint32_t k = 0; k < r.count; k++, ms += r.step) {
        if (used + ROW_MAX > BUFFER_SIZE) write_buffer();
        char *p = append_ms(buffer + used, ms);
        // A short row (most are) is copied as one fixed block, which the room for ROW_MAX allows.
        if (last_row_length <= SHORT_ROW)
            memcpy(p, last_row_text, SHORT_ROW);
        else
            memcpy(p, last_row_text, last_row_length);
        used = static_cast<size_t>(p + last_row_length - buffer);
    }
}

// ---- the ring of runs --------------------------------------------------------------------------

constexpr size_t RING_SIZE = 4096;    // in the window 20 s of passes
constexpr uint32_t RUN_MAX = 1 << 14; // headless: rows a run holds before it is handed over
Run ring[RING_SIZE];
std::atomic<size_t> ring_head;
std::atomic<unsigned> ring_lost;
std::atomic<bool> writer_stop;
// Headless, the writer sleeps on wake_word once it found the ring empty, saying so in
// writer_waiting; whoever wants it to look again changes the word (so that no wake can be lost).
std::atomic<bool> writer_waiting;
std::atomic<uint32_t> wake_word;

void wake_writer() {
    wake_word.fetch_add(1);
    wake_word.notify_one();
}

// The pass's run being made (headless): count 0 when there is none.
Run open_run;

// Headless: the pass hands a run over, waiting while the ring is full.
void hand_over(const Run &r) {
    const size_t head = ring_head.load(std::memory_order_relaxed);
    for (size_t tail; head - (tail = ring_tail.load(std::memory_order_acquire)) >= RING_SIZE;)
        ring_tail.wait(tail);
    ring[head % RING_SIZE] = r;
    ring_head.store(head + 1);
    if (writer_waiting.load()) {
        writer_waiting.store(false);
        wake_writer();
    }
}

// Formats what the ring holds; false when it held nothing.
bool drain_ring() {
    size_t tail = ring_tail.load(std::memory_order_relaxed);
    const size_t head = ring_head.load(std::memory_order_acquire);
    if (tail == head) return false;
    for (; tail != head; tail++) {
        format_run(ring[tail % RING_SIZE]);
        ring_tail.store(tail + 1, std::memory_order_release);
    }
    ring_tail.notify_one();
    return true;
}

void headless_writer() {
    for (;;) {
        if (drain_ring()) continue;
        if (writer_stop.load()) break;
        const uint32_t word = wake_word.load();
        writer_waiting.store(true);
        // A run handed over before the flag was seen is in the ring already.
        if (ring_head.load() == ring_tail.load(std::memory_order_relaxed) && !writer_stop.load())
            wake_word.wait(word);
        writer_waiting.store(false);
    }
    drain_ring();
    write_buffer();
    flush_file();
}

void window_writer() {
    for (;;) {
        const bool stopping = writer_stop.load();
        drain_ring();
        write_buffer();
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
    used = 0;
    from_interrupt = threaded;
    open_run.count = 0;
    ring_head = 0;
    ring_tail = 0;
    ring_lost = 0;
    writer_stop = false;
    writer_waiting = false;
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
    if (!from_interrupt && open_run.count) hand_over(open_run);
    open_run.count = 0;
    writer_stop.store(true); // the writer's last round writes what is left
    wake_writer();
    if (writer.joinable()) writer.join();
    if (const unsigned lost = ring_lost.load()) {
        const std::string note = "# " + std::to_string(lost) + " rows lost: the trace writer fell behind\n";
        write_file(note.data(), note.size());
    }
    if (fclose(file) != 0) report_write_error();
    file = nullptr;
}

bool TRACE_Active() { return active.load(std::memory_order_acquire); }

void TRACE_Pass() {
    if (!active.load(std::memory_order_acquire)) return;
    const uint32_t ms = CLOCK_getms();
    const auto *channels = const_cast<const int32_t *>(Channels);
    if (!from_interrupt) {
        // Headless: a row that repeats the open run's values at its step lengthens it.
        Run &r = open_run;
        bool same = r.count != 0;
        if (same && all_traced) {
            uint32_t diff = 0; // without branches, which the compiler turns into a few vector steps
            for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
                diff |= static_cast<uint32_t>(channels[i] ^ r.values[i]);
            same = diff == 0;
        } else if (same) {
            for (unsigned i = 0; i < traced_count && same; i++)
                same = channels[traced[i]] == r.values[i];
        }
        if (same && r.count < RUN_MAX) {
            if (r.count == 1) r.step = ms - r.ms;
            if (ms - r.ms == uint64_t{r.count} * r.step) {
                r.count++;
                return;
            }
        }
        if (r.count) hand_over(r);
        r.ms = ms;
        r.step = 0;
        r.count = 1;
        if (all_traced)
            memcpy(r.values, channels, sizeof r.values);
        else
            for (unsigned i = 0; i < traced_count; i++)
                r.values[i] = channels[traced[i]];
        return;
    }
    // The interrupt side in the window: no allocation, no stdio, no waiting.
    const size_t head = ring_head.load(std::memory_order_relaxed);
    if (head - ring_tail.load(std::memory_order_acquire) >= RING_SIZE) {
        ring_lost.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    Run &r = ring[head % RING_SIZE];
    r.ms = ms;
    r.step = 0;
    r.count = 1;
    for (unsigned i = 0; i < traced_count; i++)
        r.values[i] = channels[traced[i]];
    ring_head.store(head + 1, std::memory_order_release);
}
