// FrSky D8 (two-way) and V8 (one-way) on the desktop's CC2500 model, watched through the RF
// capture: chip set-up, ids from the generator, bind packets, the hop table over a whole cycle,
// data packets and their data lines, the receive window with queued and recorded replies into the
// telemetry store, the sensor-hub decoder and the V8 channel generator with its check bytes.
#include "protocol_fixture.h"

#include "emulator/chips.h"
#include "firmware/protocol/frsky_cc2500.h"
#include "firmware/protocol/spi/spi.h"

namespace {

using S = std::vector<std::string>;

// fixed_id 0x12345678 with the default serial number: the generator gives 0x1311CC71, so the D8
// id is 0xCC71 and the V8 id 0x4C71 with the check start 0x63.
constexpr uint32_t FIXED_ID = 0x12345678;

class Frsky : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Transmitter.module_enable[MODULE_CC2500] = {1, 1 << 14};
        Model.protocol = PROTOCOL_FRSKY;
        Model.fixed_id = FIXED_ID;
    }
    void start(bool bind = false) {
        PROTOCOL_Init(true);
        ASSERT_NE(PROTO_Cmds, nullptr);
        if (bind) PROTOCOL_Bind();
    }
    static uint32_t step() { return run_protocol_callback(); }
    static S lines(const std::vector<RfEvent> &ev) {
        S out;
        for (const auto &e : ev)
            out.push_back(e.what + " " + e.args);
        return out;
    }
    static S tx(const std::vector<RfEvent> &ev) {
        S out;
        for (const auto &e : only(ev, "tx"))
            out.push_back(e.args);
        return out;
    }
    static bool updated(unsigned id) { return Telemetry.updated[id / 32] >> (id % 32) & 1; }
    // The set-up as register writes: "reg RR VV", with the capture's names for CHANNR and PATABLE.
    static S regs(const std::vector<std::pair<int, int>> &list) {
        S out;
        char text[32];
        for (auto [r, v] : list) {
            if (r == 0x0A)
                snprintf(text, sizeof text, "channel %d", v);
            else if (r == 0x3E)
                snprintf(text, sizeof text, "power %d", v);
            else
                snprintf(text, sizeof text, "reg %02x %02x", r, v);
            out.push_back(text);
        }
        return out;
    }
    static void append(S &a, const S &b) { a.insert(a.end(), b.begin(), b.end()); }
};

const std::vector<std::pair<int, int>> D8_REGS = {
    {0x17, 0x0C}, {0x18, 0x18}, {0x06, 0x19}, {0x07, 0x04}, {0x08, 0x05}, {0x3E, 0xFF}, {0x0B, 0x08},
    {0x0C, 0x00}, {0x0D, 0x5C}, {0x0E, 0x76}, {0x0F, 0x27}, {0x10, 0xAA}, {0x11, 0x39}, {0x12, 0x11},
    {0x13, 0x23}, {0x14, 0x7A}, {0x15, 0x42}, {0x19, 0x16}, {0x1A, 0x6C}, {0x1B, 0x03}, {0x1C, 0x40},
    {0x1D, 0x91}, {0x21, 0x56}, {0x22, 0x10}, {0x23, 0xA9}, {0x24, 0x0A}, {0x25, 0x00}, {0x26, 0x11},
    {0x29, 0x59}, {0x2C, 0x88}, {0x2D, 0x31}, {0x2E, 0x0B}, {0x03, 0x07}, {0x09, 0x00}};

// The hop channels of indices 0 to 46, worked out from n × 30 mod 235 with 3 and 23 one up.
constexpr int HOPS[47] = {0,  30, 60, 91,  120, 150, 180, 210, 5,  35, 65, 95,  125, 155, 185, 215,
                          10, 40, 70, 100, 130, 160, 190, 221, 15, 45, 75, 105, 135, 165, 195, 225,
                          20, 50, 80, 110, 140, 170, 200, 230, 25, 55, 85, 115, 145, 175, 205};

