// DSM2 and DSMX on the desktop's CYRF6936 model, watched through the RF capture: the answers to
// the manager, the chip set-up, the bind packet and the binding state held until the sticks move
// (failsafe positions meanwhile), the hop channels of both variants with their codes and CRC
// seeds, the data packets of every channel count and resolution with their data lines, the frame
// timing with and without the telemetry window, and telemetry frames reaching the store.
#include "protocol_fixture.h"

#include <algorithm>
#include <cmath>

#include "emulator/channels.h"
#include "firmware/protocol/modules.h"

namespace {

constexpr uint8_t DSMX = PROTOCOL_DSMX;

// The 23 DSMX channels of the id D4 62 D6 AD, in hop order.
constexpr int DSMX_HOPS[23] = {51, 3,  31, 65, 35, 23, 19, 63, 73, 29, 71, 25,
                               13, 55, 39, 27, 37, 5,  53, 67, 57, 17, 33};
// CRC seed NOT(0xD462) and its inverse, low then high register.
const char *const SEED[2][2] = {{"15 9d", "16 2b"}, {"15 62", "16 d4"}};

// Frame timing: the first data packet 10000 + 10000 after the start; the second copy
// 1550 + 2460 later; frames 22000 apart, two packets 11000 apart above seven channels.
constexpr uint32_t FIRST_TX = 20000, COPY = 4010, FRAME = 22000, HALF = 11000;

class Dsm : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        for (unsigned c = 0; c < 80; c++)
            CHIPS_SetCyrfNoise(c, 20);
        for (auto &a : gui.analog)
            a = 5;
        Model.protocol = DSMX;
        Model.num_channels = 7;
    }
    static void start(uint8_t protocol, unsigned channels, bool telemetry = false) {
        Model.protocol = protocol;
        Model.num_channels = static_cast<uint8_t>(channels);
        Model.proto_opts[0] = telemetry;
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    }
    static void queue(const std::string &hex) {
        const auto b = bytes(hex);
        ASSERT_TRUE(CHIPS_QueueReceived(MODULE_CYRF6936, b.data(), b.size()));
    }
    // The last `what` event at or before `ms` whose arguments start with `prefix`.
    static std::string last_before(const std::vector<RfEvent> &ev, uint32_t ms, const std::string &what,
                                   const std::string &prefix = "") {
        std::string v;
        for (const auto &e : ev)
            if (e.ms <= ms && e.what == what && e.args.rfind(prefix, 0) == 0) v = e.args;
        return v;
    }
    static bool has(const std::vector<RfEvent> &ev, uint32_t ms, const std::string &what,
                    const std::string &args) {
        for (const auto &e : ev)
            if (e.ms == ms && e.what == what && e.args == args) return true;
        return false;
    }
    static void restart_capture() {
        RadioCaptureOptions o;
        o.keep_events = true;
        RADIO_CaptureStart(o);
    }
    // The update bit of a value id, as the store keeps it.
    static bool marked(unsigned id) { return Telemetry.updated[id / 32] >> (id % 32) & 1; }
    // The data line's values after the name.
    static std::vector<double> shown(const RfEvent &data, const char *name) {
        std::istringstream line(data.args);
        std::string n;
        line >> n;
        EXPECT_EQ(n, name);
        std::vector<double> v;
        std::string t;
        while (line >> t)
            v.push_back(t == "-" ? NAN : std::stod(t));
        return v;
    }
};

TEST_F(Dsm, AnswersTheManagerForBothVariants) {
    for (uint8_t p : {uint8_t{PROTOCOL_DSM2}, DSMX}) {
        SCOPED_TRACE(int{p});
        Model.fixed_id = 0x1234;
        start(p, 7);
        EXPECT_EQ(PROTOCOL_NumChannels(), 12u);
        EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 7u);
        EXPECT_EQ(PROTOCOL_CurrentID(), 0x1234u);
        EXPECT_EQ(PROTOCOL_GetOptions(), protocol_modules::DSM_OPTS);
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), 0);
        EXPECT_EQ(PROTOCOL_GetTelemetryType(), 2);
        EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
        Model.proto_opts[0] = 1;
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), 1);
        EXPECT_EQ(PROTO_Cmds(PCMD_MODULE_RESET), 1);
        PROTOCOL_DeInit();
    }
}

