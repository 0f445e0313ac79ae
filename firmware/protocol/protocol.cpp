// The protocol manager: loads the model's protocol module, holds its start back until the model's
// safety conditions are met, keeps the binding state, probes the fitted radio modules and forwards
// the pages' queries to the active module.
#include "protocol/protocol.h"

#include <cstring>

#include "misc.h"
#include "mixer.h"
#include "music.h"
#include "target.h"
#include "telemetry.h"
#include "config/hardware.h"
#include "config/model.h"
#include "config/tx.h"
#include "protocol/modules.h"
#include "protocol/spi/spi.h"

// PROTOCOL_Load sets this. It keeps the last loaded function after a stop, and PROTOCOL_DeInit
// relies on that to reach the protocol being stopped.
ProtoCmdFunc PROTO_Cmds;

namespace {

using protocol_modules::TABLE;

// STARTED without READY means a start is held back by the safety check.
enum : uint8_t {
    STATE_STARTED = 0x01,
    STATE_READY = 0x02,
    STATE_BINDING = 0x04,
    STATE_BIND_DIALOG = 0x08,
    STATE_MODULE_DIALOG = 0x10,
};
// The hardware file's "force" key: keep modules that fail their probe.
// The sticks moved once elevator and aileron together travelled more than 15 % of 20000.
constexpr int32_t STICKS_MOVED_THRESHOLD = 3000;
// Safety limits in percent.
constexpr int SAFE_MIN_LIMIT = -98;
constexpr int SAFE_MAX_LIMIT = 98;
constexpr int SAFE_ZERO_BAND = 1;
// Source index of channel 3, where throttle is looked for when the protocol has no map.
constexpr int DEFAULT_THROTTLE_SOURCE = 32;
constexpr int FIRST_CHANNEL_SOURCE = 30; // source index of output channel 1
constexpr unsigned MAX_CHANNELS = 16;

uint8_t proto_state;
// End of binding on the CLOCK_getms scale, or PROTO_BIND_FOREVER; meaningful only while
// STATE_BINDING is set.
uint32_t bind_time;
int32_t ele_start, ail_start;

// Forwards a command to the active module, or gives the manager's default.
intptr_t command(ProtoCmds cmd, intptr_t fallback) {
    // Both tests matter: the function may be null for a real protocol id whose module is absent,
    // and may be left over when the id is 0.
    if (Model.protocol != PROTOCOL_NONE && PROTO_Cmds) return PROTO_Cmds(cmd);
    return fallback;
}

// The sign is tested before the cast, because a negative answer would otherwise become a huge
// unsigned count.
unsigned cut_channels(intptr_t n) {
    return n < 0 ? 0 : n > static_cast<intptr_t>(MAX_CHANNELS) ? MAX_CHANNELS : static_cast<unsigned>(n);
}

// The range test comes first so that MODULE_MULTIMOD and anything above it never index the array
// here.
bool module_present(unsigned module) {
    return module < MODULE_MULTIMOD && Transmitter.module_enable[module].port != 0;
}
} // namespace

// ---- the table ------------------------------------------------------------------------------------

unsigned PROTOCOL_GetModule(unsigned protocol) {
    // Ids outside these ranges, such as 0, 57 (PPM) and 58 (USBHID), need no radio module.
    if (protocol >= 1 && protocol <= 8) return MODULE_CYRF6936;
    if (protocol >= 9 && protocol <= 13) return MODULE_A7105;
    if (protocol >= 14 && protocol <= 21) return MODULE_CC2500;
    if (protocol >= 22 && protocol <= 56) return MODULE_NRF24L01;
    return MODULE_NONE;
}

const uint8_t *PROTOCOL_ChannelMap(unsigned protocol) {
    return protocol < PROTOCOL_COUNT ? TABLE[protocol].map : nullptr;
}

bool PROTOCOL_HasModule(unsigned protocol) {
    const unsigned m = PROTOCOL_GetModule(protocol);
    return m == MODULE_NONE || module_present(m);
}

bool PROTOCOL_HasPowerAmp(unsigned protocol) {
    const unsigned m = PROTOCOL_GetModule(protocol);
    return m != MODULE_NONE && (Transmitter.module_has_pa & (1u << m));
}

int PROTOCOL_SetSwitch(int module) { return PROTO_SwitchSelect(module); }

int PROTOCOL_MapChannel(int input, int def) {
    const uint8_t *map = PROTOCOL_ChannelMap(Model.protocol);
    if (!map) return def;
    // A map has five entries, and the position gives the output channel: a match at map[2] returns
    // 32, which is channel 3.
    for (int i = 0; i < 5; i++)
        if (map[i] == input) return FIRST_CHANNEL_SOURCE + i;
    return def;
}

