// The PPM output and the USB joystick through the RF capture: the pulse widths of each frame and the
// bytes of each report at chosen channel values, their periods, and what starting and stopping them
// tells the hardware.
#include "protocol_fixture.h"

#include "emulator/stubs.h"
#include "firmware/protocol/modules.h"

namespace {

// Reads whole numbers until one does not parse, so empty arguments give an empty vector and a
// stray word cuts the list short.
std::vector<int> numbers(const std::string &args) {
    std::vector<int> v;
    std::istringstream in(args);
    for (int n; in >> n;)
        v.push_back(n);
    return v;
}

// SetUp only selects the protocol. A test fills in the options, the channel count and the channels
// before it calls start(), since starting is what replaces all-zero options with the defaults.
class Ppm : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Model.protocol = PROTOCOL_PPM;
    }
    // Starts without force, so a failing safety check would hold the protocol back and trip the
    // assertion. That assertion leaves only this helper; the calling test goes on.
    void start() {
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
        events(); // what starting the manager itself logged
    }
};

// A width is the first option plus channel * second option / 10000. With the defaults 1100 and
// 400, 5000 gives 1100 + 200 = 1300. With 1000 and 500, -3333 gives -166.65, cut to -166, hence
// 834, and 15000 gives 1750 because nothing limits it to the 100 % swing.
TEST_F(Ppm, FramesCarryOneWidthPerChannel) {
    struct Case {
        const char *what;
        int16_t options[4]; // all 0: the defaults
        std::vector<int32_t> channels;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {"4 channels, default options", {0, 0, 0, 0}, {10000, -10000, 0, 5000}, {1500, 700, 1100, 1300}},
        {"8 channels, truncation toward zero and no clamp",
         {1000, 500, 300, 22500},
         {10000, -10000, 0, 2500, -2500, 15000, -15000, -3333},
         {1500, 500, 1000, 1125, 875, 1750, 250, 834}},
        {"12 channels",
         {1500, 700, 400, 30000},
         {-5000, -4000, -3000, -2000, -1000, 0, 1000, 2000, 3000, 4000, 5000, 6000},
         {1150, 1220, 1290, 1360, 1430, 1500, 1570, 1640, 1710, 1780, 1850, 1920}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        memcpy(Model.proto_opts, c.options, sizeof c.options);
        Model.num_channels = static_cast<uint8_t>(c.channels.size());
        for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
            Channels[i] = i < c.channels.size() ? c.channels[i] : 7777; // beyond: never sent
        start();
        // Frames come 1000 ms after the start and every 3000 ms from then on, so 7000 ms just
        // reaches the third one.
        run_ms(7000);
        const auto frames = only(events(), "frame");
        ASSERT_GE(frames.size(), 3u);
        for (const auto &f : frames) {
            EXPECT_EQ(f.chip, "PPM");
            EXPECT_EQ(numbers(f.args), c.widths);
        }
        PROTOCOL_DeInit();
    }
}

// The protocol timer counts one unit per emulated millisecond here.
TEST_F(Ppm, StartTakesTheDefaultsAndSendsEvery3000Units) {
    // Zeroed options are what makes the start write its defaults into the model, which the
    // comparison below reads back.
    memset(Model.proto_opts, 0, sizeof Model.proto_opts);
    Model.num_channels = 6;
    const uint32_t t0 = now();
    start();
    EXPECT_EQ(std::vector<int16_t>(Model.proto_opts, Model.proto_opts + 4),
              (std::vector<int16_t>{1100, 400, 400, 22500}));
    run_ms(10000);
    const auto frames = only(events(), "frame");
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].ms, t0 + 1000);
    for (size_t i = 1; i < frames.size(); i++)
        EXPECT_EQ(frames[i].ms - frames[i - 1].ms, 3000u);
    EXPECT_EQ(numbers(frames[0].args).size(), 6u);
    EXPECT_EQ(PROTO_Cmds(PCMD_SET_OPTIONS), 0);
    EXPECT_EQ(PROTO_Cmds(PCMD_TELEMETRY_STATE), -1);
    EXPECT_EQ(PROTO_Cmds(PCMD_DEFAULT_NUM_CHANNELS), 6);
    EXPECT_EQ(PROTO_Cmds(PCMD_AUTOBIND_QUERY), 1);
}

// With the connector taken as an input the start still succeeds, but the 5000 ms in which two
// frames would otherwise fall stay empty.
TEST_F(Ppm, PpmInputKeepsTheConnectorSilent) {
    Model.ppmin_mode = PPMIN_CHANNEL;
    start();
    run_ms(5000);
    EXPECT_TRUE(only(events(), "frame").empty());
}