TEST_F(Dsm, ChipSetUpAndTheTransferRegisters) {
    const uint32_t t0 = now();
    start(DSMX, 7);
    run_ms(FIRST_TX);
    const auto ev = events();
    std::vector<std::string> regs;
    for (const auto &e : ev) {
        if (e.what == "reg" && e.args == "1d 01") regs.clear();
        if (e.what == "reg" && e.ms < t0 + 10000) regs.push_back(e.args);
    }
    const std::vector<std::string> init = {"1d 01", "0c c0", "0d 04", "0e 00", // the reset
                                           "03 3f", "06 4a", "12 0a", "1b 55",     "1c 05", "32 3c",
                                           "35 14", "01 10", "28 02", "24 043333", "0e 80"};
    EXPECT_EQ(regs, init);
    // The data set-up switches to the transfer registers before the first hop is tuned.
    const uint32_t setup = only(ev, "tx")[0].ms - 10000;
    for (const char *r : {"03 2f", "10 ea", "1e 00", "1f 00"})
        EXPECT_TRUE(has(ev, setup, "reg", r)) << r;
}

TEST_F(Dsm, DsmxHopsOverItsGeneratedChannelsWithAlternatingSeeds) {
    const uint32_t t0 = now();
    start(DSMX, 7);
    run_ms(FIRST_TX + 24 * FRAME);
    const auto ev = events();
    const auto tx = only(ev, "tx");
    ASSERT_GE(tx.size(), 48u);
    EXPECT_EQ(tx[0].ms, t0 + FIRST_TX);
    for (size_t i = 0; i < 48; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tx[i].ms - tx[i & ~size_t{1}].ms, i % 2 ? COPY : 0u);
        if (i >= 2) EXPECT_EQ(tx[i].ms - tx[i - 2].ms, FRAME);
        EXPECT_EQ(last_before(ev, tx[i].ms, "channel"), std::to_string(DSMX_HOPS[i % 23]));
        EXPECT_EQ(last_before(ev, tx[i].ms, "reg", "15 "), SEED[i % 2][0]);
        EXPECT_EQ(last_before(ev, tx[i].ms, "reg", "16 "), SEED[i % 2][1]);
        EXPECT_EQ(tx[i].args.substr(0, 4), "d6ad");
    }
    // Codes: column 6 of the channel's row (channel - 2) mod 5 as start of packet, columns 1 and 2
    // as data code. Channel 51 is row 4, channel 3 row 1.
    EXPECT_EQ(last_before(ev, tx[0].ms, "reg", "22 "), "22 58b5b3dd0e28f1b0");
    EXPECT_EQ(last_before(ev, tx[0].ms, "reg", "23 "), "23 dc68089997aeaf8cc30e01160e3206ba");
    EXPECT_EQ(last_before(ev, tx[1].ms, "reg", "22 "), "22 1e6af037527b11d4");
    EXPECT_EQ(last_before(ev, tx[1].ms, "reg", "23 "), "23 3f2c4eaa71487ac917ff9e213690c782");
}

TEST_F(Dsm, Dsm2AlternatesTwoDistinctChannelsFromTheNoiseScan) {
    // Ten quiet channels at least five apart; any two of them may be picked.
    const int quiet[10] = {5, 12, 19, 26, 33, 40, 47, 54, 61, 68};
    for (int c : quiet)
        CHIPS_SetCyrfNoise(c, 1);
    start(PROTOCOL_DSM2, 7);
    run_ms(FIRST_TX + 4 * FRAME);
    const auto ev = events();
    const auto tx = only(ev, "tx");
    ASSERT_GE(tx.size(), 8u);
    const std::string a = last_before(ev, tx[0].ms, "channel"), b = last_before(ev, tx[1].ms, "channel");
    EXPECT_NE(a, b);
    for (const std::string &c : {a, b})
        EXPECT_NE(std::find(std::begin(quiet), std::end(quiet), std::stoi(c)), std::end(quiet)) << c;
    // Row: channel mod 5; start-of-packet code column 6 of rows 0..4.
    const char *const sop[5] = {"ef039589b471619d", "1e6af037527b11d4", "f4da06dbbf4e6fb3",
                                "bf5498b9b7305a88", "58b5b3dd0e28f1b0"};
    for (size_t i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        const std::string ch = i % 2 ? b : a;
        EXPECT_EQ(last_before(ev, tx[i].ms, "channel"), ch);
        EXPECT_EQ(last_before(ev, tx[i].ms, "reg", "22 "), std::string("22 ") + sop[std::stoi(ch) % 5]);
        EXPECT_EQ(last_before(ev, tx[i].ms, "reg", "15 "), SEED[i % 2][0]);
        EXPECT_EQ(tx[i].args.substr(0, 4), "2952");
    }
}

} // namespace

