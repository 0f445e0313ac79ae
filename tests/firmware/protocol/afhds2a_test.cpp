// AFHDS-2A from start to the data phase on the desktop's A7105 model, watched through the RF
// capture: the chip set-up, the bind exchange with a receiver that answers (queued packets), the
// id and hop channels, the sticks, settings and failsafe packets and their data lines, power and
// tuning changes, and sensor replies decoded into the telemetry store.
#include "protocol_fixture.h"

#include <algorithm>

#include "firmware/protocol/modules.h"
#include "firmware/protocol/spi/spi.h"

namespace {

constexpr unsigned AFHDS2A = 10;
constexpr uint32_t FIRST = 50000;
constexpr uint32_t PERIOD = 3850; // a packet and its listening window

// The ids of the transmitter's serial number with fixed_id 0 and 0x12345678, and their hops.
const std::vector<uint8_t> TXID_0 = {0xFD, 0x25, 0xF9, 0x71};
const std::vector<int> HOPS_0 = {28, 128, 30, 114, 94, 144, 120, 18, 150, 118, 26, 76, 62, 78, 138, 164};
const std::vector<uint8_t> TXID_1 = {0x43, 0xC7, 0xDB, 0x28};
const std::vector<int> HOPS_1 = {120, 150, 108, 72, 94, 110, 12, 148, 86, 60, 144, 154, 130, 84, 82, 18};

struct Sent {
    uint32_t ms;
    std::vector<uint8_t> b;
    int channel;
    std::string data; // the data line after it, if any
};

class Afhds2a : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Transmitter.module_enable[MODULE_A7105] = {1, 1 << 13};
        Model.protocol = AFHDS2A;
        Model.tx_power = TXPOWER_150mW;
    }

    static void start() {
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    }

    static std::vector<Sent> sent(const std::vector<RfEvent> &ev) {
        std::vector<Sent> out;
        for (size_t i = 0; i < ev.size(); i++) {
            if (ev[i].what != "tx") continue;
            Sent s{ev[i].ms, bytes(ev[i].args), -1, ""};
            size_t j = i + 1;
            if (j < ev.size() && ev[j].what == "data") s.data = ev[j++].args;
            if (j < ev.size() && ev[j].what == "channel") s.channel = std::stoi(ev[j].args);
            out.push_back(s);
        }
        return out;
    }
    // Runs until `n` more packets went out.
    static std::vector<Sent> packets(size_t n) {
        std::vector<Sent> out;
        for (uint32_t ms = 0; out.size() < n && ms < FIRST + (n + 1) * PERIOD; ms++) {
            run_ms(1);
            for (const auto &s : sent(events()))
                out.push_back(s);
        }
        return out;
    }
    static int pulse(const Sent &s, int i) { return s.b[9 + 2 * i] | s.b[10 + 2 * i] << 8; }
    static std::vector<uint8_t> slice(const Sent &s, size_t from, size_t n) {
        return {s.b.begin() + static_cast<long>(from), s.b.begin() + static_cast<long>(from + n)};
    }
    static std::vector<int> hops_in(const Sent &s) { return {s.b.begin() + 11, s.b.begin() + 27}; }
    // A reply of the receiver: type, ids, then `tail` from byte 9, the rest 0xFF.
    static void queue_reply(uint8_t type, std::vector<uint8_t> tail) {
        std::vector<uint8_t> r(38, 0xFF);
        r[0] = type;
        for (size_t i = 0; i < tail.size() && 9 + i < r.size(); i++)
            r[9 + i] = tail[i];
        ASSERT_TRUE(CHIPS_QueueReceived(MODULE_A7105, r.data(), r.size()));
    }
    // Starts without binding and runs past the first packet, so that a queued reply is taken in
    // the next listening window and read after the packet that follows it.
    static void start_data() {
        Model.fixed_id = 0x12345678;
        start();
        packets(1);
    }
    static void deliver_reply() { packets(2); }
};

