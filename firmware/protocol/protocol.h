// The protocol manager: which protocol module is active, starting it after the model's safety
// check, stopping it, binding, the module probe, and the uniform queries the pages ask a protocol.
#pragma once
#include <cstdint>

enum { PROTOCOL_COUNT = 59 }; // protocol ids 0..58

// Protocol ids the firmware names itself; the others are only known by their table row.
enum ProtocolId : uint8_t {
    PROTOCOL_NONE = 0,
    PROTOCOL_ZARO = 1,
    PROTOCOL_DSM2 = 5,
    PROTOCOL_DSMX = 6,
    PROTOCOL_FLYSKY = 9,
    PROTOCOL_HUBSAN = 11,
    PROTOCOL_J6PRO = 7,
    PROTOCOL_FRSKY = 14,
    PROTOCOL_FRSKY_V8 = 15,
    PROTOCOL_FRSKYX = 16,
    PROTOCOL_SKYARTEC = 17,
    PROTOCOL_CORONA = 19,
    PROTOCOL_V202 = 22,
    PROTOCOL_SYMAX = 26,
    PROTOCOL_BAYANG = 38,
    PROTOCOL_PPM = 57,
    PROTOCOL_USBHID = 58,
};

// The command codes every protocol module's command function answers.
enum ProtoCmds : unsigned {
    PCMD_INIT = 0,
    PCMD_DEINIT,
    PCMD_BIND,
    PCMD_AUTOBIND_QUERY,
    PCMD_NUM_CHANNELS,
    PCMD_DEFAULT_NUM_CHANNELS,
    PCMD_CURRENT_ID,
    PCMD_GET_OPTIONS,
    PCMD_SET_OPTIONS,
    PCMD_TELEMETRY_STATE,
    PCMD_TELEMETRY_TYPE,
    PCMD_TELEMETRY_RESET,
    PCMD_MODULE_RESET,
};
// A command function: the answer is a number or a pointer (an option list) in the same word.
using ProtoCmdFunc = intptr_t (*)(ProtoCmds cmd);
// The active protocol's command function, or null (protocol 0, or its module missing).
extern ProtoCmdFunc PROTO_Cmds;

// Telemetry answers: PCMD_TELEMETRY_STATE and the layouts of PCMD_TELEMETRY_TYPE.
enum : int { PROTO_TELEM_UNSUPPORTED = -1, PROTO_TELEM_OFF = 0, PROTO_TELEM_ON = 1 };
enum TelemetryLayout : uint8_t { TELEM_FRSKY = 0, TELEM_ZARO = 1, TELEM_DSM = 2 };

// Display names of the protocol ids, in id order ("None" for 0); the model file stores these.
inline constexpr const char *const ProtocolNames[PROTOCOL_COUNT] = {
    "None",   "ZARO",     "ZR2801",  "ZR2601",    "ZR2401",  "DSM2",   "DSMX",     "J6Pro",  "WFLY",
    "Flysky", "AFHDS-2A", "Hubsan4", "Joysway",   "Bugs3",   "Frsky",  "Frsky-V8", "FrskyX", "Skyartec",
    "S-FHSS", "Corona",   "Hitec",   "E010",      "V202",    "SLT",    "HiSky",    "YD717",  "SymaX",
    "CFlie",  "H377",     "HM830",   "KN",        "ESky150", "ESky",   "BlueFly",  "CX10",   "CG023",
    "HonTai", "FY326",    "Bayang",  "H8-3D",     "MJXq",    "MT99XX", "ASSAN",    "FQ777",  "iNAV",
    "Q303",   "GW008",    "DM002",   "Bugs3Mini", "E012",    "E015",   "NCC1701",  "V911S",  "GD00X",
    "LOLI",   "E016H",    "V761",    "PPM",       "USBHID"};

// The channel map of a protocol id, or null.
const uint8_t *PROTOCOL_ChannelMap(unsigned protocol);
// The radio module a protocol id needs (ModuleIndex; MODULE_NONE for none).
unsigned PROTOCOL_GetModule(unsigned protocol);