namespace {

// Channel values and the packets they make, worked out from the slot rule: value v at
// max / 2 + v * (span / 2) / 10000, clamped, with the channel number above it.
constexpr int32_t V1[12] = {0, 10000, -10000, 5000, -5000, 2500, 12000, -2500, 7500, -7500, 100, -100};
constexpr int32_t V2[12] = {-10000, 0, 40000, -40000, 1, -1, 9999, 0, 0, 0, 0, 0};

TEST_F(Dsm, DataPacketsOfEveryChannelCountAndResolution) {
    struct Case {
        const char *why;
        uint8_t protocol;
        unsigned channels;
        bool high_speed;
        const int32_t *values;
        const char *lower, *upper; // upper: null when one packet per frame
    } cases[] = {
        {"DSMX 7", DSMX, 7, false, V1, "d6ad0eaa2caa11561d55040022ab3732", nullptr},
        {"DSM2 7", PROTOCOL_DSM2, 7, false, V1, "29520755165508ab0eaa020011561b99", nullptr},
        {"DSMX 7, clamped", DSMX, 7, false, V2, "d6ad0c002c0017ff18000156240036a9", nullptr},
        {"DSM2 7, clamped", PROTOCOL_DSM2, 7, false, V2, "2952060016000bff0c0000ab12001b54", nullptr},
        {"DSM2 5 as 6", PROTOCOL_DSM2, 5, false, V1, "29520755165508ab0eaa020011561b99", nullptr},
        {"DSMX 12", DSMX, 12, false, V1, "d6ad0eaa2caa115622ab37325406ffff",
         "d6ad84003b561d5545ff4a015bfaffff"},
        {"DSMX 13 as 12", DSMX, 13, false, V1, "d6ad0eaa2caa115622ab37325406ffff",
         "d6ad84003b561d5545ff4a015bfaffff"},
        {"DSMX 8 high speed", DSMX, 8, true, V1, "d6ad0eaa2caa11561d5522ab3732ffff",
         "d6ad8eaa2caa11561d5504003b56ffff"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        PROTOCOL_DeInit();
        restart_capture(); // the receiver starts over
        for (int i = 0; i < 12; i++)
            Channels[i] = c.values[i];
        Model.proto_opts[2] = c.high_speed;
        const uint32_t t0 = now();
        start(c.protocol, c.channels);
        run_ms(FIRST_TX + FRAME - 1);
        const auto ev = events();
        const auto tx = only(ev, "tx");
        const auto data = only(ev, "data");
        ASSERT_EQ(tx.size(), c.upper ? 4u : 2u) << "one frame";
        ASSERT_EQ(data.size(), tx.size());
        EXPECT_EQ(tx[0].args, c.lower);
        EXPECT_EQ(tx[1].args, c.lower) << "sent twice";
        // (the start's chip reset and noise scan take their own time)
        const uint32_t first = tx[0].ms;
        EXPECT_GE(first, t0 + FIRST_TX);
        EXPECT_EQ(tx[1].ms, first + COPY);
        if (c.upper) {
            EXPECT_EQ(tx[2].args, c.upper);
            EXPECT_EQ(tx[3].args, c.upper);
            EXPECT_EQ(tx[2].ms, first + HALF);
            EXPECT_EQ(tx[3].ms, first + HALF + COPY);
        }
        // After the whole frame the data line shows every channel sent, each within one step of
        // its value clamped to the range the resolution carries.
        const bool x = c.protocol == DSMX;
        const double step = 100.0 / (x ? 682 : 341), top = (x ? 1023 : 511) * 100.0 / (x ? 682 : 341);
        const auto v = shown(data.back(), x ? "DSMX" : "DSM2");
        const unsigned sent = c.channels <= 7 ? 7 : c.high_speed ? 8 : 12;
        ASSERT_EQ(v.size(), sent);
        for (unsigned i = 0; i < sent; i++) {
            const double want = std::clamp(c.values[i] / 100.0, -top - step, top);
            EXPECT_NEAR(v[i], want, step + 0.01) << "channel " << i + 1;
        }
    }
}

TEST_F(Dsm, BindPacketThenFailsafeUntilTheSticksMove) {
    struct Case {
        uint8_t protocol;
        unsigned channels;
        bool telemetry;
        const char *packet;
    } cases[] = {
        // Seed 2B 9D, NOT D6, NOT AD twice; 0x170 plus those bytes is 0x03F6; then 01, the
        // channel count, the format byte, 00, and the sum continued.
        {DSMX, 7, false, "2b9d29522b9d295203f60107a2000599"},
        {DSMX, 7, true, "2b9d29522b9d295203f60107b20005a9"},
        {DSMX, 12, false, "2b9d29522b9d295203f6010cb20005ae"},
        {PROTOCOL_DSM2, 7, false, "2b9d29522b9d295203f60107010004f8"},
        {PROTOCOL_DSM2, 8, false, "2b9d29522b9d295203f60108020004fa"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.packet);
        PROTOCOL_DeInit();
        Model.protocol = c.protocol;
        Model.num_channels = static_cast<uint8_t>(c.channels);
        Model.proto_opts[0] = c.telemetry;
        PROTOCOL_Init(false);
        events();
        const uint32_t t0 = now();
        PROTOCOL_Bind();
        run_ms(10000 + 8500 + 1500 + 10000);
        const auto ev = events();
        const auto tx = only(ev, "tx");
        ASSERT_EQ(tx.size(), 2u);
        EXPECT_EQ(tx[0].args, c.packet);
        EXPECT_GE(tx[0].ms, t0 + 10000);
        EXPECT_EQ(last_before(ev, tx[0].ms, "channel"), "13");
        EXPECT_EQ(last_before(ev, tx[0].ms, "reg", "23 "), "23 d7a154b15e89ae86d7a154b15e89ae86");
        for (const std::string r : {"03 3f", "10 4a", "1e 14", "1f 04", "14 02"})
            EXPECT_EQ(last_before(ev, tx[0].ms, "reg", r.substr(0, 3)), r);
        EXPECT_EQ(tx[1].ms, tx[0].ms + 20000) << "the first data packet";
        EXPECT_NE(PROTOCOL_Binding(), 0u);
    }

    // Failsafe -100 % on channel 0 while binding: DSM2 sends 512 - 341 = 171 in its slot, the
    // other channels their values.
    PROTOCOL_DeInit();
    for (int i = 0; i < 12; i++)
        Channels[i] = V1[i];
    Model.limits[0].flags |= LIMIT_FAILSAFE_EN;
    Model.limits[0].failsafe = -100;
    Model.protocol = PROTOCOL_DSM2;
    Model.num_channels = 7;
    Model.proto_opts[0] = 0;
    PROTOCOL_Init(false);
    PROTOCOL_Bind();
    run_ms(30000 + FRAME);
    events();
    run_ms(FRAME);
    auto tx = only(events(), "tx");
    ASSERT_EQ(tx.size(), 2u);
    EXPECT_EQ(tx[0].args, "29520755165508ab0eaa00ab11561b99");
    EXPECT_NE(PROTOCOL_Binding(), 0u) << "held past its 2000 ms while the sticks stay";
    // The sticks move: binding ends at the next packet, which carries the channel value.
    gui.analog[SLOT_RIGHT_V] = 7;
    gui.analog[SLOT_RIGHT_H] = 7;
    run_ms(2 * FRAME);
    tx = only(events(), "tx");
    ASSERT_EQ(tx.size(), 4u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(tx.back().args, "29520755165508ab0eaa020011561b99");
}

TEST_F(Dsm, PowerChangeReachesTheChipOncePerFrame) {
    Model.tx_power = TXPOWER_10mW;
    start(DSMX, 12);
    run_ms(FIRST_TX + FRAME);
    events();
    const uint32_t changed = now();
    Model.tx_power = TXPOWER_100uW;
    run_ms(FRAME);
    const auto ev = events();
    const auto power = only(ev, "power");
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(power[0].args, "0");
    EXPECT_LE(power[0].ms, changed + FRAME);
    EXPECT_TRUE(has(ev, power[0].ms, "reg", "03 28"));
}

} // namespace

namespace {

TEST_F(Dsm, TelemetryWindowFollowsTheSecondCopy) {
    struct Case {
        unsigned channels;
        std::vector<uint32_t> tx; // offsets of the sendings in a frame
        std::vector<uint32_t> listen;
    } cases[] = {
        // One packet: listen 1550 after the second copy, read 4840 later and listen on for 11000
        // more, back to transmit 600 before the next frame.
        {7, {0, COPY}, {COPY + 1550, COPY + 1550 + 4840}},
        // Two packets: a window after each, 600 before the other half.
        {12, {0, COPY, HALF, HALF + COPY}, {COPY + 1550, HALF + COPY + 1550}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.channels);
        PROTOCOL_DeInit();
        events();
        const uint32_t first = now() + FIRST_TX;
        start(DSMX, c.channels, true);
        run_ms(FIRST_TX + 2 * FRAME);
        const auto ev = events();
        const auto tx = only(ev, "tx");
        ASSERT_EQ(tx.size(), 2 * c.tx.size() + 1);
        for (size_t i = 0; i < tx.size(); i++)
            EXPECT_EQ(tx[i].ms, first + (i / c.tx.size()) * FRAME + c.tx[i % c.tx.size()]) << i;
        for (uint32_t l : c.listen) {
            EXPECT_TRUE(has(ev, first + l, "reg", "05 80")) << l;
        }
        EXPECT_TRUE(has(ev, first + c.listen[0], "mode", "rx"));
        EXPECT_TRUE(has(ev, first + FRAME - 600, "mode", "tx"));
        // The second window of a one-packet frame first ends the running reception.
        if (c.channels == 7) EXPECT_TRUE(has(ev, first + c.listen[1], "mode", "rx"));
    }
}

// One telemetry frame of 16 bytes, the values it gives and whether each is marked updated.
struct Value {
    unsigned id;
    int32_t value;
    bool updated;
};

TEST_F(Dsm, TelemetryFramesReachTheStore) {
    struct Case {
        const char *why, *frame;
        std::vector<Value> values;
    } cases[] = {
        {"flight log: fades, loss, holds, receiver volts; 0xFFFF is no reading",
         "7f00000100020003000400050006ffff",
         {{1, 1, true},
          {2, 2, true},
          {3, 3, true},
          {4, 4, true},
          {5, 5, true},
          {6, 6, true},
          {7, 0xFFFF, false}}},
        // RPM 60000000 / 600; battery 500; temperature (200 * 5 - 160) / 9.
        {"rpm, volts, temperature",
         "7e00025801f400c8ffffffffffffffff",
         {{9, 100000, true}, {8, 500, true}, {10, 93, true}}},
        {"rpm below 200 and no temperature",
         "fe0000c701f47fffffffffffffffffff",
         {{9, 0, true}, {8, 500, true}, {10, 0, true}}},
        {"current", "03000123ffffffffffffffffffffffff", {{11, 0x123, true}}},
        {"airspeed, no reading", "1100ffff000000000000000000000000", {{20, 0xFFFF, false}}},
        {"altitude and its maximum",
         "12000010002000000000000000000000",
         {{21, 0x10, true}, {22, 0x20, true}}},
        {"g-forces", "14000001000200030004000500060007", {{23, 1, true}, {26, 4, true}, {29, 7, true}}},
        {"receiver pack, low byte first",
         "18003412785634120000000000000000",
         {{37, 0x1234, true}, {38, 0x5678, true}, {39, 0x1234, true}}},
        {"flight pack, low byte first",
         "34000100020003000000000000000000",
         {{40, 1, true}, {41, 2, true}, {42, 3, true}}},
        {"vario",
         "40000064ffff0003000400050006ffff",
         {{43, 100, true}, {44, 0xFFFF, false}, {49, 0xFFFF, false}}},
        {"power box: four words and the alarm bits of byte 15",
         "0a00000100020003000400000000000a",
         {{12, 1, true}, {15, 4, true}, {16, 0, true}, {17, 2, true}, {18, 0, true}, {19, 8, true}}},
        // JetCat, low byte first: status, BCD throttle, BCD words, rpm word masked to 12 bits.
        {"jetcat",
         "15000305991256789912000000870004",
         {{30, 3, true},
          {31, 5, true},
          {32, 1299, true},
          {33, 7856, true},
          {34, 299, true},
          {35, 8700, true},
          {36, 4, true}}},
        {"esc",
         "200000640190012c00c800960a141e28",
         {{56, 1000, true},
          {52, 400, true},
          {54, 300, true},
          {50, 200, true},
          {55, 150, true},
          {51, 10, true},
          {53, 100, true},
          {57, 150, true},
          {58, 200, true}}},
        {"unknown type", "99000001000200030004000500060007", {{1, 0, false}, {9, 0, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        PROTOCOL_DeInit();
        start(DSMX, 7, true);
        queue(c.frame);
        run_ms(FIRST_TX + FRAME);
        EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 0u);
        for (const Value &v : c.values) {
            EXPECT_EQ(Telemetry.value[v.id], v.value) << "id " << v.id;
            EXPECT_EQ(marked(v.id), v.updated) << "id " << v.id;
        }
    }
}

TEST_F(Dsm, GpsFramesFillThePositionSpeedAndTime) {
    start(DSMX, 7, true);
    // Speed and time (low byte first): 25.0 knots, 12:45:30, 9 satellites, altitude high byte 01.
    queue("17005002003045120901000000000000");
    run_ms(FIRST_TX + FRAME);
    EXPECT_EQ(Telemetry.gps.velocity, 250u * 5556 / 4 / 27);
    EXPECT_EQ(Telemetry.gps.time, 12u << 12 | 45u << 6 | 30u);
    EXPECT_EQ(Telemetry.gps.satcount, 9);
    for (unsigned id : {TELEM_GPS_SPEED, TELEM_GPS_TIME, TELEM_GPS_SATCOUNT})
        EXPECT_TRUE(marked(id)) << id;
    EXPECT_FALSE(marked(TELEM_GPS_LAT));
    // Position: altitude 01 1234 00 mm; 47 degrees 12.3456 minutes north; 12 degrees 30.5000
    // minutes plus 360 degrees, west; heading 234.5.
    queue("16003412563412470050301245230005");
    run_ms(FRAME);
    EXPECT_EQ(Telemetry.gps.altitude, 1123400);
    EXPECT_EQ(Telemetry.gps.latitude, 47 * 3600000 + 123456 * 6);
    EXPECT_EQ(Telemetry.gps.longitude, -(12 * 3600000 + 305000 * 6 + 360000000));
    EXPECT_EQ(Telemetry.gps.heading, 2345);
    for (unsigned id : {TELEM_GPS_ALT, TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_HEADING})
        EXPECT_TRUE(marked(id)) << id;
    // Sign bits: altitude below zero, south, east without the 360 degrees.
    queue("16003412563412470050301245230082");
    run_ms(FRAME);
    EXPECT_EQ(Telemetry.gps.altitude, -1123400);
    EXPECT_EQ(Telemetry.gps.latitude, -(47 * 3600000 + 123456 * 6));
    EXPECT_EQ(Telemetry.gps.longitude, 12 * 3600000 + 305000 * 6);
}

TEST_F(Dsm, FlightLogFilterAndShortFrames) {
    Model.proto_opts[3] = 1; // "F.Log filter" on
    start(DSMX, 7, true);
    queue("7f000010001000100010001000020000");
    run_ms(FIRST_TX + FRAME);
    ASSERT_EQ(Telemetry.value[1], 0x10);
    struct Case {
        const char *why, *frame;
        bool taken;
    } cases[] = {
        // Stored: counters 16, holds 2. Word 1 tells whether a frame was taken.
        {"more than 15 holds", "7f000011001000100010001000100000", false},
        {"a fade counter jumps by 511", "7f00020f001000100010001000020000", false},
        {"a jump of 510 is plausible", "7f00020e001000100010001000020000", true},
        {"a jump with a new hold", "7f0005f6001000100010001000030000", true},
        {"a counter without reading is no jump", "7f00ffff001100100010001000030000", true},
        {"the loss counter jumps", "7f000001001000100010026800030000", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const auto b = bytes(c.frame);
        queue(c.frame);
        run_ms(FRAME);
        EXPECT_EQ(Telemetry.value[1] == (b[2] << 8 | b[3]), c.taken);
    }
    // A frame shorter than 16 bytes is dropped.
    queue("7e00025801f400c8");
    run_ms(FRAME);
    EXPECT_EQ(Telemetry.value[9], 0);
    EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 0u);
}

} // namespace
