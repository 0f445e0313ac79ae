// The protocol manager: defaults without a protocol, the safety check holding a start back and the
// forced start, binding state and deadline, the sticks-moved threshold, option lists and their
// defaults, and the module probe.
#include "protocol_fixture.h"

#include "emulator/channels.h"
#include "firmware/config/hardware.h"
#include "firmware/protocol/spi/spi.h"

namespace {

// The manager's dialogs, recorded.
std::vector<std::string> dialogs;
// The answer to the manager's question whether a dialog is still on screen; a test sets it to 1 to
// keep a warning up.
int dialog_visible;

} // namespace

// Receives the manager's dialog calls and turns each into one string. The names are indexed by the
// enum value, so their order must follow ProtocolDialog. A module list adds one word per module,
// "-" for a null entry, as in "modules - A7105 - - -". Questions about visibility are recorded
// too, and only they can return something other than 0.
int PAGE_ProtocolDialog(ProtocolDialog dialog, const char *const *modules) {
    static const char *const names[] = {"visible",        "safety",         "binding",
                                        "binding update", "binding closed", "modules"};
    std::string s = names[dialog];
    if (modules)
        for (int i = 0; i < NUM_TX_MODULES; i++)
            s += std::string(" ") + (modules[i] ? modules[i] : "-");
    dialogs.push_back(s);
    return dialog == PROTO_DIALOG_VISIBLE ? dialog_visible : 0;
}

namespace {

using Manager = ProtocolBench;

// Bit 2 of timer_enable, matching slot 2 of msec_cbtime that the fixture drives.
bool protocol_timer_running() { return timer_enable & 0x04; }

// The starts are forced, so a safety check cannot be the reason why nothing runs. PROTO_Cmds stays
// null in each case, and the queries have to answer without calling through it.
TEST_F(Manager, WithoutAProtocolOrItsModuleEveryQueryGivesTheDefault) {
    for (unsigned protocol : {0u, 16u /* FrskyX: no CC2500 fitted */, 200u}) {
        SCOPED_TRACE(protocol);
        Model.protocol = protocol;
        PROTOCOL_Init(true);
        EXPECT_EQ(PROTO_Cmds, nullptr);
        EXPECT_FALSE(protocol_timer_running());
        EXPECT_EQ(PROTOCOL_NumChannels(), 16u);
        EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 16u);
        EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
        EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1);
        EXPECT_EQ(PROTOCOL_GetTelemetryType(), 1);
        EXPECT_TRUE(PROTOCOL_AutoBindEnabled());
        EXPECT_EQ(PROTOCOL_Bind(), 0);
    }
    EXPECT_FALSE(PROTOCOL_HasModule(16));
    // No protocol and PPM need no radio chip, and ZARO uses the CYRF6936, the one module the
    // fixture fits.
    EXPECT_TRUE(PROTOCOL_HasModule(0));
    EXPECT_TRUE(PROTOCOL_HasModule(PROTOCOL_PPM));
    EXPECT_TRUE(PROTOCOL_HasModule(PROTOCOL_ZARO));
}

TEST_F(Manager, PowerAmplifierAndThrottleChannelFollowTheModuleAndTheMap) {
    EXPECT_TRUE(PROTOCOL_HasPowerAmp(PROTOCOL_ZARO));
    EXPECT_FALSE(PROTOCOL_HasPowerAmp(0));
    EXPECT_FALSE(PROTOCOL_HasPowerAmp(PROTOCOL_PPM));
    // The mask has one bit per module: bit 0 is the CYRF6936, bit 1 the A7105. Moving the bit
    // moves the amplifier from ZARO to protocol 9.
    Transmitter.module_has_pa = 0x02;
    EXPECT_TRUE(PROTOCOL_HasPowerAmp(9)); // the A7105 need not be fitted
    EXPECT_FALSE(PROTOCOL_HasPowerAmp(PROTOCOL_ZARO));

    // The second argument of PROTOCOL_MapChannel comes back when the protocol's map does not cover
    // the input. Source 30 is channel 1, so 32 is channel 3: DSM2 overrides the fallback of 32
    // with 30, while no protocol keeps it.
    struct Case {
        unsigned protocol;
        int throttle; // source index of the throttle channel
    } cases[] = {{PROTOCOL_DSM2, 30}, {PROTOCOL_ZARO, 32}, {PROTOCOL_PPM, 32}, {7, 32}, {0, 32}};
    for (const auto &c : cases) {
        Model.protocol = c.protocol;
        EXPECT_EQ(PROTOCOL_MapChannel(SOURCE_THR, 32), c.throttle) << c.protocol;
    }
    Model.protocol = PROTOCOL_DSM2;
    EXPECT_EQ(PROTOCOL_MapChannel(8, -1), 34); // the gear input on channel 5
    // Input 5 is not in the DSM2 map, so the fallback of -1 comes back.
    EXPECT_EQ(PROTOCOL_MapChannel(5, -1), -1);
}