// ---- start and stop -------------------------------------------------------------------------------

void PROTOCOL_Load(int) {
    // With the function null, command() gives its fallbacks and PROTOCOL_Init sends no PCMD_INIT.
    if (!PROTOCOL_HasModule(Model.protocol)) {
        PROTO_Cmds = nullptr;
        return;
    }
    PROTO_Cmds = Model.protocol < PROTOCOL_COUNT ? TABLE[Model.protocol].cmds : nullptr;
    PROTOCOL_SetSwitch(static_cast<int>(PROTOCOL_GetModule(Model.protocol)));
    // This query already goes to the function set above, so it must stay below that assignment.
    if (PROTOCOL_GetTelemetryState() != PROTO_TELEM_UNSUPPORTED) {
        memset(&Telemetry, 0, sizeof Telemetry);
        TELEMETRY_SetType(PROTOCOL_GetTelemetryType());
    }
}

// The timer stops first so that no protocol callback starts during the shutdown. The state is
// cleared last, which also drops any flag the protocol sets while stopping.
void PROTOCOL_DeInit() {
    CLOCK_StopTimer();
    command(PCMD_DEINIT, 0);
    proto_state = 0;
}

void PROTOCOL_Init(bool force) {
    // While the module warning is up, only a forced start gets through; PROTOCOL_CheckDialogs
    // makes the normal start once the warning is gone.
    if (!force && (proto_state & STATE_MODULE_DIALOG)) return;
    PROTOCOL_DeInit();
    PROTOCOL_Load(1);
    // Assigned before PCMD_INIT and only added to afterwards, so a binding state that the protocol
    // sets while starting is kept.
    proto_state = STATE_STARTED;
    if (!force && PROTOCOL_CheckSafe()) return;
    proto_state |= STATE_READY;
    if (Model.protocol != PROTOCOL_NONE && PROTO_Cmds)
        PROTO_Cmds(PCMD_INIT);
    else
        CLOCK_StopTimer();
}

void PROTOCOL_ReadModel(int model_num) {
    // A binding dialog would otherwise stay up after the stop forgets it.
    if (proto_state & STATE_BIND_DIALOG) PAGE_ProtocolDialog(PROTO_DIALOG_BINDING_CLOSE, nullptr);
    // Must come before the read, because command() consults Model.protocol, which still has to
    // name the running protocol.
    PROTOCOL_DeInit();
    CONFIG_ReadModel(model_num);
    // This stops once more before loading, so the old command function can receive PCMD_DEINIT
    // twice.
    PROTOCOL_Init(false);
}

bool PROTOCOL_WaitingForSafe() { return (proto_state & (STATE_STARTED | STATE_READY)) == STATE_STARTED; }

// Entry 0 is the throttle; entry n is source n - 1. Entry 5 reads input 5, while entry 31 is
// source 30, output channel 1. Dividing by 100 drops the fraction, so -9850 becomes -98.
int PROTOCOL_SafetyValue(unsigned entry) {
    const int source =
        entry == 0 ? PROTOCOL_MapChannel(SOURCE_THR, DEFAULT_THROTTLE_SOURCE) : static_cast<int>(entry) - 1;
    const int32_t value =
        source < FIRST_CHANNEL_SOURCE
            ? MIXER_GetInputs()[source + 1]
            : MIXER_GetChannel(static_cast<unsigned>(source - FIRST_CHANNEL_SOURCE), APPLY_SAFETY);
    return value / 100;
}

bool PROTOCOL_SafetyFails(unsigned entry) {
    if (entry >= NUM_SAFETY) return false;
    switch (Model.safety[entry]) {
    // The limit itself fails: -98 is refused and -99, a raw -9900 or lower, passes.
    case SAFE_MIN:
        return PROTOCOL_SafetyValue(entry) >= SAFE_MIN_LIMIT;
    case SAFE_ZERO: {
        // Because fractions are cut off, raw values from -199 to 199 pass.
        const int v = PROTOCOL_SafetyValue(entry);
        return v < -SAFE_ZERO_BAND || v > SAFE_ZERO_BAND;
    }
    case SAFE_MAX:
        return PROTOCOL_SafetyValue(entry) <= SAFE_MAX_LIMIT;
    default:
        return false;
    }
}