TEST_F(Ppm, StoppingEndsTheFrames) {
    start();
    run_ms(1500);
    EXPECT_EQ(only(events(), "frame").size(), 1u);
    PROTOCOL_DeInit();
    // The next frame would have been due 4000 ms after the start, well inside this span.
    run_ms(5000);
    EXPECT_TRUE(events().empty());
}

// What the USB side was told, through the host's sink.
struct HidCalls {
    int enabled = 0, disabled = 0;
    std::vector<std::vector<int8_t>> reports;
};
// Global because the sink's lambdas capture nothing and so have nowhere else to record.
HidCalls hid;
// The report bytes are copied into a new vector, so the record does not depend on the sender's
// buffer after the call.
const StubsHidSink RECORDING_SINK = {
    [] { hid.enabled++; },
    [] { hid.disabled++; },
    [](const int8_t *data, unsigned length) { hid.reports.emplace_back(data, data + length); },
};

// A report is nine numbers: eight axes from channels 1 to 8, then one byte with the buttons from
// channels 9 to 12 in bits 0 to 3.
class UsbHid : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Model.protocol = PROTOCOL_USBHID;
        // Cleared before the sink goes in, so each test counts from zero.
        hid = HidCalls();
        STUBS_SetHidSink(&RECORDING_SINK);
    }
    void TearDown() override { STUBS_SetHidSink(nullptr); }
    void start() {
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
        events();
    }
    // The first report after start, from the capture.
    std::vector<int> first_report() {
        start();
        run_ms(1000);
        const auto r = only(events(), "report");
        // Without a report the empty list fails the caller's comparison instead of being indexed.
        if (r.empty()) return {};
        EXPECT_EQ(r[0].chip, "USBHID");
        return numbers(r[0].args);
    }
};

// Values are divided by 100 toward zero and then limited: -9999 gives -99, 12799 gives 127, and
// -12800 gives -127, not -128. The last number is the button byte, clear with eight channels.
TEST_F(UsbHid, AxesArePercentLimitedTo127) {
    Model.num_channels = 8;
    const int32_t ch[8] = {10000, 15000, -15000, -9999, 0, 12799, -12800, 100};
    for (unsigned i = 0; i < 8; i++)
        Channels[i] = ch[i];
    EXPECT_EQ(first_report(), (std::vector<int>{100, 127, -127, -99, 0, 127, -127, 1, 0}));
}

TEST_F(UsbHid, ButtonsAndAxesBeyondTheModelsChannelsStayClear) {
    struct Case {
        uint8_t num_channels;
        int32_t buttons[4];
        std::vector<int> report;
    };
    // A button counts as pressed from 1 % up: in the last case 100 sets bit 0, while 99, -10000
    // and 0 leave their bits clear.
    const Case cases[] = {
        {3, {10000, 10000, 10000, 10000}, {50, 50, 50, 0, 0, 0, 0, 0, 7}},
        {12, {10000, 10000, 10000, 10000}, {50, 50, 50, 50, 50, 50, 50, 50, 15}},
        {12, {100, 99, -10000, 0}, {50, 50, 50, 50, 50, 50, 50, 50, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.num_channels);
        Model.num_channels = c.num_channels;
        for (unsigned i = 0; i < 8; i++)
            Channels[i] = 5000;
        for (unsigned i = 0; i < 4; i++)
            Channels[8 + i] = c.buttons[i];
        EXPECT_EQ(first_report(), c.report);
        PROTOCOL_DeInit();
    }
}

TEST_F(UsbHid, ReportsEvery50000UnitsBetweenEnableAndDisable) {
    const uint32_t t0 = now();
    start();
    EXPECT_EQ(hid.enabled, 1);
    run_ms(1000);
    EXPECT_EQ(only(events(), "report").size(), 1u);
    EXPECT_EQ(now(), t0 + 1000);
    // Three periods would be 150 emulated seconds, so the callback is called directly and the
    // delay it returns is checked instead.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(run_protocol_callback(), 50000u);
    ASSERT_EQ(only(events(), "report").size(), 3u);
    ASSERT_EQ(hid.reports.size(), 4u);
    EXPECT_EQ(hid.reports[0].size(), 9u);
    EXPECT_EQ(PROTO_Cmds(PCMD_NUM_CHANNELS), 12);
    EXPECT_EQ(PROTO_Cmds(PCMD_GET_OPTIONS), 0);
    EXPECT_EQ(PROTO_Cmds(PCMD_TELEMETRY_STATE), -1);
    const int disabled = hid.disabled; // the manager also stops the model's protocol before starting it
    PROTOCOL_DeInit();
    EXPECT_EQ(hid.disabled, disabled + 1);
    // Longer than the 50000 the last callback asked for, so a timer left running would have added
    // a fifth report.
    run_ms(60000);
    EXPECT_EQ(hid.reports.size(), 4u);
}

} // namespace