// Values are cut to whole percent before the check. SAFE_ZERO accepts up to 1 % either way, so 199
// passes as 1 and 200 fails as 2. SAFE_MIN needs -99 or lower, so -9899 fails as -98 and -9900
// passes; SAFE_MAX likewise needs 99.
TEST_F(Manager, SafetyConditionsInPercent) {
    int32_t *raw = MIXER_GetInputs();
    struct Case {
        uint8_t check;
        int32_t value;
        bool fails;
    } cases[] = {
        {SAFE_ZERO, -100, false}, {SAFE_ZERO, 100, false}, {SAFE_ZERO, 199, false},  {SAFE_ZERO, 200, true},
        {SAFE_ZERO, -200, true},  {SAFE_MIN, -9800, true}, {SAFE_MIN, -9899, true},  {SAFE_MIN, -9900, false},
        {SAFE_MAX, 9800, true},   {SAFE_MAX, 9900, false}, {SAFE_NONE, 5000, false},
    };
    // Safety entry 0 belongs to no fixed channel but follows the throttle channel of the current
    // protocol, hence the same conditions under two protocols that place it differently.
    for (unsigned protocol : {unsigned{PROTOCOL_ZARO}, unsigned{PROTOCOL_DSM2}}) {
        Model.protocol = protocol;
        // The throttle channel: channel 3 for ZARO, channel 1 for DSM2; the other one sits at 0.
        const int throttle = protocol == PROTOCOL_ZARO ? 2 : 0, other = 2 - throttle;
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << protocol << " " << int{c.check} << " " << c.value);
            Model.safety[0] = c.check;
            raw[SOURCE_FIRST_CHANNEL + throttle] = c.value;
            // Reading the wrong channel would show: SAFE_MIN at -9900 passes only if the 0 here is
            // not the value checked.
            raw[SOURCE_FIRST_CHANNEL + other] = 0;
            // The result is a bit mask of the failing entries, and entry 0 is bit 0.
            EXPECT_EQ(PROTOCOL_CheckSafe(), c.fails ? 1u : 0u);
        }
    }
    // An input entry reads the stick; entry 64 shares bit 0 with entry 0.
    Model.safety[0] = SAFE_NONE;
    // This entry checks the stick itself and not a mixed channel, and it reports under its own
    // number: bit SOURCE_THR of the 64-bit result.
    Model.safety[SOURCE_THR] = SAFE_MIN;
    gui.analog[SLOT_LEFT_V] = 5; // mode 2: the throttle stick, centred
    EXPECT_EQ(PROTOCOL_CheckSafe(), uint64_t{1} << SOURCE_THR);
    gui.analog[SLOT_LEFT_V] = 0;
    EXPECT_EQ(PROTOCOL_CheckSafe(), 0u);
    Model.safety[NUM_SAFETY - 1] = SAFE_MAX;
    // Entry 0 is SAFE_NONE by now, so bit 0 can only come from the last entry.
    EXPECT_EQ(PROTOCOL_CheckSafe(), 1u);
}