uint64_t PROTOCOL_CheckSafe() {
    // Refreshes the inputs first, so the entries are judged on current stick and switch positions.
    MIXER_UpdateRawInputs();
    uint64_t failing = 0;
    // Entries 0 and 64 share bit 0, so the result shows reliably that something fails, but not
    // always which entry.
    for (unsigned i = 0; i < NUM_SAFETY; i++)
        if (PROTOCOL_SafetyFails(i)) failing |= uint64_t{1} << (i % 64);
    return failing;
}

// Each fitted module is probed through its protocols in id order. An answer of 0 leaves the
// question to the next id; the first nonzero answer settles it, and a negative one means the probe
// failed.
void PROTOCOL_InitModules() {
    const char *report[NUM_TX_MODULES] = {};
    bool reported = false;
    PROTOCOL_SetSwitch(MODULE_NONE);
    // PROTOCOL_Load works on Model.protocol, so the probe borrows that field; it must be restored
    // before the real start.
    const uint32_t protocol = Model.protocol;
    for (unsigned m = 0; m < MODULE_MULTIMOD; m++) {
        if (!module_present(m)) continue;
        for (unsigned id = 1; id < PROTOCOL_COUNT; id++) {
            if (PROTOCOL_GetModule(id) != m) continue;
            Model.protocol = id;
            PROTOCOL_Load(1);
            if (!PROTO_Cmds) continue;
            const intptr_t answer = PROTO_Cmds(PCMD_MODULE_RESET);
            if (answer == 0) continue;
            if (answer < 0) {
                report[m] = MODULE_NAME[m];
                reported = true;
                // Clearing the port makes PROTOCOL_HasModule false for this module's protocols, so
                // they no longer load.
                if (!(Transmitter.extra_hardware & EXTRA_FORCE_MODULES))
                    Transmitter.module_enable[m].port = 0;
            }
            break;
        }
    }
    if (Transmitter.module_enable[MODULE_MULTIMOD].port != 0 && PROTOCOL_SetSwitch(MODULE_NONE) == 0) {
        report[MODULE_MULTIMOD] = MODULE_NAME[MODULE_MULTIMOD];
        reported = true;
    }
    Model.protocol = protocol;
    if (reported) {
        proto_state |= STATE_MODULE_DIALOG;
        // The array lives only for this call, so the page must take the names before returning.
        // Null entries are modules with nothing to report.
        PAGE_ProtocolDialog(PROTO_DIALOG_MODULES, report);
    } else {
        PROTOCOL_Init(false);
    }
}

void PROTOCOL_CheckDialogs() {
    if (proto_state & STATE_MODULE_DIALOG) {
        if (PAGE_ProtocolDialog(PROTO_DIALOG_VISIBLE, nullptr)) return;
        // Cleared before the start, since an unforced PROTOCOL_Init returns at once while this
        // flag is set.
        proto_state &= ~STATE_MODULE_DIALOG;
        PROTOCOL_Init(false);
    } else if (PROTOCOL_WaitingForSafe()) {
        PAGE_ProtocolDialog(PROTO_DIALOG_SAFETY, nullptr);
    } else if (PROTOCOL_Binding()) {
        PAGE_ProtocolDialog(
            proto_state & STATE_BIND_DIALOG ? PROTO_DIALOG_BINDING_UPDATE : PROTO_DIALOG_BINDING, nullptr);
        // Remembers that the dialog was opened, so later passes only refresh it and the end of
        // binding closes it and plays the tune once.
        proto_state |= STATE_BIND_DIALOG;
    } else if (proto_state & STATE_BIND_DIALOG) {
        PAGE_ProtocolDialog(PROTO_DIALOG_BINDING_CLOSE, nullptr);
        MUSIC_Play(MUSIC_DONE_BINDING);
        proto_state &= ~STATE_BIND_DIALOG;
    }
}

// ---- binding ----------------------------------------------------------------------------------------

intptr_t PROTOCOL_Bind() {
    if (!(proto_state & STATE_STARTED)) PROTOCOL_Init(false);
    // Still not ready here means the safety check or the module warning held the start back, so no
    // bind command is sent.
    if (!(proto_state & STATE_READY)) return 0;
    return command(PCMD_BIND, 0);
}

void PROTOCOL_SetBindState(uint32_t ms) {
    if (ms == 0) {
        proto_state &= ~STATE_BINDING;
        return;
    }
    bind_time = ms == PROTO_BIND_FOREVER ? PROTO_BIND_FOREVER : CLOCK_getms() + ms;
    proto_state |= STATE_BINDING;
    // Takes the present stick positions as the reference for later PROTOCOL_SticksMoved(false)
    // calls.
    PROTOCOL_SticksMoved(true);
}

