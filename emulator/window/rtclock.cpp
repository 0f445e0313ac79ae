// The window's real-time clock. The timer thread sleeps until the next enabled deadline on the
// 1 ms expiry grid (first expiry 100 ms after start), so an idle emulator wakes only when there is
// work. At an expiry it sends the firmware thread a real-time signal; the firmware thread's handler
// reports "halted" through a pipe and blocks reading a second pipe until the timer thread has run
// ALARMhandler. That halt is the only mutual exclusion between the two threads, as with a real
// interrupt: the firmware takes no locks. The timer thread sleeps on a futex with an absolute
// timeout, so a wake at a deadline costs one system call and no clock read beyond the one that
// dates the expiry; an armed deadline bumps the futex word and wakes it only when it sleeps.
//
// While nothing changes, the 5 ms mixer pass copies its own result again and again. The timer
// thread then sleeps through those deadlines: when the last pass was such a repeat, no trace runs,
// no button is held, the firmware thread sleeps and nothing has happened since that pass (the
// activity count below), every skipped pass would have changed nothing. The first activity wakes
// the timer thread, which brings the 5 ms deadline forward onto its grid and runs the pass at once.
#include "rtclock.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "emulator/channels.h"
#include "emulator/host.h"
#include "emulator/receiver.h"
#include "emulator/trace.h"
#include "firmware/mixer.h"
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
volatile sig_atomic_t halt_requested;
std::atomic<bool> stop_requested;

// Bumped by every RTCLOCK_Wake; the timer thread sleeps on it as a futex word. `timer_waiting` is
// set while it sleeps (or is about to), so a wake from the timer thread itself (a protocol that
// re-arms its timer in its callback) or while it runs costs no system call: the deadline is
// recomputed after the interrupt work anyway.
std::atomic<uint32_t> wake_seq;
std::atomic<bool> timer_waiting;
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the futex word is a plain 32-bit word");

long futex(int op, uint32_t value, const timespec *timeout) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t *>(&wake_seq), op | FUTEX_PRIVATE_FLAG, value,
                   timeout, nullptr, FUTEX_BITSET_MATCH_ANY);
}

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

// Bumped by the firmware thread whenever it enters or leaves its sleep or a firmware section (every
// change it makes to firmware state lies between two bumps), and by the timer thread after interrupt
// work besides the 5 ms pass. `skipping` is set while the timer thread sleeps through 5 ms
// deadlines; a bump then wakes it. Both sides are sequentially consistent: either the bump sees
// `skipping`, or the timer thread's check after setting it sees the new count and does not skip.
std::atomic<uint32_t> activity;
std::atomic<bool> skipping;

void note_activity() {
    activity.fetch_add(1);
    if (skipping.load()) RTCLOCK_Wake();
}

void claim_running() {
    int expected = FW_SLEEPING;
    while (!fw_state.compare_exchange_weak(expected, FW_RUNNING)) {
        expected = FW_SLEEPING;
        sched_yield();
    }
}

// The interrupt work of one expiry, with the firmware thread halted or asleep. `catch_up`: the 5 ms
// deadlines since the last pass were skipped. Returns what ran, and whether it was the 5 ms pass
// alone and that pass may be skipped from now on.
struct ExpiryWork {
    bool pass, other, quiet;
};

ExpiryWork interrupt_work(bool catch_up) {
    if (catch_up) CLOCK_CatchUpPass(RTCLOCK_Now());
    uint32_t rx_before = 0, rx_after = 0;
    const bool rx_pending = RECEIVER_NextDue(&rx_before);
    ALARMhandler();
    const bool rx_left = RECEIVER_NextDue(&rx_after);
    const uint8_t work = CLOCK_LastWork();
    ExpiryWork w;
    w.pass = (work & CLOCK_WORK_PASS) != 0;
    w.other = (work & CLOCK_WORK_OTHER) != 0 || rx_pending != rx_left || rx_before != rx_after;
    w.quiet = w.pass && !w.other && !gui.buttons && !TRACE_Active() && MIXER_LastPassRepeated();
    return w;
}