// ---- start and stop ---------------------------------------------------------------------------------
// Probes the fitted modules at start-up, then starts the model's protocol.
void PROTOCOL_InitModules();
// Stops the active protocol, loads the model's and starts it; without force only once the safety
// check passes.
void PROTOCOL_Init(bool force);
// Sets the active command function for Model.protocol (the flag is ignored), points the module
// switch at its module and clears the telemetry store for a protocol with telemetry.
void PROTOCOL_Load(int no_dialog);
// Stops the protocol timer and the protocol, and clears the manager's state.
void PROTOCOL_DeInit();
// Reads model `model_num` while the transmitter runs: stops the active protocol before the read
// swaps the model's protocol under its timer, then starts the new model's protocol as start-up
// does (once its safety check passes). Every model read after start-up goes through here.
void PROTOCOL_ReadModel(int model_num);
// True while a start is held back by the safety check.
bool PROTOCOL_WaitingForSafe();
// The safety conditions that are not met: bit (entry mod 64) per failing entry; 0 when all are.
uint64_t PROTOCOL_CheckSafe();
// The percent value a safety entry (0..64) checks, and whether it fails; for the safety dialog.
int PROTOCOL_SafetyValue(unsigned entry);
bool PROTOCOL_SafetyFails(unsigned entry);
// Once per 100 ms pass of the event loop: the module, safety and binding dialogs.
void PROTOCOL_CheckDialogs();

// ---- binding ----------------------------------------------------------------------------------------
enum : uint32_t { PROTO_BIND_FOREVER = 0xFFFFFFFF };
// Starts binding now; 0 or the protocol's answer.
intptr_t PROTOCOL_Bind();
// Called by protocols: ms 0 ends binding, PROTO_BIND_FOREVER binds until the protocol ends it,
// anything else binds for that long.
void PROTOCOL_SetBindState(uint32_t ms);
// 0 when not binding, PROTO_BIND_FOREVER without an end, else the ms left (at least 1).
uint32_t PROTOCOL_Binding();
// init: records the elevator and aileron stick positions (false). Otherwise true when the two
// together moved more than 15 % of full travel since.
bool PROTOCOL_SticksMoved(bool init);
bool PROTOCOL_AutoBindEnabled();

// ---- queries ----------------------------------------------------------------------------------------
unsigned PROTOCOL_NumChannels();
unsigned PROTOCOL_DefaultNumChannels();
uint32_t PROTOCOL_CurrentID();
// The active protocol's option list: per option its label, its value texts and an empty entry;
// one more empty entry ends the list. nullptr when the protocol has no options. Values out of
// range are replaced by the option's default first.
const char *const *PROTOCOL_GetOptions();
void PROTOCOL_SetOptions();
int PROTOCOL_GetTelemetryState();
int PROTOCOL_GetTelemetryType();
void PROTOCOL_ResetTelemetry();
// The source index where the protocol expects transmitter input `input` (30 + its position in
// the channel map), or `def`.
int PROTOCOL_MapChannel(int input, int def);
// True when protocol id needs no module or its module is present.
bool PROTOCOL_HasModule(unsigned protocol);
// True when protocol id needs a radio module and that module has a power amplifier.
bool PROTOCOL_HasPowerAmp(unsigned protocol);
// Points the module switch at a module (MODULE_NONE: none); 0 when there is no switch, else its
// answer.
int PROTOCOL_SetSwitch(int module);

// ---- option lists -----------------------------------------------------------------------------------
// One option of an option list, as the pages and the model file read it.
struct ProtoOption {
    const char *label;
    const char *const *values; // the value texts
    unsigned count;            // how many
    bool numeric;              // min, max and steps below; else a list of `count` texts
    int min, max;
    unsigned small_step, large_step;
};
// Reads option `index` of `list`; false when the list has no such option (at most 8 are read).
bool PROTOCOL_OptionAt(const char *const *list, unsigned index, ProtoOption *out);

// ---- the manager's dialogs (shown by the page framework) ------------------------------------------
enum ProtocolDialog : uint8_t {
    PROTO_DIALOG_VISIBLE,        // answers whether any dialog is shown
    PROTO_DIALOG_SAFETY,         // show or refresh the safety dialog
    PROTO_DIALOG_BINDING,        // show the binding dialog (or refresh it)
    PROTO_DIALOG_BINDING_UPDATE, // refresh the binding dialog if it is shown
    PROTO_DIALOG_BINDING_CLOSE,  // close the binding dialog
    PROTO_DIALOG_MODULES,        // the missing-module warning for `modules` (five names or nulls)
};
int PAGE_ProtocolDialog(ProtocolDialog dialog, const char *const *modules);
