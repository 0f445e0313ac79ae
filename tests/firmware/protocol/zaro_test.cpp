// ZARO from start to the bound data phase on the desktop's CYRF6936 model, watched through the RF
// capture: the bind packets on the fixed start-of-packet code, the derived id, the noise-scanned
// hop channels, channel values decoded back out of the packets, the failsafe period, the
// telemetry windows, received replies and power changes, with and without telemetry.
#include "protocol_fixture.h"

#include "emulator/receiver.h"

#include "firmware/protocol/spi/spi.h"

namespace {

constexpr uint32_t PERIOD = 2400;
const char *const BIND_SOP = "3c37cc91e2f8cc91";
// With manufacturer id bytes 0x00, 0xC0, 0x00 the bound code is seed 3 and code 2.
const char *const BOUND_SOP = "ef64b02ad28fb12a";

struct Packet {
    uint32_t ms;
    std::vector<uint8_t> b; // unscrambled
};

class Zaro : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        set_mfg(MFG);
        // The quietest channels, in order of picking: 30, 10 and 60 (32 is quieter than 10 but
        // too close to 30).
        for (unsigned c = 0; c < 80; c++)
            CHIPS_SetCyrfNoise(c, 12);
        CHIPS_SetCyrfNoise(30, 1);
        CHIPS_SetCyrfNoise(32, 2);
        CHIPS_SetCyrfNoise(10, 3);
        CHIPS_SetCyrfNoise(60, 5);
        Model.protocol = PROTOCOL_ZARO;
    }

    void set_mfg(const uint8_t (&id)[6]) {
        memcpy(mfg, id, sizeof mfg);
        CHIPS_SetCyrfMfgId(mfg);
    }

    void start() {
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    }

    // The packets among `ev`, unscrambled.
    std::vector<Packet> packets(const std::vector<RfEvent> &ev) const {
        std::vector<Packet> out;
        for (const auto &e : only(ev, "tx")) {
            Packet p{e.ms, bytes(e.args)};
            if ((p.b[0] & 0x0F) != 0x0A) {
                for (size_t i = 1; i < p.b.size(); i++)
                    p.b[i] ^= mfg[(i - 1) % 4];
            } else { // a bind packet carries its id XORed with the manufacturer id
                for (size_t i = 0; i < 3; i++)
                    p.b[13 + i] ^= mfg[i];
            }
            out.push_back(p);
        }
        return out;
    }
    static uint32_t id_of(const Packet &p) { return p.b[13] | p.b[14] << 8 | p.b[15] << 16; }
    uint8_t mfg[6] = {};
    static constexpr uint8_t MFG[6] = {0x00, 0xC0, 0x00, 0x5A, 0xA5, 0x3C};

    static bool is_data(const Packet &p) { return (p.b[0] & 0x0F) >= 0x0B && (p.b[0] & 0x0F) <= 0x0D; }
    static bool is_failsafe(const Packet &p) { return (p.b[0] & 0x0F) == 0x07 || (p.b[0] & 0x0F) == 0x08; }
    // The channel value at `slot` (0..3) of a data packet, sign from byte 9.
    static int value(const Packet &p, int slot) {
        const int v = p.b[1 + 2 * slot] | p.b[2 + 2 * slot] << 8;
        return p.b[9] & (0x80 >> slot) ? -v : v;
    }
};