TEST_F(Frsky, StartSetsUpTheChipWithTheIdInTheAddressAndAnswersTheManager) {
    Model.proto_opts[1] = 5;  // fine
    Model.proto_opts[2] = -3; // coarse: 0x27 - 3
    start();
    S want = {"strobe 30", "reg 00 2f", "mode off"};
    auto list = D8_REGS;
    list[7].second = 0x05;
    list[10].second = 0x24;
    append(want, regs(list));
    append(want, {"reg 00 2f", "mode tx", "power 255", "strobe 36", "reg 09 71", "reg 07 04", "strobe 36",
                  "channel 0", "reg 23 89", "strobe 3a"});
    const S got = lines(events());
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(S(got.end() - static_cast<long>(want.size()), got.end()), want);

    EXPECT_EQ(PROTOCOL_NumChannels(), 8u);
    EXPECT_EQ(PROTOCOL_CurrentID(), FIXED_ID);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), 1); // "Telemetry" "On"
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_FRSKY);
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Frsky, BindSendsTenPacketsOfTheHopTableOnChannelZeroThenData) {
    start(true);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    const S setup = lines(events());
    EXPECT_NE(std::find(setup.begin(), setup.end(), "reg 1b 43"), setup.end()); // AGCCTRL2 for binding
    EXPECT_NE(std::find(setup.begin(), setup.end(), "reg 09 03"), setup.end()); // the bind address
    S sent;
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(step(), 90u);
        const auto ev = events();
        const S l = lines(ev);
        ASSERT_GE(l.size(), 3u);
        EXPECT_EQ(l[0], "strobe 36");
        EXPECT_EQ(l[1], "channel 0");
        append(sent, tx(ev));
    }
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent[0], "11030171cc00001e3c5b7800000000000001");
    EXPECT_EQ(sent[1], "11030171cc0596b4d2052300000000000001");
    EXPECT_EQ(sent[9], "11030171cc2dafcd01000000000000000001"); // hops 45 to 49: 175, 205, 1, 0, 0
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    EXPECT_EQ(step(), 90u); // the end of binding: the data set-up, then the first data packet
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    const S l = lines(events());
    EXPECT_NE(std::find(l.begin(), l.end(), "reg 1b 03"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "reg 09 71"), l.end());
    EXPECT_EQ(std::count(l.begin(), l.end(), "tx 1171cc010001cacacaca8888cacacaca8888"), 1);
}

TEST_F(Frsky, ACycleIsThreePacketsAndAReceiveWindowOverTheHopTable) {
    start();
    const uint32_t t0 = now();
    events();
    run_ms(10000 + 270 + 1); // the first cycle and the first packet of the next
    const auto ev = events();
    S got;
    for (const auto &e : ev)
        if (e.what == "channel" || e.what == "tx" || (e.what == "strobe" && e.args == "34") ||
            e.what == "mode")
            got.push_back(std::to_string(e.ms - t0) + " " + e.what + " " + e.args.substr(0, 8));
    const S want = {"10000 channel 30",  "10000 tx 1171cc01", "10090 channel 60", "10090 tx 1171cc02",
                    "10165 mode rx",     "10165 channel 91",  "10178 strobe 34",  "10270 mode tx",
                    "10270 channel 120", "10270 tx 1171cc04"};
    EXPECT_EQ(got, want);

    // Over a whole counter period every hop channel is visited four times in table order.
    std::vector<int> channels;
    while (channels.size() < 188) {
        step();
        for (const auto &e : only(events(), "channel"))
            channels.push_back(std::stoi(e.args));
    }
    ASSERT_EQ(channels.size(), 188u);
    for (unsigned i = 0; i < 188; i++)
        EXPECT_EQ(channels[i], HOPS[(i + 5) % 188 % 47]) << i; // counters 5 to 188 (0), then 1 to 4
}

TEST_F(Frsky, DataPacketsCarryTwelveBitChannelsAndDecodeBack) {
    const struct {
        int32_t channels[8];
        const char *packet, *data;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0},
         "1171cc010001cacacaca8888cacacaca8888",
         "Frsky 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00"},
        {{10000, -10000, 5000, -2500, 1234, -1, 15000, 0},
         "1171cc0100012272f6346b8914ca4eca898c",
         "Frsky 100.00 -100.00 50.00 -25.00 12.33 0.00 150.00 0.00"},
    };
    for (const auto &c : cases) {
        PROTOCOL_DeInit();
        for (int k = 0; k < 8; k++)
            Channels[k] = c.channels[k];
        start();
        events();
        step();
        const auto ev = events();
        ASSERT_EQ(tx(ev).size(), 1u);
        EXPECT_EQ(tx(ev)[0], c.packet);
        const auto data = only(ev, "data");
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].args, c.data);
    }
    // Channels past num_channels stay at the centre; with "RSSIChan" "LastChan" the last one
    // carries RSSI × 11 + 1650 (after the first reply, RSSI 75: 2475, 0x9AB).
    PROTOCOL_DeInit();
    for (int k = 0; k < 8; k++)
        Channels[k] = 10000;
    Model.num_channels = 6;
    Model.proto_opts[4] = 1;
    start();
    for (int i = 0; i < 4; i++)
        step();
    events();
    step(); // after the receive window
    const auto sent = tx(events());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "1171cc04000122222222bbbb22abcaca9b88");
}