uint32_t PROTOCOL_Binding() {
    if (!(proto_state & STATE_BINDING)) return 0;
    if (bind_time == PROTO_BIND_FOREVER) return PROTO_BIND_FOREVER;
    // The signed difference survives a wrap of the clock: an end of 0x10 seen at 0xFFFFFFF0 leaves
    // 32 ms.
    const int32_t left = static_cast<int32_t>(bind_time - CLOCK_getms());
    // A run-out time still answers 1; binding ends only through PROTOCOL_SetBindState(0) or a
    // stop.
    return left > 0 ? static_cast<uint32_t>(left) : 1;
}

bool PROTOCOL_SticksMoved(bool init) {
    const int32_t ele = CHAN_ReadRawInput(static_cast<int>(MIXER_MapChannel(SOURCE_ELE)));
    const int32_t ail = CHAN_ReadRawInput(static_cast<int>(MIXER_MapChannel(SOURCE_AIL)));
    if (init) {
        ele_start = ele;
        ail_start = ail;
        return false;
    }
    const int32_t de = ele > ele_start ? ele - ele_start : ele_start - ele;
    const int32_t da = ail > ail_start ? ail - ail_start : ail_start - ail;
    // Measured from the recorded start, not the last call: 2000 on one stick and 1200 on the other
    // make 3200 and count as moved, exactly 3000 does not.
    return de + da > STICKS_MOVED_THRESHOLD;
}

// Without an active protocol the answer is true.
bool PROTOCOL_AutoBindEnabled() { return command(PCMD_AUTOBIND_QUERY, 1) != 0; }

// ---- queries ----------------------------------------------------------------------------------------

unsigned PROTOCOL_NumChannels() { return cut_channels(command(PCMD_NUM_CHANNELS, MAX_CHANNELS)); }
unsigned PROTOCOL_DefaultNumChannels() {
    return cut_channels(command(PCMD_DEFAULT_NUM_CHANNELS, MAX_CHANNELS));
}
uint32_t PROTOCOL_CurrentID() { return static_cast<uint32_t>(command(PCMD_CURRENT_ID, 0)); }

const char *const *PROTOCOL_GetOptions() {
    return reinterpret_cast<const char *const *>(command(PCMD_GET_OPTIONS, 0));
}

void PROTOCOL_SetOptions() { command(PCMD_SET_OPTIONS, 0); }
int PROTOCOL_GetTelemetryState() {
    // The fallback also keeps PROTOCOL_Load from clearing the telemetry store when no protocol is
    // active.
    return static_cast<int>(command(PCMD_TELEMETRY_STATE, PROTO_TELEM_UNSUPPORTED));
}
int PROTOCOL_GetTelemetryType() { return static_cast<int>(command(PCMD_TELEMETRY_TYPE, TELEM_ZARO)); }
void PROTOCOL_ResetTelemetry() { command(PCMD_TELEMETRY_RESET, 0); }

// ---- option lists -----------------------------------------------------------------------------------

bool PROTOCOL_OptionAt(const char *const *list, unsigned index, ProtoOption *out) {
    if (!list || index >= NUM_PROTO_OPTS) return false;
    for (unsigned i = 0;; i++) {
        if (!*list || !**list) return false; // the end of the list
        const char *label = *list++;
        // Points into the caller's list, so the result is valid only as long as that list.
        const char *const *values = list;
        unsigned count = 0;
        while (*list && **list) {
            list++;
            count++;
        }
        if (i == index) {
            *out = {};
            out->label = label;
            out->values = values;
            out->count = count;
            const int lo = count >= 2 ? exact_atoi(values[0]) : 0;
            const int hi = count >= 2 ? exact_atoi(values[1]) : 0;
            const int step = count == 3 ? exact_atoi(values[2]) : 0;
            // Two values are a range and a third is its step. "-100", "100" gives a range; if both
            // ends read as 0, or a third value reads as 0, the option stays a list of texts.
            out->numeric = (lo || hi) && (count == 2 || (count == 3 && step));
            if (out->numeric) {
                out->min = lo;
                out->max = hi;
                const auto s = static_cast<uint32_t>(step);
                // The step packs two numbers: the low 16 bits are the small step, the high 16 the
                // large one. 655361 (0x000A0001) gives 1 and 10, 5 gives 5 and 5, and no step
                // gives 1 and 1.
                out->small_step = s & 0xFFFF ? s & 0xFFFF : 1;
                out->large_step = s >> 16 ? s >> 16 : out->small_step;
            }
            return true;
        }
        // Tested before stepping over the empty entry, because moving past a null would read
        // beyond the list.
        if (!*list) return false; // a list without its end mark
        list++;
    }
}