TEST_F(Afhds2a, SetUpWritesItsRegisterImageAndCalibrates) {
    start();
    std::vector<std::string> lines;
    for (const auto &e : events())
        lines.push_back(e.what + " " + e.args);
    const auto first = std::find(lines.begin(), lines.end(), "reg 06 5475c52a");
    ASSERT_NE(first, lines.end());
    // Registers 0x01 to 0x31 less the six skipped ones (0x05, 0x06, 0x1A, 0x1B, 0x21, 0x23).
    ASSERT_GE(lines.end() - first, 44);
    const std::vector<std::string> image(first + 1, first + 44);
    EXPECT_EQ(image.front(), "reg 01 62");
    EXPECT_EQ(image[3], "reg 04 00");
    EXPECT_EQ(image[4], "reg 07 00") << "05 and 06 are skipped";
    EXPECT_EQ(image[22], "reg 19 80");
    EXPECT_EQ(image[23], "reg 1c 2a") << "1a and 1b are skipped";
    EXPECT_EQ(image[27], "reg 20 1e");
    EXPECT_EQ(image[28], "reg 22 00") << "21 is skipped";
    EXPECT_EQ(image[29], "reg 24 00") << "23 is skipped";
    EXPECT_EQ(image.back(), "reg 31 0f") << "nothing past 0x31";
    const std::vector<std::string> rest(first + 44, lines.end());
    const std::vector<std::string> expect = {
        "strobe a0", "reg 0b 33", "mode tx",     "strobe a0", "reg 02 01", "reg 24 13", "reg 26 3b",
        "channel 0", "reg 02 02", "channel 160", "reg 02 02", "reg 25 0a", "reg 0b 33", "mode tx",
        "power 31",  "reg 11 4b", "reg 12 00",   "reg 13 02", "strobe a0", "reg 0b 33", "mode tx",
    };
    EXPECT_EQ(rest, expect);
    EXPECT_EQ(PROTOCOL_Binding(), 0u) << "no bind at start";
}

TEST_F(Afhds2a, BindsWithTheReceiverThatAnswersThenSendsData) {
    start();
    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    events();
    // Without an answer: states 0, 1, 2 round and round, alternating between two channels.
    auto p = packets(7);
    ASSERT_EQ(p.size(), 7u);
    for (size_t i = 0; i < p.size(); i++) {
        SCOPED_TRACE(i);
        const Sent &s = p[i];
        ASSERT_EQ(s.b.size(), 38u);
        EXPECT_EQ(slice(s, 1, 4), TXID_0);
        EXPECT_EQ(slice(s, 5, 4), std::vector<uint8_t>(4, 0xFF));
        EXPECT_EQ(hops_in(s), HOPS_0);
        EXPECT_EQ(s.channel, i % 2 ? 0x0D : 0x8C);
        EXPECT_EQ(s.b[10], 0);
        EXPECT_EQ(s.b[37], 0);
        EXPECT_TRUE(s.data.empty());
        if (i % 3 == 0) {
            EXPECT_EQ(s.b[0], 0xBB);
            EXPECT_EQ(s.b[9], 0x01);
            EXPECT_EQ(slice(s, 27, 10), std::vector<uint8_t>(10, 0xFF));
        } else {
            EXPECT_EQ(s.b[0], 0xBC);
            EXPECT_EQ(s.b[9], i % 3 - 1);
            EXPECT_EQ(s.b[27], 0x01);
            EXPECT_EQ(s.b[28], 0x80);
            EXPECT_EQ(slice(s, 29, 8), std::vector<uint8_t>(8, 0xFF));
        }
        if (i) EXPECT_EQ(s.ms - p[i - 1].ms, PERIOD);
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);

    // The receiver answers with its id: taken after the next packet, then four confirmations.
    std::vector<uint8_t> reply(38, 0);
    reply[0] = 0xBC;
    const uint8_t rx[4] = {0x9A, 0xBC, 0x12, 0x34};
    memcpy(&reply[5], rx, 4);
    reply[9] = 0x01;
    ASSERT_TRUE(CHIPS_QueueReceived(MODULE_A7105, reply.data(), reply.size()));
    p = packets(8);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0].b[0], 0xBC) << "a state-1 packet: the answer arrives after it";
    EXPECT_EQ(Model.proto_opts[4], static_cast<int16_t>(0x9ABC));
    EXPECT_EQ(Model.proto_opts[5], 0x1234);
    for (size_t i = 1; i <= 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].b[0], 0xBC);
        EXPECT_EQ(slice(p[i], 5, 4), std::vector<uint8_t>(rx, rx + 4));
        EXPECT_EQ(p[i].b[9], 2);
        EXPECT_EQ(slice(p[i], 11, 16), std::vector<uint8_t>(16, 0xFF));
        EXPECT_EQ(p[i].b[27], 0x01);
        EXPECT_EQ(p[i].b[28], 0x80);
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // Data from hop 1 on: sticks, then the settings packet, then sticks.
    const uint8_t types[3] = {0x58, 0xAA, 0x58};
    for (size_t i = 5; i < 8; i++) {
        EXPECT_EQ(p[i].b[0], types[i - 5]) << i;
        EXPECT_EQ(p[i].channel, HOPS_0[i - 4]) << i;
        EXPECT_EQ(slice(p[i], 5, 4), std::vector<uint8_t>(rx, rx + 4));
    }
}