TEST_F(Frsky, FrequencyCorrectionsReachTheChipWhenTheyChange) {
    start();
    step();
    events();
    Model.proto_opts[1] = -2;
    Model.proto_opts[2] = 4;
    step();
    S l = lines(events());
    const S want = {"strobe 36", "reg 0c fe", "reg 0f 2b", "channel 60"};
    ASSERT_GE(l.size(), want.size());
    EXPECT_EQ(S(l.begin(), l.begin() + 4), want);
    step(); // rx set-up
    step(); // listen
    step(); // unchanged: no rewrite
    l = lines(events());
    EXPECT_EQ(
        std::count_if(l.begin(), l.end(), [](const std::string &s) { return s.rfind("reg 0c", 0) == 0; }), 0);
}

// The 17 recorded replies, one per receive window, worked through the hub frames by hand.
TEST_F(Frsky, RecordedRepliesFillTheStoreAndSetTheSequence) {
    start();
    for (int i = 0; i < 3; i++)
        step(); // two packets and the rx set-up
    struct After {
        int reply;
        int32_t volt1, rssi, lqi, lrssi, fuel, temp1, temp2, alt;
        int sequence; // in the next data packet
    };
    const After checks[] = {
        {0, 358, 75, 45, -38, 100, 0, 0, 0, 0}, // sequence 1 differs from 0: the parser restarts
        {1, 353, 74, 45, -32, 100, 26, -20, 0, 1},
        {7, 369, 75, 45, -32, 100, 26, -20, 0, 7},
        {8, 353, 76, 45, -33, 100, 26, -20, 0, 0}, // altitude 7100: the ground level, 0 above it
        {11, 353, 75, 44, -39, 100, 26, -20, -74, 3},
        {16, 353, 75, 46, -34, 100, 26, -20, -74, 7}, // no stream bytes: the sequence stays
    };
    for (int reply = 0; reply <= 16; reply++) {
        step(); // listen
        step(); // the reply, then a data packet
        events();
        step(); // the next data packet shows the sequence
        const auto next = tx(events());
        step();
        step();
        for (const auto &c : checks) {
            if (c.reply != reply) continue;
            SCOPED_TRACE(reply);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], c.volt1);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT2], 0);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], c.rssi);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], c.lqi);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], c.lrssi);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_FUEL], c.fuel);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP1], c.temp1);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP2], c.temp2);
            EXPECT_EQ(Telemetry.value[TELEM_FRSKY_ALTITUDE], c.alt);
            ASSERT_EQ(next.size(), 1u);
            EXPECT_EQ(std::stoi(next[0].substr(8, 2), nullptr, 16), c.sequence);
        }
    }
    EXPECT_EQ(Model.ground_level, 7100);
    EXPECT_TRUE(updated(TELEM_FRSKY_LQI) && updated(TELEM_FRSKY_ALTITUDE) && updated(TELEM_FRSKY_TEMP2));
    EXPECT_FALSE(updated(TELEM_FRSKY_RPM));
    step();
    events();
    step(); // the replay starts over with reply 0
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 358);
}

// A frame with A1 100, A2 128, RSSI 80, two hub frames (RPM 0x015E with an escaped byte, cell 2 at
// 0x0C10), link RSSI -80 and LQI 31.
std::vector<uint8_t> reply_frame() {
    return {0x11, 0x71, 0xCC, 0x64, 0x80, 0x50, 0x0A, 0x01, 0x5E, 0x03,
            0x5D, 0x3E, 0x01, 0x5E, 0x06, 0x10, 0x0C, 0x5E, 0xB0, 0x9F};
}

