// The window's real-time clock. The timer thread sleeps until the next enabled deadline on the
// 1 ms expiry grid (first expiry 100 ms after start), so an idle emulator wakes only when there is
// work. At an expiry it sends the firmware thread a real-time signal; the firmware thread's handler
// reports "halted" through a pipe and blocks reading a second pipe until the timer thread has run
// ALARMhandler. That halt is the only mutual exclusion between the two threads, as with a real
// interrupt: the firmware takes no locks.
#include "rtclock.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "emulator/channels.h"
#include "emulator/host.h"
#include "firmware/target.h"

namespace {

constexpr uint32_t FIRST_EXPIRY_MS = 100;
constexpr uint32_t IDLE_RECHECK_MS = 1000;

int halt_signal() { return SIGRTMIN + 2; }

uint64_t base_ns;
pthread_t firmware_thread;
pthread_t timer_thread;
bool timer_running;
uint32_t first_expiry;
int halted_pipe[2] = {-1, -1};
int resume_pipe[2] = {-1, -1};
int wake_fd = -1;
volatile sig_atomic_t halt_requested;
std::atomic<bool> stop_requested;

uint64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + ts.tv_nsec;
}

void write_all(int fd, const void *data, size_t len) {
    const char *p = static_cast<const char *>(data);
    while (len) {
        const ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        len -= n;
    }
}

void read_one(int fd) {
    char c;
    while (read(fd, &c, 1) < 0 && errno == EINTR) {
    }
}

// Runs on the firmware thread, at whatever instruction it was interrupted. Only async-signal-safe
// calls; stray signals (wrong thread, no halt requested) are ignored so the handshake stays intact.
void on_halt_signal(int, siginfo_t *, void *) {
    if (!pthread_equal(pthread_self(), firmware_thread) || !halt_requested) return;
    const int saved = errno;
    write_all(halted_pipe[1], "h", 1);
    read_one(resume_pipe[0]);
    errno = saved;
}

// Where the firmware thread is: running firmware code (it must be halted for the interrupt work),
// or asleep in the toolkit's event wait, where it touches no firmware state, so the interrupt work
// can run without halting it. The firmware thread leaves SLEEPING only by a compare-and-swap, so
// it waits while the timer thread holds IN_HANDLER.
enum FirmwareState : int { FW_RUNNING, FW_SLEEPING, FW_IN_HANDLER };
std::atomic<int> fw_state{FW_RUNNING};
bool in_sleep; // firmware thread only: inside RTCLOCK_SleepBegin/End and not in a firmware section

void claim_running() {
    int expected = FW_SLEEPING;
    while (!fw_state.compare_exchange_weak(expected, FW_RUNNING)) {
        expected = FW_SLEEPING;
        sched_yield();
    }
}

void run_expiry() {
    int expected = FW_SLEEPING;
    if (fw_state.compare_exchange_strong(expected, FW_IN_HANDLER)) {
        ALARMhandler();
        // An idle firmware needs its loop only for the 100 ms work and while a button is held
        // (long presses); otherwise it sleeps on, and a key event wakes it anyway.
        const bool wake = (priority_ready & 2) || gui.buttons;
        fw_state.store(FW_SLEEPING);
        if (wake) pthread_kill(firmware_thread, halt_signal()); // no halt requested: just ends the wait
        return;
    }
    halt_requested = 1;
    pthread_kill(firmware_thread, halt_signal());
    read_one(halted_pipe[0]);
    ALARMhandler();
    halt_requested = 0;
    write_all(resume_pipe[1], "r", 1);
}

// Sleeps until clock millisecond `target` or until woken; true when the target was reached.
bool sleep_until(uint32_t target) {
    const uint64_t wake_at = base_ns + static_cast<uint64_t>(target) * 1000000u;
    for (;;) {
        const uint64_t now = mono_ns();
        if (now >= wake_at) return true;
        const uint64_t left = wake_at - now;
        timespec ts{static_cast<time_t>(left / 1000000000u), static_cast<long>(left % 1000000000u)};
        pollfd p{wake_fd, POLLIN, 0};
        const int r = ppoll(&p, 1, &ts, nullptr);
        if (r > 0) {
            uint64_t v;
            (void)!read(wake_fd, &v, sizeof v);
            return false;
        }
        if (r < 0 && errno != EINTR) return mono_ns() >= wake_at;
    }
}

void *timer_main(void *) {
    prctl(PR_SET_TIMERSLACK, 1);
    uint32_t next_expiry = first_expiry;
    while (!stop_requested.load()) {
        uint32_t deadline;
        uint32_t target = next_expiry + IDLE_RECHECK_MS;
        if (CLOCK_NextDeadline(&deadline)) target = deadline > next_expiry ? deadline : next_expiry;
        if (!sleep_until(target) || stop_requested.load()) continue;
        const uint32_t now = RTCLOCK_Now();
        run_expiry();
        next_expiry = now + 1;
    }
    return nullptr;
}

} // namespace

void RTCLOCK_SleepBegin() {
    in_sleep = true;
    fw_state.store(FW_SLEEPING);
}

void RTCLOCK_SleepEnd() {
    in_sleep = false;
    claim_running();
}

bool RTCLOCK_EnterFirmware() {
    if (!in_sleep) return false;
    in_sleep = false;
    claim_running();
    return true;
}

void RTCLOCK_LeaveFirmware(bool entered) {
    if (!entered) return;
    fw_state.store(FW_SLEEPING);
    in_sleep = true;
}

uint32_t RTCLOCK_Now() { return static_cast<uint32_t>((mono_ns() - base_ns) / 1000000u); }

bool RTCLOCK_Start() {
    firmware_thread = pthread_self();
    first_expiry = RTCLOCK_Now() + FIRST_EXPIRY_MS;
    if (pipe2(halted_pipe, O_CLOEXEC) || pipe2(resume_pipe, O_CLOEXEC)) return false;
    wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd < 0) return false;

    struct sigaction sa = {};
    sa.sa_sigaction = on_halt_signal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (sigaction(halt_signal(), &sa, nullptr)) return false;

    // The timer thread (and any thread it starts) never takes the halt signal.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, halt_signal());
    pthread_sigmask(SIG_BLOCK, &block, &old);
    const int err = pthread_create(&timer_thread, nullptr, timer_main, nullptr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    timer_running = err == 0;
    return timer_running;
}

void RTCLOCK_Wake() {
    if (wake_fd < 0) return;
    const uint64_t one = 1;
    (void)!write(wake_fd, &one, sizeof one);
}

void RTCLOCK_Stop() {
    if (!timer_running) return;
    stop_requested.store(true);
    RTCLOCK_Wake();
    pthread_join(timer_thread, nullptr);
    timer_running = false;
}

void RTCLOCK_Usleep(uint32_t usec) {
    timespec ts{static_cast<time_t>(usec / 1000000u), static_cast<long>(usec % 1000000u) * 1000};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {
    }
}

// The base is the moment the program started, so CLOCK_getms counts from 0.
__attribute__((constructor)) static void rtclock_base() { base_ns = mono_ns(); }