TEST_F(Manager, AFailingSafetyEntryHoldsTheStartBackUntilForced) {
    Model.protocol = PROTOCOL_ZARO;
    // With a fixed id ZARO does not bind, so no binding dialog joins the safety dialog in the
    // record.
    Model.fixed_id = 9;
    Model.safety[0] = SAFE_MIN; // the throttle channel is at 0
    PROTOCOL_Init(false);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_FALSE(protocol_timer_running());
    EXPECT_EQ(PROTOCOL_Bind(), 0); // retried, still held back
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(dialogs, std::vector<std::string>{"safety"});
    // Empties the capture, so the check after the wait sees only packets sent while the start is
    // held back.
    events();
    run_ms(6000);
    EXPECT_TRUE(only(events(), "tx").empty());

    // The throttle channel is still at 0, so it is the force flag alone that gets this start past
    // the check.
    PROTOCOL_Init(true);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_TRUE(protocol_timer_running());
    run_ms(6000);
    EXPECT_FALSE(only(events(), "tx").empty());

    // Once the conditions hold, a plain start goes through.
    MIXER_GetInputs()[SOURCE_FIRST_CHANNEL + 2] = -10000;
    PROTOCOL_Init(false);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_TRUE(protocol_timer_running());
}

// PROTOCOL_Binding gives the milliseconds left and stops at 1 instead of reaching 0, because 0
// means not binding. After 4999 of 5000 ms it is 1, and it is still 1 a minute after the deadline.
TEST_F(Manager, BindingStateAndDeadline) {
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    PROTOCOL_SetBindState(5000);
    EXPECT_EQ(PROTOCOL_Binding(), 5000u);
    run_ms(4999);
    EXPECT_EQ(PROTOCOL_Binding(), 1u);
    run_ms(1);
    EXPECT_EQ(PROTOCOL_Binding(), 1u); // the deadline passed: binding goes on until it is ended
    run_ms(60000);
    EXPECT_EQ(PROTOCOL_Binding(), 1u);
    // The first check opens the dialog and the second updates it. After binding ends, the next
    // check closes it and the one after that does nothing, so four checks leave three entries.
    PROTOCOL_CheckDialogs();
    PROTOCOL_CheckDialogs();
    PROTOCOL_SetBindState(0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    PROTOCOL_CheckDialogs();
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(dialogs, (std::vector<std::string>{"binding", "binding update", "binding closed"}));

    // This value is not counted down: it reads the same after 100 seconds.
    PROTOCOL_SetBindState(PROTO_BIND_FOREVER);
    run_ms(100000);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    PROTOCOL_DeInit(); // a stop ends binding too
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Manager, SticksMovedCountsElevatorAndAileronTogether) {
    // Mode 2: elevator on the right stick's vertical axis, aileron on its horizontal one. One step
    // of a stick is 2000, 10 % of its travel.
    for (auto &a : gui.analog)
        a = 5;
    PROTOCOL_SetBindState(PROTO_BIND_FOREVER); // records the start positions
    EXPECT_FALSE(PROTOCOL_SticksMoved(false));
    gui.analog[SLOT_LEFT_V] = 10; // throttle does not count
    gui.analog[SLOT_LEFT_H] = 0;  // nor rudder
    EXPECT_FALSE(PROTOCOL_SticksMoved(false));
    gui.analog[SLOT_RIGHT_V] = 4; // 2000
    EXPECT_FALSE(PROTOCOL_SticksMoved(false));
    gui.analog[SLOT_RIGHT_H] = 6; // 2000 + 2000 > 3000
    EXPECT_TRUE(PROTOCOL_SticksMoved(false));
    // Passing true takes the present positions as the new start and answers false. The right
    // stick's vertical axis then counts from 4, so its move to 6 below is two steps, 4000, enough
    // without the aileron.
    EXPECT_FALSE(PROTOCOL_SticksMoved(true)); // new start positions
    EXPECT_FALSE(PROTOCOL_SticksMoved(false));
    gui.analog[SLOT_RIGHT_V] = 6; // 4000 on one stick
    EXPECT_TRUE(PROTOCOL_SticksMoved(false));
}

TEST_F(Manager, OptionListsReadAsNumbersOrLists) {
    // Each option is a label, its values and an empty string; another empty string ends the list.
    // The third value of a numeric option packs both steps: 655361 is 10 * 65536 + 1, so the large
    // step is 10 and the small one 1. Without it, as in "Power", both are 1.
    static const char *const list[] = {"Freq Tune", "-300", "300",   "655361", "",  "Telemetry", "On",
                                       "Off",       "",     "Power", "0",      "7", "",          ""};
    struct Case {
        bool numeric;
        int min, max;
        unsigned small_step, large_step;
    } expected[] = {{true, -300, 300, 1, 10}, {false, 0, 0, 0, 0}, {true, 0, 7, 1, 1}};
    ProtoOption o;
    for (unsigned i = 0; i < 3; i++) {
        ASSERT_TRUE(PROTOCOL_OptionAt(list, i, &o)) << i;
        EXPECT_EQ(o.numeric, expected[i].numeric) << o.label;
        EXPECT_EQ(o.min, expected[i].min) << o.label;
        EXPECT_EQ(o.max, expected[i].max) << o.label;
        EXPECT_EQ(o.small_step, expected[i].small_step) << o.label;
        EXPECT_EQ(o.large_step, expected[i].large_step) << o.label;
    }
    // The structure still holds the last option read, "Power", whose two bounds are counted as its
    // values.
    EXPECT_EQ(o.count, 2u);
    EXPECT_FALSE(PROTOCOL_OptionAt(list, 3, &o)); // an empty label ends the list

    static const char *const more[] = {"Trim", "-127", "127", "", "Zero", "0",  "0", "", "NoStep",
                                       "1",    "9",    "0",   "", "Bad",  "1x", "2", "", ""};
    // Two bounds of 0 or a step of 0 turn an entry into a plain list. "Bad" stays numeric, because
    // its bounds read as 0 and 2.
    const bool numeric[] = {true, false, false, true};
    for (unsigned i = 0; i < 4; i++) {
        ASSERT_TRUE(PROTOCOL_OptionAt(more, i, &o));
        EXPECT_EQ(o.numeric, numeric[i]) << o.label;
    }
    EXPECT_EQ(o.min, 0); // "1x" does not parse: 0
    EXPECT_FALSE(PROTOCOL_OptionAt(nullptr, 0, &o));
}

TEST_F(Manager, OptionFetchPutsDefaultsIntoValuesOutOfRange) {
    // The fixture fits only the CYRF6936; the other protocols in the table need these chips before
    // their options can be fetched.
    Transmitter.module_enable[MODULE_A7105] = {1, 1};
    Transmitter.module_enable[MODULE_CC2500] = {1, 2};
    // The fetch corrects the model in place. Outside the range the default replaces the stored
    // value, so 30 and 500 both become 50 while 200 stays. For a list the value is an index: 9 and
    // -1 become 0, and 2 is kept.
    struct Case {
        unsigned protocol, slot;
        int16_t stored, fetched;
    } cases[] = {
        {10, 1, 30, 50},     {10, 1, 500, 50},    {10, 1, 0, 50},
        {10, 1, 200, 200},                                             // AFHDS-2A "Servo Hz"
        {11, 1, 0, 5885},    {11, 1, 5700, 5700}, {11, 1, 9000, 5885}, // Hubsan4 "vTX MHz"
        {16, 1, 0, 100},     {16, 1, 2100, 100},  {16, 1, 1500, 1500}, // FrskyX "AD2GAIN"
        {1, 0, 9, 0},        {1, 0, -1, 0},       {1, 0, 2, 2},        // ZARO: a list index
        {10, 3, -300, -300}, {10, 3, 0, 0},                            // no default
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.protocol << " slot " << c.slot << " " << c.stored);
        Model.protocol = c.protocol;
        PROTOCOL_Load(1);
        // The options are written after the load, so any change seen below comes from
        // PROTOCOL_GetOptions.
        memset(Model.proto_opts, 0, sizeof Model.proto_opts);
        Model.proto_opts[c.slot] = c.stored;
        ASSERT_NE(PROTOCOL_GetOptions(), nullptr);
        EXPECT_EQ(Model.proto_opts[c.slot], c.fetched);
    }
}