TEST_F(Frsky, AQueuedReplyReachesTheStoreAndABadOneIsIgnored) {
    struct Case {
        const char *name;
        size_t cut;    // bytes left off the end
        int at, value; // a byte changed
        bool accepted;
    };
    const Case cases[] = {
        {"good", 0, 0, 0x11, true},         {"short", 1, 0, 0x11, false},
        {"length byte", 0, 0, 0x12, false}, {"other id", 0, 2, 0xCD, false},
        {"no CRC bit", 0, 19, 0x1F, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PROTOCOL_DeInit();
        memset(&Telemetry, 0, sizeof Telemetry);
        start();
        for (int i = 0; i < 3; i++)
            step();
        auto frame = reply_frame();
        frame[static_cast<size_t>(c.at)] = static_cast<uint8_t>(c.value);
        frame.resize(frame.size() - c.cut);
        ASSERT_TRUE(CHIPS_QueueReceived(MODULE_CC2500, frame.data(), frame.size()));
        step(); // listen: the chip takes the frame
        step(); // read it, then the recorded reply 0
        EXPECT_EQ(CHIPS_Queued(MODULE_CC2500), 0u);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RPM], c.accepted ? 0x015E : 0);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_CELL2], c.accepted ? 2 : 0);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_ALL_CELL], c.accepted ? 2 : 0);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_MIN_CELL], 0); // cell 1 has not been seen
        EXPECT_EQ(updated(TELEM_FRSKY_RPM), c.accepted);
        // The recorded reply after it sets the link values either way.
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 358);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_FUEL], 100);
    }
}

TEST_F(Frsky, ReplyLinkValues) {
    Model.proto_opts[3] = 50; // AD2GAIN
    start();
    const auto frame = reply_frame();
    FRSKY2WAY_ParseReply(frame.data(), static_cast<unsigned>(frame.size()));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 520); // 100 × 52 / 10
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT2], 844); // 128 × 6600 / 1000
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 80);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], -110); // -80 / 2 - 70
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 31);
    // A stream count past the frame is not read; the link values still are.
    auto longer = frame;
    longer[6] = 11;
    longer[3] = 10;
    Telemetry.value[TELEM_FRSKY_RPM] = 0;
    FRSKY2WAY_ParseReply(longer.data(), static_cast<unsigned>(longer.size()));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 52);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RPM], 0);
}

TEST_F(Frsky, HubFramesIntoTheFrskyLayout) {
    start();
    memset(&Telemetry, 0, sizeof Telemetry);
    Model.ground_level = 0;
    const struct {
        uint8_t id;
        uint16_t v;
    } frames[] = {
        {0x02, 0xFFEC}, {0x05, 0x0019}, {0x03, 1234},   {0x04, 55},   {0x30, 0xFF9C}, {0x39, 1500},
        {0x3B, 5}, // without 0x3A before it: ignored
        {0x3A, 12},     {0x3B, 5},      {0x13, 4530},   {0x1B, 5000}, {0x23, 'S'},    {0x12, 1234},
        {0x1A, 100},    {0x22, 'E'},    {0x11, 10},     {0x19, 50},   {0x01, 123},    {0x09, 45},
        {0x15, 0x081A}, {0x16, 2019},   {0x17, 0x2D0D}, {0x18, 30},   {0x06, 0x3408}, {0x06, 0x6C17},
        {0x06, 0xD007}, {0x06, 0x0068}, // cell 6: beyond the six cells
        {0x10, 70},     {0x21, 5},      {0x10, 71},     {0x21, 50},   {0x10, 71},     {0x21, 5},
        {0x07, 9999},   {0x3F, 1},
    };
    for (const auto &f : frames)
        FRSKY_ProcessHubPacket(f.id, f.v);
    const struct {
        unsigned id;
        int32_t value;
    } want[] = {
        {TELEM_FRSKY_TEMP1, -20},
        {TELEM_FRSKY_TEMP2, 25},
        {TELEM_FRSKY_RPM, 1234},
        {TELEM_FRSKY_FUEL, 55},
        {TELEM_FRSKY_VARIO, -100},
        {TELEM_FRSKY_VOLT3, 15000},
        {TELEM_FRSKY_VOLTA, 2386}, // (12 × 21000 + 5 × 2100) / 110
        {TELEM_FRSKY_CELL1, 400},
        {TELEM_FRSKY_CELL2, 380},
        {TELEM_FRSKY_ALL_CELL, 780}, // 420 + 380, then cell 1 from 420 to 400
        {TELEM_FRSKY_MIN_CELL, 380},
        {TELEM_FRSKY_ALTITUDE, 105}, // 7000 is the ground; 7150, then 7105 in high precision
    };
    for (const auto &w : want)
        EXPECT_EQ(Telemetry.value[w.id], w.value) << w.id;
    EXPECT_EQ(Model.ground_level, 7000);
    EXPECT_EQ(Telemetry.gps.latitude, -163830000);
    EXPECT_EQ(Telemetry.gps.longitude, 45240600); // (12 × 60 + 34) × 60000 + 600
    EXPECT_EQ(Telemetry.gps.velocity, 5401u);     // 1050 × 5556 / 1080
    EXPECT_EQ(Telemetry.gps.altitude, 123450);
    EXPECT_EQ(Telemetry.gps.time, 19u << 26 | 8u << 22 | 26u << 17 | 13u << 12 | 45u << 6 | 30u);
    for (unsigned id : {TELEM_GPS_LAT, TELEM_GPS_LONG, TELEM_GPS_SPEED, TELEM_GPS_ALT, TELEM_GPS_TIME})
        EXPECT_TRUE(updated(id)) << id;

    FRSKY_ProcessHubPacket(0x39, 2500);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT3], 500);
    FRSKY_ProcessHubPacket(0x10, 0xFFFE); // -2 before the point
    FRSKY_ProcessHubPacket(0x21, 50);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_ALTITUDE], -250 - 7000);
}