TEST_F(Afhds2a, AnAnswerThatIsNotTheReceiversIdIsIgnored) {
    start();
    PROTOCOL_Bind();
    packets(1);
    queue_reply(0xAA, {0x01}); // a sensor reply, not a bind answer
    const auto p = packets(6);
    for (const auto &s : p)
        EXPECT_EQ(slice(s, 5, 4), std::vector<uint8_t>(4, 0xFF));
    EXPECT_EQ(Model.proto_opts[4], 0);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
}

TEST_F(Afhds2a, WithoutBindingTheReceiverIdComesFromTheOptionsAndHopsRunInOrder) {
    Model.fixed_id = 0x12345678;
    Model.proto_opts[4] = 0x1234;
    Model.proto_opts[5] = static_cast<int16_t>(0xFEDC);
    start();
    const uint32_t t0 = now(); // after the set-up, which waits 1 ms in the chip reset
    EXPECT_EQ(PROTOCOL_CurrentID(), 0x12345678u);
    events();
    const auto p = packets(18);
    ASSERT_EQ(p.size(), 18u);
    EXPECT_EQ(p[0].ms - t0, FIRST);
    for (size_t i = 0; i < p.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].channel, HOPS_1[i % 16]);
        EXPECT_EQ(slice(p[i], 1, 4), TXID_1);
        EXPECT_EQ(slice(p[i], 5, 4), (std::vector<uint8_t>{0x12, 0x34, 0xFE, 0xDC}));
        EXPECT_EQ(p[i].b[0], i == 1 ? 0xAA : 0x58) << "the second packet gives the settings";
        if (i) EXPECT_EQ(p[i].ms - p[i - 1].ms, PERIOD);
    }
}

TEST_F(Afhds2a, TheHopChannelsKeepToTheirRules) {
    for (const uint32_t fixed_id : {0u, 1u, 2u, 0x12345678u, 0xFFFFFFFFu, 77u}) {
        SCOPED_TRACE(fixed_id);
        PROTOCOL_DeInit();
        Model.fixed_id = fixed_id;
        start();
        PROTOCOL_Bind();
        events();
        const auto hops = hops_in(packets(1)[0]);
        unsigned band[4] = {};
        for (size_t i = 0; i < hops.size(); i++) {
            EXPECT_GE(hops[i], 1);
            EXPECT_LE(hops[i], 168);
            EXPECT_EQ(hops[i] % 2, hops[0] % 2) << "all of one parity";
            EXPECT_EQ(std::count(hops.begin(), hops.end(), hops[i]), 1);
            band[hops[i] <= 42 ? 0 : hops[i] <= 85 ? 1 : hops[i] <= 128 ? 2 : 3]++;
        }
        for (const unsigned b : band)
            EXPECT_LE(b, 5u);
    }
}