TEST_F(Zaro, UnboundStartBindsOnTheFixedCodeThenSendsOnTheBoundCode) {
    start();
    EXPECT_TRUE(PROTOCOL_AutoBindEnabled());
    // The id from the hop channels and the manufacturer id: 0x446F00 modulo 1000000.
    constexpr uint32_t ID = 0x446F00 % 1000000;
    EXPECT_EQ(PROTOCOL_CurrentID(), ID);
    EXPECT_GT(PROTOCOL_Binding(), 11000u);

    run_ms(6 * PERIOD);
    const auto ev = events();
    const auto p = packets(ev);
    ASSERT_GE(p.size(), 6u);
    // The start-of-packet code in force at each packet.
    auto code_at = [&](uint32_t ms) {
        std::string code;
        for (const auto &e : ev)
            if (e.ms <= ms && e.what == "reg" && e.args.rfind("22 ", 0) == 0) code = e.args.substr(3);
        return code;
    };
    // Bind, data, bind, data on the bind code, with the counter counting down.
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(code_at(p[i].ms), BIND_SOP);
        EXPECT_EQ(p[i].b[0], i % 2 ? 0x8B + i / 2 : 0x8A);
        EXPECT_EQ(p[i].b[10], 3 - i); // no bind flags, packet counter
        EXPECT_EQ(p[i].b[11], 10);    // the next hop channels
        EXPECT_EQ(p[i].b[12], 60);
        EXPECT_EQ(id_of(p[i]), ID);
        if (i % 2 == 0) {
            EXPECT_EQ(p[i].b[1] | p[i].b[2] << 8, 3 - i);
            EXPECT_EQ(std::vector<uint8_t>(p[i].b.begin() + 3, p[i].b.begin() + 6),
                      (std::vector<uint8_t>{30, 10, 60}));
            EXPECT_EQ(std::vector<uint8_t>(p[i].b.begin() + 6, p[i].b.begin() + 10),
                      (std::vector<uint8_t>{0x00, 0xC0, 0x00, 0x5A}));
        }
    }
    EXPECT_EQ(code_at(p[4].ms), BOUND_SOP);
    EXPECT_TRUE(is_data(p[4]));
    EXPECT_EQ(p[4].b[10] & 0xC0, 0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // The seed of the bound code: 3 in both bytes.
    bool seed = false;
    for (const auto &e : ev)
        seed |= e.ms > p[3].ms && e.ms < p[4].ms && e.what == "reg" && e.args == "15 03";
    EXPECT_TRUE(seed);
}

TEST_F(Zaro, FixedIdStartsBoundAndBindOnRequestFlagsFourPackets) {
    Model.fixed_id = 0x12ABCDEF;
    start();
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(PROTOCOL_CurrentID(), 0x12ABCDEFu);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    run_ms(3 * PERIOD);
    auto p = packets(events());
    ASSERT_GE(p.size(), 2u);
    for (const auto &q : p) {
        EXPECT_TRUE(is_data(q));
        EXPECT_EQ(q.b[10] & 0xC0, 0x80);
        EXPECT_EQ(id_of(q), 0xABCDEFu); // the low 24 bits
    }

    PROTOCOL_Bind();
    EXPECT_GT(PROTOCOL_Binding(), 11000u);
    run_ms(12 * PERIOD);
    p = packets(events());
    int flagged = 0, after = 0;
    for (const auto &q : p) {
        if (!is_data(q)) continue;
        if ((q.b[10] & 0xC0) == 0xC0) {
            EXPECT_EQ(after, 0) << "a flagged packet after the bind ended";
            flagged++;
        } else {
            EXPECT_EQ(q.b[10] & 0xC0, 0x80);
            after++;
        }
    }
    EXPECT_EQ(flagged, 4);
    EXPECT_GT(after, 0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Zaro, HopsOverTheThreeQuietestChannelsOncePerFourPackets) {
    Model.fixed_id = 77;
    start();
    run_ms(14 * PERIOD);
    const auto ev = events();
    const auto p = packets(ev);
    ASSERT_GE(p.size(), 13u);
    // The channel each packet went out on.
    std::vector<int> on;
    for (const auto &q : p) {
        int ch = -1;
        for (const auto &e : ev)
            if (e.ms <= q.ms && e.what == "channel") ch = std::stoi(e.args);
        on.push_back(ch);
    }
    const int hops[3] = {30, 10, 60};
    for (size_t i = 0; i < 12; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(on[i], hops[(i / 4) % 3]);
        EXPECT_EQ(p[i].b[11], hops[(i / 4 + 1) % 3]);
        EXPECT_EQ(p[i].b[12], hops[(i / 4 + 2) % 3]);
        EXPECT_EQ(p[i].b[10] & 3, 3 - static_cast<int>(i % 4));
    }
}

TEST_F(Zaro, ChannelValuesDecodeBackOutOfTheDataPackets) {
    const int32_t values[12] = {10000, -10000, 15000, 0, 5000, -2500, 1, -7, 9999, -3000, 625, -20000};
    struct Case {
        uint8_t model_channels;
        std::vector<uint8_t> types;
    } cases[] = {
        {5, {0x8B, 0x8C}},
        {8, {0x8B, 0x8C}},
        {12, {0xCB, 0xCC, 0xCD}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.model_channels});
        PROTOCOL_DeInit();
        events();
        Model.num_channels = c.model_channels;
        Model.fixed_id = 1;
        for (int i = 0; i < 12; i++)
            Channels[i] = values[i];
        start();
        run_ms(8 * PERIOD);
        std::vector<uint8_t> seen;
        for (const auto &q : packets(events())) {
            if (!is_data(q)) continue;
            seen.push_back(q.b[0]);
            const unsigned group = (q.b[0] & 0x0F) - 0x0B;
            for (int s = 0; s < 4; s++)
                EXPECT_EQ(value(q, s), values[4 * group + s] * 1600 / 10000) << "channel " << 4 * group + s;
        }
        ASSERT_GE(seen.size(), c.types.size());
        for (size_t i = 0; i < seen.size(); i++)
            EXPECT_EQ(seen[i], c.types[i % c.types.size()]);
    }
}

