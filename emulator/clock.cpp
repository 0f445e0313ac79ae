// The emulated clock: the protocol timer, the 5 ms and 100 ms priority ticks and their deadlines,
// run by the front end's 1 ms interrupt source.
#include "host.h"

#include <cstdio>
#include <cstdlib>

#include "channels.h"
#include "receiver.h"
#include "trace.h"
#include "firmware/main.h"
#include "firmware/target.h"

// Keeps three absolute millisecond deadlines and turns each expiry of the front end's timer into
// firmware work. Arming a timer stores its deadline and sets its enable bit; ALARMhandler compares
// both with the current time, runs what is due and moves the deadline on. The front end must be
// installed before any clock call, since its function table supplies the time, sleeping and exit.
// The table also lets a front end ask for the next deadline and skip idle time.
volatile uint8_t priority_ready;
volatile uint32_t msec_cbtime[3];
// Bit n enables the deadline msec_cbtime[n].
volatile uint8_t timer_enable;

namespace {
const HostFrontEnd *front_end;
uint16_t (*volatile timer_callback)();

enum { TIMER_MEDIUM = 0, TIMER_LOW = 1, TIMER_PROTOCOL = 2 };
constexpr uint32_t MEDIUM_PERIOD_MS = 5;
constexpr uint32_t LOW_PERIOD_MS = 100;

// The hook is optional: the headless front end leaves it null.
void armed() {
    if (front_end->timer_armed) front_end->timer_armed();
}
} // namespace

void HOST_Install(const HostFrontEnd *fe) { front_end = fe; }
const HostFrontEnd &HOST() { return *front_end; }

namespace {
volatile bool run_failed;
}

void HOST_SaveFailed(const char *path, const char *reason) {
    run_failed = true;
    fflush(stdout);
    fprintf(stderr, "cannot save %s: %s\n", path, reason);
    fflush(stderr);
    // A save can fail before a front end is installed, hence the test of the pointer itself.
    if (front_end && front_end->save_failed) front_end->save_failed(path, reason);
}

void HOST_ReportError(const char *message) {
    run_failed = true;
    fflush(stdout);
    fprintf(stderr, "emu_voza7d: %s\n", message);
    fflush(stderr);
}

bool HOST_Failed() { return run_failed; }
// A recorded failure only turns status 0 into 1; a nonzero status passes through unchanged.
int HOST_ExitStatus(int status) { return status == 0 && run_failed ? 1 : status; }
void HOST_ClearFailures() { run_failed = false; }

void CLOCK_Reset() {
    timer_callback = nullptr;
    timer_enable = 0;
    for (auto &t : msec_cbtime)
        t = 0;
    priority_ready = 0;
}

void CLOCK_Init() {
    timer_callback = nullptr;
    if (!front_end->start_timer()) {
        printf("Couldn't start timer\n");
        fflush(stdout);
        front_end->exit(1);
        // Reached only if the front end's exit returns.
        abort();
    }
}

uint32_t CLOCK_getms() { return front_end->now_ms(); }

void CLOCK_StartTimer(unsigned delay, uint16_t (*cb)()) {
    timer_callback = cb;
    msec_cbtime[TIMER_PROTOCOL] = CLOCK_getms() + delay;
    // The bit is set after the deadline, so a timer that was off cannot expire on a stale time.
    timer_enable = timer_enable | (1 << TIMER_PROTOCOL);
    armed();
}

void CLOCK_StopTimer() { timer_enable = timer_enable & ~(1 << TIMER_PROTOCOL); }

void CLOCK_SetMsecCallback(int which, unsigned ms) {
    msec_cbtime[which] = CLOCK_getms() + ms;
    timer_enable = timer_enable | (1 << which);
    armed();
}

void CLOCK_ClearMsecCallback(int which) { timer_enable = timer_enable & ~(1 << which); }

void CLOCK_StartWatchdog() {}