TEST_F(Manager, ModuleProbeDisablesAChipThatDoesNotAnswer) {
    // Fits the first four modules on a pin each. The fifth stays unfitted and shows as "-" in the
    // dialog, like the chips that answer.
    for (int m = 0; m < 4; m++)
        Transmitter.module_enable[m] = {1, uint32_t(1) << m};
    RADIO_SetPresence(MODULE_A7105, RADIO_CHIP_ABSENT);
    Model.protocol = PROTOCOL_ZARO;
    Model.fixed_id = 3;
    // Starts the capture again with bus transactions, which the fixture does not keep, so that the
    // resets can be counted.
    RadioCaptureOptions o;
    o.keep_transactions = true;
    RADIO_CaptureStart(o);
    PROTOCOL_InitModules();
    // One reset per chip: the first protocol of each module answers the probe.
    int resets[4] = {};
    for (const auto &t : RADIO_TakeTransactions()) {
        const std::string s = RADIO_FormatTransaction(t);
        resets[0] += s == "CYRF6936 9d01";
        resets[1] += s == "A7105 0000";
        resets[2] += s == "CC2500 30";
        resets[3] += s == "NRF24L01 e1";
    }
    EXPECT_EQ(std::vector<int>(resets, resets + 4), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(dialogs, std::vector<std::string>{"modules - A7105 - - -"});
    // A port of 0 marks a module as not fitted, which is why PROTOCOL_HasModule turns false for
    // protocol 9 at the end.
    EXPECT_EQ(Transmitter.module_enable[MODULE_A7105].port, 0u);
    EXPECT_NE(Transmitter.module_enable[MODULE_CC2500].port, 0u);
    // The probe works through protocols of other modules, and the model's own choice must come out
    // of it unchanged.
    EXPECT_EQ(Model.protocol, unsigned{PROTOCOL_ZARO});
    EXPECT_FALSE(protocol_timer_running()); // held back while the warning is up

    // PROTOCOL_CheckDialogs asks whether the warning is still visible and makes the delayed start
    // only once the answer is 0.
    dialog_visible = 1;
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(protocol_timer_running());
    dialog_visible = 0;
    PROTOCOL_CheckDialogs();
    EXPECT_TRUE(protocol_timer_running());
    EXPECT_FALSE(PROTOCOL_HasModule(9));
}

TEST_F(Manager, ModuleProbeWithForceKeepsTheChipAndWithoutFailuresStarts) {
    Transmitter.module_enable[MODULE_A7105] = {1, 2};
    Transmitter.extra_hardware = 0x02; // the hardware file's force=1
    RADIO_SetPresence(MODULE_A7105, RADIO_CHIP_ABSENT);
    PROTOCOL_InitModules();
    // The silent chip is still reported, but its port is kept.
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_NE(Transmitter.module_enable[MODULE_A7105].port, 0u);

    dialogs.clear();
    RADIO_SetPresence(MODULE_A7105, RADIO_CHIP_PRESENT);
    Model.protocol = PROTOCOL_ZARO;
    // Stopped first, so a timer found running below was started by this second probe, which has no
    // failure to report and so does not wait for a dialog.
    PROTOCOL_DeInit();
    PROTOCOL_InitModules();
    EXPECT_TRUE(dialogs.empty());
    EXPECT_TRUE(protocol_timer_running());
}

TEST_F(Manager, ModuleSwitchAnswersOnlyWhenFitted) {
    EXPECT_EQ(PROTOCOL_SetSwitch(MODULE_CYRF6936), 0);
    // A port other than 0 is enough to count as fitted, even with no pin set.
    Transmitter.module_enable[MODULE_MULTIMOD] = {1, 0};
    EXPECT_NE(PROTOCOL_SetSwitch(MODULE_CYRF6936), 0);
}

} // namespace