TEST_F(Zaro, EveryTenthPacketIsAFailsafePacket) {
    Model.num_channels = 12;
    Model.fixed_id = 5;
    Model.limits[0].failsafe = -50;
    Model.limits[0].flags = LIMIT_FAILSAFE_EN;
    Model.limits[1].failsafe = 30; // not enabled: sent as 0
    Model.limits[9].failsafe = 20;
    Model.limits[9].flags = LIMIT_FAILSAFE_EN;
    start();
    run_ms(31 * PERIOD);
    const auto p = packets(events());
    std::vector<Packet> fs;
    for (size_t i = 0; i < p.size(); i++)
        if (is_failsafe(p[i])) {
            EXPECT_EQ(i % 10, 9u) << "packet " << i;
            fs.push_back(p[i]);
        }
    ASSERT_EQ(fs.size(), 3u);
    EXPECT_EQ(fs[1].ms - fs[0].ms, 10 * PERIOD);
    // Lower and upper halves alternate.
    EXPECT_EQ(fs[0].b[0], 0xC7);
    EXPECT_EQ(fs[0].b[1], 0xCE); // -50
    EXPECT_EQ(fs[0].b[2], 0);
    EXPECT_EQ(fs[0].b[9], 0x80);
    EXPECT_EQ(fs[1].b[0], 0xC8);
    EXPECT_EQ(fs[1].b[2], 20); // channel 10 is the second of the upper half
    EXPECT_EQ(fs[1].b[9], 0x40);
    EXPECT_EQ(fs[2].b[0], 0xC7);
}

TEST_F(Zaro, EightChannelsSendOnlyTheLowerFailsafeHalf) {
    Model.num_channels = 8;
    Model.fixed_id = 5;
    start();
    run_ms(31 * PERIOD);
    int n = 0;
    for (const auto &q : packets(events()))
        if (is_failsafe(q)) {
            EXPECT_EQ(q.b[0], 0x87);
            n++;
        }
    EXPECT_EQ(n, 3);
}