ExpiryWork run_expiry(bool catch_up) {
    int expected = FW_SLEEPING;
    if (fw_state.compare_exchange_strong(expected, FW_IN_HANDLER)) {
        const ExpiryWork w = interrupt_work(catch_up);
        // An idle firmware needs its loop only for the 100 ms work and while a button is held
        // (long presses); otherwise it sleeps on, and a key event wakes it anyway.
        const bool wake = (priority_ready & 2) || gui.buttons;
        fw_state.store(FW_SLEEPING);
        if (wake) pthread_kill(firmware_thread, halt_signal()); // no halt requested: just ends the wait
        return w;
    }
    halt_requested = 1;
    pthread_kill(firmware_thread, halt_signal());
    read_one(halted_pipe[0]);
    const ExpiryWork w = interrupt_work(catch_up);
    halt_requested = 0;
    write_all(resume_pipe[1], "r", 1);
    return w;
}

// Sleeps until clock millisecond `target` or until the wake counter moves on from `seen`; true
// when the target was reached.
bool sleep_until(uint32_t target, uint32_t seen) {
    const uint64_t wake_at = base_ns + static_cast<uint64_t>(target) * 1000000u;
    const timespec at{static_cast<time_t>(wake_at / 1000000000u), static_cast<long>(wake_at % 1000000000u)};
    bool reached = false;
    timer_waiting.store(true);
    // A zero return may be spurious and EINTR is a stray signal: both wait again unless woken.
    while (wake_seq.load() == seen) {
        // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC time, the clock base_ns is read from.
        if (futex(FUTEX_WAIT_BITSET, seen, &at) == 0 || errno == EINTR) continue;
        if (errno == ETIMEDOUT)
            reached = true;
        else if (errno != EAGAIN)
            reached = mono_ns() >= wake_at; // no futex: poll the clock
        break;
    }
    timer_waiting.store(false);
    return reached;
}

void *timer_main(void *) {
    prctl(PR_SET_TIMERSLACK, 1);
    uint32_t next_expiry = first_expiry;
    bool pass_quiet = false;    // the last pass that ran may be skipped from now on
    uint32_t pass_activity = 0; // the activity count before that pass
    bool catch_up = false;      // 5 ms deadlines were skipped since that pass
    for (;;) {
        // The counter is read before the stop flag and the deadlines: a wake after this read ends
        // the sleep below, so neither a stop nor a newly armed deadline is missed.
        const uint32_t seen = wake_seq.load();
        if (stop_requested.load()) break;
        bool skip = false;
        if (pass_quiet) {
            skipping.store(true);
            skip = activity.load() == pass_activity && fw_state.load() == FW_SLEEPING;
            if (!skip) skipping.store(false);
        }
        uint32_t deadline;
        uint32_t target = next_expiry + IDLE_RECHECK_MS;
        if (skip ? CLOCK_NextDeadlineBesidesPass(&deadline) : CLOCK_NextDeadline(&deadline))
            target = deadline > next_expiry ? deadline : next_expiry;
        const bool reached = sleep_until(target, seen);
        if (skip) {
            skipping.store(false);
            catch_up = true;
        }
        if (!reached || stop_requested.load()) continue;
        const uint32_t now = RTCLOCK_Now();
        const uint32_t before = activity.load();
        const ExpiryWork w = run_expiry(catch_up);
        catch_up = false;
        next_expiry = now + 1;
        if (w.other) {
            note_activity(); // what it changed reaches the next pass
            pass_quiet = false;
        } else if (w.pass) {
            pass_quiet = w.quiet;
            pass_activity = before;
        }
    }
    return nullptr;
}

} // namespace

void RTCLOCK_SleepBegin() {
    note_activity();
    in_sleep = true;
    fw_state.store(FW_SLEEPING);
}

void RTCLOCK_SleepEnd() {
    note_activity();
    in_sleep = false;
    claim_running();
}

bool RTCLOCK_EnterFirmware() {
    note_activity();
    if (!in_sleep) return false;
    in_sleep = false;
    claim_running();
    return true;
}

void RTCLOCK_LeaveFirmware(bool entered) {
    note_activity();
    if (!entered) return;
    fw_state.store(FW_SLEEPING);
    in_sleep = true;
}

uint32_t RTCLOCK_Now() { return static_cast<uint32_t>((mono_ns() - base_ns) / 1000000u); }

bool RTCLOCK_Start() {
    firmware_thread = pthread_self();
    first_expiry = RTCLOCK_Now() + FIRST_EXPIRY_MS;
    if (pipe2(halted_pipe, O_CLOEXEC) || pipe2(resume_pipe, O_CLOEXEC)) return false;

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
    wake_seq.fetch_add(1);
    // Both sides are sequentially consistent: either this load sees the timer thread waiting, or
    // its wait reads the new counter and does not sleep.
    if (timer_waiting.load()) futex(FUTEX_WAKE, 1, nullptr);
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