TEST_F(Afhds2a, ChannelValuesAndTheirDataLines) {
    const struct {
        uint8_t num_channels;
        std::vector<int32_t> values;
        std::vector<int> pulses; // 14
        std::string line;
    } cases[] = {
        {8,
         {0, 10000, 15000, -15000, -10000, 2500, -123, 40000, 10000},
         {1500, 2000, 2125, 875, 1000, 1625, 1494, 2125, 1500, 1500, 1500, 1500, 1500, 1500},
         "AFHDS-2A 0.00 100.00 125.00 -125.00 -100.00 25.00 -1.20 125.00 0.00 0.00 0.00 0.00 0.00 0.00"},
        // A count beyond the fourteen the protocol has is kept to fourteen.
        {20,
         {-5000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10000, 10000, 10000},
         {1250, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 1500, 2000},
         "AFHDS-2A -50.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 100.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.num_channels});
        PROTOCOL_DeInit();
        Model.fixed_id = 0x12345678;
        Model.num_channels = c.num_channels;
        start();
        for (size_t i = 0; i < 16; i++)
            Channels[i] = i < c.values.size() ? c.values[i] : 0;
        events();
        const auto p = packets(3);
        ASSERT_EQ(p.size(), 3u);
        for (const size_t k : {size_t{0}, size_t{2}}) {
            ASSERT_EQ(p[k].b[0], 0x58);
            for (int i = 0; i < 14; i++)
                EXPECT_EQ(pulse(p[k], i), c.pulses[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(p[k].data, c.line);
        }
        EXPECT_TRUE(p[1].data.empty()) << "a settings packet has no data line";
    }
}

TEST_F(Afhds2a, SettingsPacketsByOutputsAndServoRate) {
    const struct {
        int16_t outputs;
        uint8_t ppm, byte21;
    } cases[] = {{0, 0, 0xDE}, {1, 1, 0xDE}, {2, 0, 0xDD}, {3, 1, 0xDD}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.outputs);
        PROTOCOL_DeInit();
        Model.fixed_id = 0x12345678;
        Model.proto_opts[0] = c.outputs;
        Model.proto_opts[1] = 333;
        start();
        events();
        const Sent s = packets(2)[1];
        ASSERT_EQ(s.b[0], 0xAA);
        EXPECT_EQ(slice(s, 1, 4), TXID_1);
        std::vector<uint8_t> expect = {0xFD, 0xFF, 0x4D, 0x01, c.ppm, 0x00};
        for (unsigned i = 15; i <= 36; i++)
            expect.push_back(0xFF);
        expect[18 - 9] = 0x05;
        expect[19 - 9] = 0xDC;
        expect[20 - 9] = 0x05;
        expect[21 - 9] = c.byte21;
        expect.push_back(0x00);
        EXPECT_EQ(slice(s, 9, 29), expect);
    }
    // A stored rate outside 50..400 reads back as 50 when the options are fetched.
    for (const int16_t hz : {int16_t{20}, int16_t{500}, int16_t{0}}) {
        Model.proto_opts[1] = hz;
        ASSERT_NE(PROTOCOL_GetOptions(), nullptr);
        EXPECT_EQ(Model.proto_opts[1], 50) << hz;
    }
    Model.proto_opts[1] = 55;
    PROTOCOL_GetOptions();
    EXPECT_EQ(Model.proto_opts[1], 55);
}

TEST_F(Afhds2a, SettingsAndFailsafePacketsComeAtTheirCounts) {
    Model.fixed_id = 0x12345678;
    Model.num_channels = 4;
    Model.limits[0].flags = LIMIT_FAILSAFE_EN;
    Model.limits[0].failsafe = -50;
    Model.limits[2].flags = LIMIT_FAILSAFE_EN;
    Model.limits[2].failsafe = 120;
    Model.limits[5].flags = LIMIT_FAILSAFE_EN; // beyond the channel count
    Model.limits[5].failsafe = 10;
    start();
    // Each packet takes two callbacks (send, listen); its type is chosen after the one before.
    std::vector<uint8_t> type;
    std::vector<uint8_t> failsafe;
    events();
    for (unsigned cb = 0; type.size() < 1575; cb++) {
        run_protocol_callback();
        for (const auto &s : sent(events())) {
            type.push_back(s.b[0]);
            if (s.b[0] == 0x56) failsafe = s.b;
        }
    }
    for (size_t n = 0; n < type.size(); n++) {
        const uint8_t want = n == 1 || n == 1314 ? 0xAA : n == 1570 ? 0x56 : 0x58;
        if (type[n] != want) ADD_FAILURE() << n << ": " << int{type[n]};
    }
    ASSERT_EQ(failsafe.size(), 38u);
    const std::vector<uint8_t> values(failsafe.begin() + 9, failsafe.begin() + 37);
    std::vector<uint8_t> expect(28, 0xFF);
    expect[0] = 0xE2; // 1250
    expect[1] = 0x04;
    expect[4] = 0x34; // 2100
    expect[5] = 0x08;
    EXPECT_EQ(values, expect);
}

TEST_F(Afhds2a, PowerAndTuningChangesWhileRunning) {
    start_data();
    events();
    Model.tx_power = TXPOWER_10mW;
    Model.proto_opts[3] = -100;
    run_ms(PERIOD);
    std::vector<std::string> lines;
    for (const auto &e : events())
        if (e.what == "power" || (e.what == "reg" && e.args[0] == '1'))
            lines.push_back(e.what + " " + e.args);
    // -100 * 2048 / 1000 = -204: 0x10000 - 204 below the lower base.
    const std::vector<std::string> expect = {"reg 11 4a", "reg 12 ff", "reg 13 34", "power 13"};
    EXPECT_EQ(lines.size() >= 4 ? std::vector<std::string>(lines.begin(), lines.begin() + 4) : lines, expect);
    run_ms(2 * PERIOD);
    for (const auto &e : events())
        EXPECT_NE(e.what, "power") << "written once";
}

TEST_F(Afhds2a, LinkQualityGoesOutOnTheChosenChannel) {
    Model.proto_opts[2] = 3; // "Ch7"
    start_data();
    queue_reply(0xAA, {0xFE, 0x00, 0x1E, 0x00}); // 30 errors: LQI 70
    deliver_reply();
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_LQI), 70);
    for (const auto &s : packets(3))
        if (s.b[0] == 0x58) EXPECT_EQ(pulse(s, 6), 1700);
}