TEST_F(Frsky, CurrentIsIntegratedAndTelemetryResetClearsTheAccumulators) {
    start();
    FRSKY_ProcessHubPacket(0x28, 100); // starts the clock
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_DISCHARGE], 0);
    run_ms(1000);
    FRSKY_ProcessHubPacket(0x28, 200);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_CURRENT], 200);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_DISCHARGE], 5); // 200 × 1000 / 36000
    run_ms(1000);
    FRSKY_ProcessHubPacket(0x28, 200);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_DISCHARGE], 11);

    Model.ground_level = 1234;
    PROTOCOL_ResetTelemetry();
    EXPECT_EQ(Model.ground_level, 0);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_MIN_CELL], 500);
    run_ms(1000);
    FRSKY_ProcessHubPacket(0x28, 36);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_DISCHARGE], 1); // 36 × 1000 / 36000, from a fresh sum
}

TEST_F(Frsky, HubStreamFramesEscapesAndBrokenFrames) {
    const struct {
        std::vector<uint8_t> bytes;
        int32_t fuel;
    } cases[] = {
        {{0x5E, 0x04, 0x5D, 0x3E, 0x00, 0x5E}, 0x5E},                   // 0x5D 0x3E stands for 0x5E
        {{0x5E, 0x04, 0x5D, 0x3D, 0x01, 0x5E}, 0x015D},                 // and 0x5D 0x3D for 0x5D
        {{0x04, 0x10, 0x00, 0x5E}, 0},                                  // no opening 0x5E
        {{0x5E, 0x44, 0x10, 0x00, 0x5E}, 0},                            // id 0x44 is past the ids
        {{0x5E, 0x04, 0x10, 0x00, 0x00, 0x5E}, 0},                      // no closing 0x5E
        {{0x5E, 0x04, 0x10, 0x00, 0x5E, 0x04, 0x20, 0x00, 0x5E}, 0x20}, // the close opens the next
    };
    start();
    for (const auto &c : cases) {
        FRSKY_ResetHub();
        Telemetry.value[TELEM_FRSKY_FUEL] = 0;
        for (uint8_t b : c.bytes)
            FRSKY_ParseTelemStream(b);
        EXPECT_EQ(Telemetry.value[TELEM_FRSKY_FUEL], c.fuel);
    }
}

// ---- V8 ----

class FrskyV8 : public Frsky {
  protected:
    void SetUp() override {
        Frsky::SetUp();
        Model.protocol = PROTOCOL_FRSKY_V8;
    }
};