void CLOCK_ResetWatchdog() {
    if (gui.init_pending) {
        // Cleared first, so the stick positions are set once per request, at the first watchdog
        // reset after it.
        gui.init_pending = 0;
        set_stick_positions();
    }
}

void CLOCK_Idle() { front_end->idle(); }

void PWR_Sleep() { front_end->sleep(); }

void PWR_Shutdown() {
    front_end->exit(0);
    abort();
}

void _usleep(uint32_t usec) { front_end->usleep(usec); }

namespace {
volatile uint8_t last_work;
}

void ALARMhandler() {
    RECEIVER_Tick(CLOCK_getms()); // scripted receptions due now reach their chips first
    uint8_t work = 0;
    const uint8_t enabled = timer_enable;
    if (timer_callback && (enabled & (1 << TIMER_PROTOCOL)) && CLOCK_getms() >= msec_cbtime[TIMER_PROTOCOL]) {
        work |= CLOCK_WORK_OTHER;
        const uint16_t next = timer_callback();
        // Counting from the old deadline avoids drift: due at 200, run at 203 and returning 4, it
        // is next due at 204. A return of 0 leaves the deadline as it is.
        if (next) msec_cbtime[TIMER_PROTOCOL] = msec_cbtime[TIMER_PROTOCOL] + next;
    }
    // Reads timer_enable again, so a change made by the protocol callback already counts here.
    if ((timer_enable & (1 << TIMER_MEDIUM)) && CLOCK_getms() >= msec_cbtime[TIMER_MEDIUM]) {
        work |= CLOCK_WORK_PASS;
        medium_priority_cb();
        TRACE_Pass(); // the channels as this pass left them
        priority_ready = priority_ready | 1;
        msec_cbtime[TIMER_MEDIUM] = msec_cbtime[TIMER_MEDIUM] + MEDIUM_PERIOD_MS;
    }
    if ((timer_enable & (1 << TIMER_LOW)) && CLOCK_getms() >= msec_cbtime[TIMER_LOW]) {
        work |= CLOCK_WORK_OTHER;
        priority_ready = priority_ready | 2;
        msec_cbtime[TIMER_LOW] = msec_cbtime[TIMER_LOW] + LOW_PERIOD_MS;
    }
    last_work = work;
}

uint8_t CLOCK_LastWork() { return last_work; }

namespace {
// Finds the earliest deadline among the timers in the mask; with none enabled it returns false and
// leaves *deadline untouched. A protocol timer without a callback is skipped, as ALARMhandler
// would not run it.
bool next_deadline(uint32_t *deadline, uint8_t timers) {
    const uint8_t enabled = timer_enable & timers;
    bool any = false;
    uint32_t best = 0;
    const uint32_t now = CLOCK_getms();
    for (int i = 0; i < 3; i++) {
        if (!(enabled & (1 << i)) || (i == TIMER_PROTOCOL && !timer_callback)) continue;
        // Deadlines already passed count as due now.
        const uint32_t d = msec_cbtime[i] <= now ? now : msec_cbtime[i];
        if (!any || d < best) best = d;
        any = true;
    }
    if (any) *deadline = best;
    return any;
}
} // namespace

bool CLOCK_NextDeadline(uint32_t *deadline) { return next_deadline(deadline, 0xFF); }

bool CLOCK_NextDeadlineBesidesPass(uint32_t *deadline) {
    return next_deadline(deadline, static_cast<uint8_t>(~(1 << TIMER_MEDIUM)));
}

void CLOCK_CatchUpPass(uint32_t now) {
    if (!(timer_enable & (1 << TIMER_MEDIUM))) return;
    const uint32_t due = msec_cbtime[TIMER_MEDIUM];
    if (due + MEDIUM_PERIOD_MS > now) return;
    // Drops whole missed periods but leaves one pass due: with due 100 and now 117 the deadline
    // becomes 115.
    msec_cbtime[TIMER_MEDIUM] = due + (now - due) / MEDIUM_PERIOD_MS * MEDIUM_PERIOD_MS;
}