TEST_F(Afhds2a, SensorRepliesReachTheStore) {
    start_data();
    // Fixed sizes: 4 bytes, 6 for the 0x8x types; an entry may not start past byte 32.
    queue_reply(0xAA, {
                          0x00, 0x00, 0xF4, 0x01,             // Volt1 5.00 V
                          0x01, 0x00, 0xE8, 0x03,             // Temp1 (1000 - 400) / 10
                          0x04, 0x00, 0x9A, 0x01,             // cell 4.10 V
                          0x04, 0x01, 0xA4, 0x01,             // cell 4.20 V
                          0x80, 0x00, 0x11, 0x22, 0x33, 0x44, // latitude: bytes 3 to 6
                          0xFC, 0x00, 0x50, 0x00,             // RSSI 80
                          0xFE, 0x00, 0x0A, 0x00,             // at byte 35: not read
                      });
    deliver_reply();
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_VOLT1), 500);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_TEMP1), 60);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_CELL1), 410);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_CELL2), 420);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_ALL_CELL), 830);
    EXPECT_EQ(Telemetry.gps.latitude, static_cast<int32_t>(0xFC443322));
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_RSSI), 80);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_GPS_LAT));
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_LQI));

    // Sizes from each entry's byte 2: pressure (altitude from the first reading on), errors, RPM.
    // Pressure: temperature 650 in bits 19 and up, 10000 steps: 1513 - 800 = 713 m.
    queue_reply(0xAC, {0x41, 0x00, 0x04, 0x10, 0x27, 0x50, 0x14, // 7 bytes
                       0xFE, 0x00, 0x01, 0x00,                   // 4 bytes: LQI 99
                       0x02, 0x00, 0x02, 0x34, 0x12,             // 5 bytes: RPM 0x3402
                       0x05, 0x00, 0x00, 0x07}); // 3 bytes: current 0x0700 * 10 (0x07 is the next type)
    deliver_reply();
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_TEMP1), 25);
    EXPECT_EQ(Model.ground_level, 71300);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_ALTITUDE), 0);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_LQI), 99);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_RPM), 0x3402);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_CURRENT), 0x0700 * 10);

    // 2000 steps: 1513 - 160 = 1353 m, 640 m above the ground; -35 °C is negative.
    queue_reply(0xAC, {0x41, 0x00, 0x04, 0xD0, 0x07, 0x90, 0x01}); // 50 << 19 | 2000
    deliver_reply();
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_ALTITUDE), 64000);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_TEMP1), -35);
    // After a telemetry reset the next reading is the ground again.
    PROTOCOL_ResetTelemetry();
    EXPECT_EQ(Model.ground_level, 0);
    queue_reply(0xAC, {0x41, 0x00, 0x04, 0xD0, 0x07, 0x90, 0x01});
    deliver_reply();
    EXPECT_EQ(Model.ground_level, 135300);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_ALTITUDE), 0);
}

