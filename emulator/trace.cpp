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

namespace {

struct Row {
    uint32_t ms;
    int32_t values[NUM_OUT_CHANNELS];
};

FILE *file;
std::string file_name;
uint8_t traced[NUM_OUT_CHANNELS];
unsigned traced_count;
bool write_failed;
// Read by the interrupt work; set only while no pass can run concurrently with a half-made state
// (before the window's clock starts, or on the headless runner's single thread).
std::atomic<bool> active;
bool threaded_mode;

// The window's writer: a single-producer ring (the interrupt work) drained by the writer thread.
constexpr size_t RING_SIZE = 4096; // about 20 s of passes
Row ring[RING_SIZE];
std::atomic<size_t> ring_head, ring_tail;
std::atomic<unsigned> ring_lost;
std::atomic<bool> writer_stop;
std::thread writer;
bool atexit_registered;

void report_write_error() {
    if (write_failed) return;
    write_failed = true;
    const std::string message = "cannot write the trace '" + file_name + "': " + strerror(errno);
    HOST_ReportError(message.c_str());
}

void put(const char *text, size_t length) {
    if (!write_failed && fwrite(text, 1, length, file) != length) report_write_error();
}

// Appends the decimal digits of `v` at `p`; returns the end.
char *append_int(char *p, int64_t v) {
    if (v < 0) {
        *p++ = '-';
        v = -v;
    }
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n)
        *p++ = digits[--n];
    return p;
}

void write_row(const Row &r) {
    char line[16 + NUM_OUT_CHANNELS * 13];
    char *p = append_int(line, r.ms);
    for (unsigned i = 0; i < traced_count; i++) {
        *p++ = ',';
        p = append_int(p, r.values[i]);
    }
    *p++ = '\n';
    put(line, static_cast<size_t>(p - line));
}

void drain_ring() {
    size_t tail = ring_tail.load(std::memory_order_relaxed);
    const size_t head = ring_head.load(std::memory_order_acquire);
    for (; tail != head; tail++) {
        write_row(ring[tail % RING_SIZE]);
        ring_tail.store(tail + 1, std::memory_order_release);
    }
}

void writer_main() {
    for (;;) {
        const bool stopping = writer_stop.load();
        drain_ring();
        // A write error shows while the window runs, not only at its exit.
        if (!write_failed && fflush(file) != 0) report_write_error();
        if (stopping) break;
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
    threaded_mode = threaded;
    if (threaded) {
        ring_head = 0;
        ring_tail = 0;
        ring_lost = 0;
        writer_stop = false;
        // The writer never takes the signals the window's clock sends the firmware thread.
        sigset_t all, old_mask;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &old_mask);
        writer = std::thread(writer_main);
        pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
        // A process that ends by exit() somewhere else still joins the writer and closes the file.
        if (!atexit_registered) {
            atexit_registered = true;
            atexit(TRACE_Stop);
        }
    }
    active.store(true, std::memory_order_release);
    return true;
}

void TRACE_Stop() {
    if (!file) return;
    active.store(false, std::memory_order_release);
    if (threaded_mode) {
        writer_stop.store(true);
        if (writer.joinable()) writer.join();
        if (const unsigned lost = ring_lost.load()) {
            const std::string note =
                "# " + std::to_string(lost) + " rows lost: the trace writer fell behind\n";
            put(note.data(), note.size());
        }
    }
    if (fclose(file) != 0) report_write_error();
    file = nullptr;
}

bool TRACE_Active() { return active.load(std::memory_order_acquire); }

void TRACE_Pass() {
    if (!active.load(std::memory_order_acquire)) return;
    Row r;
    r.ms = CLOCK_getms();
    for (unsigned i = 0; i < traced_count; i++)
        r.values[i] = Channels[traced[i]];
    if (!threaded_mode) {
        write_row(r);
        return;
    }
    // The interrupt side in the window: no allocation, no stdio.
    const size_t head = ring_head.load(std::memory_order_relaxed);
    if (head - ring_tail.load(std::memory_order_acquire) >= RING_SIZE) {
        ring_lost.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    ring[head % RING_SIZE] = r;
    ring_head.store(head + 1, std::memory_order_release);
}