TEST_F(Zaro, TelemetryWindowsFollowThreeOfFourPacketsAndTheHopTheFourth) {
    Model.fixed_id = 5;
    start();
    run_ms(9 * PERIOD);
    const auto ev = events();
    const auto p = packets(ev);
    ASSERT_GE(p.size(), 8u);
    auto at = [&](uint32_t ms, const std::string &what, const std::string &args = "") {
        for (const auto &e : ev)
            if (e.ms == ms && e.what == what && (args.empty() || e.args == args)) return true;
        return false;
    };
    for (size_t i = 0; i + 1 < p.size(); i++) {
        SCOPED_TRACE(i);
        const uint32_t t = p[i].ms;
        EXPECT_EQ(p[i + 1].ms - t, PERIOD);
        if ((p[i].b[10] & 3) != 0) { // a window: receive 900 after sending, for 1300
            EXPECT_TRUE(at(t + 900, "mode", "rx"));
            EXPECT_TRUE(at(t + 900, "reg", "05 80"));
            EXPECT_TRUE(at(t + 2200, "mode", "tx"));
            EXPECT_FALSE(at(t + 900, "channel"));
        } else { // the last of four: the hop instead
            EXPECT_TRUE(at(t + 900, "channel"));
            EXPECT_FALSE(at(t + 900, "mode", "rx"));
        }
    }
}

// With telemetry Off the plain callback goes on only once the chip reports the transmission
// done: then it takes the bound code after binding, hops every fourth packet and writes a power
// change within one hop cycle.
TEST_F(Zaro, WithoutTelemetryTransmitDoneDrivesBoundCodeHopsAndPower) {
    Model.proto_opts[0] = 2;                     // "Off"
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1); // not loaded yet
    start();
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), 0);
    run_ms(14 * PERIOD);
    auto ev = events();
    const auto p = packets(ev);
    ASSERT_GE(p.size(), 13u);
    for (const auto &e : only(ev, "mode"))
        if (e.ms >= p[0].ms) EXPECT_NE(e.args, "rx") << "no receive windows";
    // The channel and the start-of-packet code each packet went out on.
    auto last_before = [&](uint32_t ms, const char *what, const char *prefix) {
        std::string v;
        for (const auto &e : ev)
            if (e.ms <= ms && e.what == what && e.args.rfind(prefix, 0) == 0) v = e.args;
        return v;
    };
    const int hops[3] = {30, 10, 60};
    for (size_t i = 0; i < 12; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(last_before(p[i].ms, "channel", ""), std::to_string(hops[(i / 4) % 3]));
        EXPECT_EQ(last_before(p[i].ms, "reg", "22 ").substr(3), i < 4 ? BIND_SOP : BOUND_SOP);
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    const uint32_t changed = now();
    Model.tx_power = TXPOWER_1mW;
    run_ms(4 * PERIOD);
    const auto power = only(events(), "power");
    ASSERT_FALSE(power.empty());
    EXPECT_EQ(power[0].args, "2");
    EXPECT_LE(power[0].ms, changed + 4 * PERIOD);
}

// A model file without a channel count: no size bits, and only the first group of channels.
TEST_F(Zaro, NoChannelCountSendsTheFirstGroupWithSizeZero) {
    Model.num_channels = 0;
    Model.fixed_id = 5;
    Model.limits[0].failsafe = -50;
    Model.limits[0].flags = LIMIT_FAILSAFE_EN;
    const int32_t values[4] = {10000, -5000, 2500, -1};
    for (int i = 0; i < 4; i++)
        Channels[i] = values[i];
    start();
    run_ms(12 * PERIOD);
    int data = 0, failsafe = 0;
    for (const auto &q : packets(events())) {
        if (is_failsafe(q)) {
            failsafe++;
            EXPECT_EQ(q.b[0], 0x07);
            EXPECT_EQ(q.b[1], 0) << "no channel is below a count of 0";
            EXPECT_EQ(q.b[9], 0);
            continue;
        }
        data++;
        EXPECT_EQ(q.b[0], 0x0B);
        for (int s = 0; s < 4; s++)
            EXPECT_EQ(value(q, s), values[s] * 1600 / 10000);
    }
    EXPECT_GE(data, 9);
    EXPECT_EQ(failsafe, 1);
}