TEST_F(Afhds2a, SensorEntriesBeyondTheTablesAreIgnored) {
    start_data();
    // Eight 3-byte cell entries: only the first six have places; voltages past the third too.
    std::vector<uint8_t> tail;
    for (uint8_t i = 1; i <= 8; i++)
        tail.insert(tail.end(), {0x04, 0x00, 0x00});
    tail.push_back(0x00); // the last cell's high byte, then the end of the list
    queue_reply(0xAC, tail);
    deliver_reply();
    // Entry k's high byte is the type 0x04 of the next entry; the eighth's is 0x00.
    for (unsigned i = 0; i < 6; i++)
        EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_CELL1 + i), 0x0400) << i;
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_ALL_CELL), 6 * 0x0400);

    queue_reply(0xAA, {0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00, 0x02, 0x03, 0x00,
                       0x00, 0x03, 0x04, 0x00, 0x00, 0x04, 0x05, 0x00, 0x07, 0x00, 0x09, 0x00});
    deliver_reply();
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_VOLT1), 1);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_VOLT2), 2);
    EXPECT_EQ(TELEMETRY_GetValue(TELEM_FRSKY_VOLT3), 3);

    // A list that begins with the end mark changes nothing.
    const TelemetryRecord before = Telemetry;
    queue_reply(0xAA, {0xFF, 0x00, 0x55, 0x55});
    deliver_reply();
    EXPECT_EQ(memcmp(&before.value, &Telemetry.value, sizeof before.value), 0);
}

TEST_F(Afhds2a, AReceiverAskingForSettingsGetsThemNext) {
    start_data();
    queue_reply(0xAA, {0xFC, 0x00, 0x50, 0x00}); // byte 9 0xFC: not a sensor list
    const auto p = packets(3);
    ASSERT_EQ(p.size(), 3u);
    // The reply arrives in the window after the first packet and is read after the second, which is
    // a settings packet anyway; the third is one because the receiver asked.
    EXPECT_EQ(p[0].b[0], 0xAA);
    EXPECT_EQ(p[1].b[0], 0xAA);
    EXPECT_EQ(p[2].b[0], 0x58);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_FRSKY_RSSI));
}

TEST_F(Afhds2a, AnswersTheManager) {
    Model.fixed_id = 0x55;
    start();
    EXPECT_EQ(PROTOCOL_NumChannels(), 14u);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 8u);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), 1);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), 0);
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(AFHDS2A_Cmds(PCMD_MODULE_RESET), 1);
    run_ms(FIRST + PERIOD);
    EXPECT_TRUE(only(events(), "tx").empty()) << "stopped";
}

} // namespace