TEST_F(FrskyV8, StartSetsUpTheChip) {
    Model.proto_opts[0] = 7;   // fine
    Model.proto_opts[1] = 100; // coarse: 100 - 99
    start();
    S want = {"strobe 30", "reg 00 2f", "mode off"};
    append(want, regs({{0x17, 0x0C}, {0x18, 0x18}, {0x06, 0xFF}, {0x07, 0x04}, {0x08, 0x05}, {0x3E, 0xFE},
                       {0x0B, 0x08}, {0x0C, 0x07}, {0x0D, 0x5C}, {0x0E, 0x58}, {0x0F, 0x01}, {0x10, 0xAA},
                       {0x11, 0x10}, {0x12, 0x93}, {0x13, 0x23}, {0x14, 0x7A}, {0x15, 0x41}, {0x19, 0x16},
                       {0x1A, 0x6C}, {0x1B, 0x43}, {0x1C, 0x40}, {0x1D, 0x91}, {0x21, 0x56}, {0x22, 0x10},
                       {0x23, 0xA9}, {0x24, 0x0A}, {0x25, 0x00}, {0x26, 0x11}, {0x29, 0x59}, {0x2C, 0x88},
                       {0x2D, 0x31}, {0x2E, 0x0B}, {0x03, 0x07}, {0x09, 0x00}}));
    append(want, {"reg 00 2f", "mode tx", "power 255", "strobe 36"});
    const S got = lines(events());
    ASSERT_GE(got.size(), want.size());
    EXPECT_EQ(S(got.end() - static_cast<long>(want.size()), got.end()), want);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1);
}

TEST_F(FrskyV8, TwoHundredBindPacketsWithTheirCheckByte) {
    start(true);
    EXPECT_EQ(PROTOCOL_Binding(), PROTO_BIND_FOREVER);
    events();
    S sent;
    unsigned delays_ok = 0;
    for (int i = 0; i < 200; i++) {
        delays_ok += step() == 53460;
        const auto ev = events();
        for (const auto &e : only(ev, "channel"))
            EXPECT_EQ(e.args, "0");
        append(sent, tx(ev));
        EXPECT_TRUE(only(ev, "data").empty());
    }
    EXPECT_EQ(delays_ok, 200u);
    ASSERT_EQ(sent.size(), 200u);
    EXPECT_EQ(sent[0], "0e0301714c00060b10151a00000020");
    EXPECT_EQ(sent[1], "0e0301714c051f24292e330000001c");
    EXPECT_EQ(sent[199], "0e0301714c2de7ecf1f6fb00000072");
    EXPECT_EQ(step(), 9006u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(tx(events()), S{"0e714caa000fca08ca08ca08ca08b2"}); // all channels at the centre
}

TEST_F(FrskyV8, DataPacketsFollowTheSeedAndDecodeBack) {
    const int32_t ch[8] = {10000, -10000, 5000, -2500, 1234, -1, 15000, -15000};
    for (int k = 0; k < 8; k++)
        Channels[k] = ch[k];
    start();
    events();
    // Seeds 170, 28900, 674, 23611, 11234, 29754: channels ((seed & 0xFF) mod 50) × 5 + 6.
    const struct {
        const char *channel, *packet;
    } want[] = {
        {"106", "0e714caa000f220b7206f6093408fd"}, {"146", "0e714ce470f01409ca084e0c4605f7"},
        {"66", "0e714ca2020f220b7206f6093408d5"},  {"51", "0e714c3b5cf01409ca084e0c460510"},
        {"136", "0e714ce22b00220b7206f6093408ab"}, {"46", "0e714c3a740f220b7206f6093408f7"},
    };
    for (const auto &w : want) {
        SCOPED_TRACE(w.channel);
        EXPECT_EQ(step(), 9006u);
        const auto ev = events();
        const auto c = only(ev, "channel");
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].args, w.channel);
        EXPECT_EQ(tx(ev), S{w.packet});
        const bool last = std::string(w.packet).substr(10, 2) == "00";
        EXPECT_EQ(only(ev, "power").size(), last ? 1u : 0u); // power after the fifth packet
    }
    events();
    step();
    step();
    const auto ev = only(events(), "data");
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[1].args, "Frsky-V8 100.00 -100.00 50.00 -25.00 12.33 0.00 150.00 -150.00");
}

} // namespace