TEST_F(Zaro, RepliesInTheWindowReachTheTelemetryStore) {
    Model.fixed_id = 0x00654321;
    // Latitude 45 degrees 30.5000 minutes south, sent scrambled with the transmitter's id.
    const uint8_t reply[16] = {0x33, '4', '5', '3', '0', '.',  '5',  '0',
                               '0',  '0', 'S', 0,   0,   0x21, 0x43, 0x65};
    uint8_t sent[16];
    sent[0] = reply[0];
    for (int i = 1; i < 16; i++)
        sent[i] = reply[i] ^ mfg[(i - 1) % 4];
    start(); // after the noise scan, whose receiver would take the reply
    ASSERT_TRUE(CHIPS_QueueReceived(MODULE_CYRF6936, sent, sizeof sent));
    // Up to just after the first window (later windows end in made-up replies of any type).
    run_ms(2 * PERIOD);
    EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 0u) << "the first window received it";
    EXPECT_EQ(Telemetry.gps.latitude, -163830000);
    EXPECT_EQ(Telemetry.updated[0], 0xFFu);

    // A reply for another transmitter is ignored.
    sent[15] ^= 1;
    ASSERT_TRUE(CHIPS_QueueReceived(MODULE_CYRF6936, sent, sizeof sent));
    Telemetry.gps.latitude = 0;
    run_ms(PERIOD);
    EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 0u);
    EXPECT_EQ(Telemetry.gps.latitude, 0);
}

// The same reply from a receive script (--rx-script): queued at its millisecond by the interrupt
// work, received by the first window after it.
TEST_F(Zaro, AScriptedReplyIsQueuedAtItsTimeAndReceived) {
    Model.fixed_id = 0x00654321;
    const uint8_t reply[16] = {0x33, '4', '5', '3', '0', '.',  '5',  '0',
                               '0',  '0', 'S', 0,   0,   0x21, 0x43, 0x65};
    char hex[40] = {};
    for (int i = 0; i < 16; i++)
        snprintf(hex + 2 * i, 3, "%02x", i ? reply[i] ^ MFG[(i - 1) % 4] : reply[0]);
    start();
    const uint32_t due = CLOCK_getms() + PERIOD / 2;
    const std::string script = "# a reply\n" + std::to_string(due) + " cyrf6936 " + hex + "\n";
    FILE *f = fmemopen(const_cast<char *>(script.data()), script.size(), "r");
    std::string why;
    ASSERT_TRUE(RECEIVER_LoadScript(f, &why)) << why;
    fclose(f);
    run_ms(due - CLOCK_getms() - 1);
    EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 0u) << "queued before its time";
    run_ms(1);
    EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 1u);
    run_ms(2 * PERIOD);
    EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 0u);
    EXPECT_EQ(Telemetry.gps.latitude, -163830000);
    RECEIVER_Reset();
}

TEST_F(Zaro, APowerChangeReachesTheChipWithinOneHopCycle) {
    Model.fixed_id = 5;
    start();
    run_ms(5 * PERIOD);
    events();
    const uint32_t changed = now();
    Model.tx_power = TXPOWER_1mW;
    run_ms(4 * PERIOD);
    const auto power = only(events(), "power");
    ASSERT_FALSE(power.empty());
    EXPECT_EQ(power[0].args, "2");
    EXPECT_LE(power[0].ms, changed + 4 * PERIOD);
}

TEST_F(Zaro, StoppingResetsTheChipAndEndsTransmission) {
    Model.fixed_id = 5;
    start();
    run_ms(2 * PERIOD);
    events();
    PROTOCOL_DeInit();
    run_ms(5 * PERIOD);
    const auto ev = events();
    EXPECT_TRUE(only(ev, "tx").empty());
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev[0].what + " " + ev[0].args, "reg 1d 01");
}

TEST_F(Zaro, OptionChangeRestartsAndDerivedIdDependsOnTheChip) {
    start();
    const uint32_t id = PROTOCOL_CurrentID();
    Model.proto_opts[0] = 2;
    PROTOCOL_SetOptions(); // restarts: the plain callback, and the same id
    EXPECT_EQ(PROTOCOL_CurrentID(), id);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), 0);
    uint8_t other[6];
    memcpy(other, MFG, sizeof other);
    other[5] ^= 0x01;
    set_mfg(other);
    PROTOCOL_Init(false);
    EXPECT_EQ(PROTOCOL_CurrentID(), id ^ 1);
}

} // namespace
