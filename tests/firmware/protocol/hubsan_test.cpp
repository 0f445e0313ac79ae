// Hubsan4 on the desktop's A7105 model, watched through the RF capture: the bind handshake with
// replies queued for the chip (and its restarts and the switch to the second bind id without
// them), the data packets of the three formats, hopping, power, and battery replies into the
// telemetry store.
#include "protocol_fixture.h"

#include "emulator/rfdata.h"
#include "firmware/protocol/spi/spi.h"

namespace {

// From the generator started at 0xB2C54A2F and fed four zero bytes (no fixed id): session id
// ad9244d5, channel allowed[0xad9244d5 % 12] = 110.
constexpr int CHANNEL = 110;
const std::string BIND1 = "016ead9244d508e4ea9e50db042679f7";
const std::string BIND3 = "036ead9244d508e4ea9e50db042679f5";
const std::string BIND9 = "096ead9244d508e4ea9e50db042679ef";

struct Sent {
    uint32_t ms;
    std::string hex;
    int channel;
};

class Hubsan : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Transmitter.module_enable[MODULE_A7105] = {1, 1 << 13};
        Model.protocol = PROTOCOL_HUBSAN;
        Model.num_channels = 13;
        for (auto &c : Channels)
            c = 0;
        seen.clear();
    }

    static void start(int16_t format = 0) {
        Model.proto_opts[0] = format;
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    }
    static void reply(const std::string &hex) {
        const auto b = bytes(hex);
        ASSERT_TRUE(CHIPS_QueueReceived(MODULE_A7105, b.data(), b.size()));
    }
    // A 16-byte reply of `type` with byte 1 `b1`, bytes 2-5 `id`, byte 13 `b13`, and its checksum.
    static std::string make_reply(uint8_t type, uint8_t b1, uint32_t id, uint8_t b13, bool good = true) {
        uint8_t p[16] = {type, b1, uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
        p[13] = b13;
        uint8_t sum = 0;
        for (unsigned i = 0; i < 15; i++)
            sum = uint8_t(sum + p[i]);
        p[15] = uint8_t(-sum + (good ? 0 : 1));
        return hex(p, 16);
    }
    static std::vector<Sent> sent(const std::vector<RfEvent> &ev) {
        std::vector<Sent> out;
        for (size_t i = 0; i < ev.size(); i++) {
            if (ev[i].what != "tx") continue;
            Sent s{ev[i].ms, ev[i].args, -1};
            for (size_t j = i + 1; j < ev.size() && j < i + 4; j++)
                if (ev[j].what == "channel") {
                    s.channel = std::stoi(ev[j].args);
                    break;
                }
            out.push_back(s);
        }
        return out;
    }
    // The handshake with the first bind id, answered in phases 1, 3, 5 and 7: the data phase
    // follows at `t0` + 41500 + 28000.
    static void answer_handshake(uint32_t new_id) {
        reply(make_reply(0x02, CHANNEL, 0x55201041, 0));
        reply(make_reply(0x04, CHANNEL, new_id, 0));
        reply(make_reply(0x02, CHANNEL, new_id, 0));
        reply(make_reply(0x0A, 9, new_id, 0));
    }
    // Runs callbacks at once until `n` packets went out; the capture's events go to `seen`.
    static inline std::vector<RfEvent> seen;
    static std::vector<Sent> next_packets(size_t n) {
        std::vector<Sent> out;
        for (unsigned guard = 0; out.size() < n && guard < 40 * n + 100; guard++) {
            run_protocol_callback();
            const auto ev = events();
            seen.insert(seen.end(), ev.begin(), ev.end());
            for (const auto &s : sent(ev))
                out.push_back(s);
        }
        return out;
    }
};

TEST_F(Hubsan, HandshakeAnsweredByTheReceiverEndsInTheDataPhase) {
    start();
    const uint32_t t0 = now();
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    answer_handshake(0x12345678);
    auto ev = events();
    EXPECT_NE(std::find_if(ev.begin(), ev.end(), [](const RfEvent &e) { return e.args == "06 55201041"; }),
              ev.end());

    run_ms(41500 + 28000 - 1);
    ev = events();
    const auto p = sent(ev);
    // Bind packets of types 1, 3, 1, 9 every 8000 (3000 to its end, 4500 listening, 500 after the
    // reply), all on the session's channel.
    ASSERT_EQ(p.size(), 4u);
    const std::vector<std::string> want = {BIND1, BIND3, BIND1, BIND9};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(p[i].hex, want[i]) << i;
        EXPECT_EQ(p[i].ms, t0 + 10000 + 8000 * i) << i;
        EXPECT_EQ(p[i].channel, CHANNEL) << i;
    }
    // The receiver's second reply names the radio id; binding ends with the fourth.
    EXPECT_NE(std::find_if(ev.begin(), ev.end(), [](const RfEvent &e) { return e.args == "06 12345678"; }),
              ev.end());
    EXPECT_NE(std::find_if(ev.begin(), ev.end(), [](const RfEvent &e) { return e.args == "1f 0f"; }),
              ev.end());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(CHIPS_Queued(MODULE_A7105), 0u);

    // The first data packet carries the vTX frequency (5885 = 0x16fd) and the start flags.
    run_ms(1);
    const auto d = sent(events());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].hex, "4016fd827f007f00800e64db042679bd");
}

TEST_F(Hubsan, MissingRepliesRestartOrRepeatTheHandshake) {
    start();
    const uint32_t t0 = now();
    // No reply in phase 1: phase 0 again after 4500, so a type-1 packet every 12000.
    run_ms(10000 + 3 * 12000);
    auto p = sent(events());
    ASSERT_EQ(p.size(), 4u);
    for (size_t i = 0; i < p.size(); i++) {
        EXPECT_EQ(p[i].hex, BIND1);
        EXPECT_EQ(p[i].ms, t0 + 10000 + 12000 * i);
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);

    // Replies to the last of them in phases 1, 3 and 5 only: phase 6 repeats every
    // 3000 + 4500 + 15000.
    const uint32_t t1 = now();
    reply(make_reply(0x02, CHANNEL, 0x55201041, 0));
    reply(make_reply(0x04, CHANNEL, 0x55201041, 0));
    reply(make_reply(0x02, CHANNEL, 0x55201041, 0));
    run_ms(3 * 8000 + 3 * 22500);
    p = sent(events());
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].hex, BIND3);
    EXPECT_EQ(p[1].hex, BIND1);
    for (size_t i = 2; i < 6; i++) {
        EXPECT_EQ(p[i].hex, BIND9);
        EXPECT_EQ(p[i].ms, t1 + 24000 + 22500 * (i - 2));
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
}

TEST_F(Hubsan, WithoutAnswersTheSecondBindIdEndsAfterTenCountedPackets) {
    start();
    events();
    // The 20th visit of phase 0 switches to the second id: its bind packets carry no txid.
    auto p = next_packets(20);
    ASSERT_EQ(p.size(), 20u);
    EXPECT_EQ(p[18].hex, BIND1);
    EXPECT_EQ(p[19].hex, "016ead9244d500000000000000000039");
    run_protocol_callback(); // the 20th packet's end: listening
    ASSERT_EQ(only(seen, "reg").back().args, "06 aa201041");
    reply(make_reply(0x02, CHANNEL, 0xAA201041, 0)); // answers the 20th packet
    reply(make_reply(0x02, CHANNEL, 0xAA201041, 0));
    reply(make_reply(0x02, CHANNEL, 0xAA201041, 0));
    p = next_packets(2 + 10);
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(p[0].hex.substr(0, 2), "03");
    EXPECT_EQ(p[0].hex.substr(14, 4), "6216");
    // Phase 7 hears nothing; the type-9 packets count 0 to 9, then binding ends.
    for (unsigned i = 0; i < 10; i++) {
        EXPECT_EQ(p[2 + i].hex.substr(0, 6), "096e0" + std::to_string(i)) << i;
    }
    EXPECT_EQ(p[11].hex, "096e099244d50062160000000000005d");
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    run_protocol_callback();
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // Data: sticks centred for the first packets, the second id's format bytes.
    Channels[0] = 5000;
    p = next_packets(2);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[1].hex.substr(0, 30), "2000806480648064800619005c0049");
}

TEST_F(Hubsan, H107DataPacketsSticksFlagsAndHops) {
    start();
    answer_handshake(0x12345678);
    run_ms(41500 + 28000 - 1);
    events();
    for (auto &c : Channels)
        c = 0;
    auto p = next_packets(101);
    ASSERT_EQ(p.size(), 101u);
    // The start flags until the 99th packet, the vTX frequency again in the 100th (with the real
    // flags), then sticks.
    EXPECT_EQ(p[0].hex, "4016fd827f007f00800e64db042679bd");
    EXPECT_EQ(p[98].hex.substr(18, 2), "0e");
    EXPECT_EQ(p[99].hex.substr(0, 22), "4016fd827f007f00800264");
    EXPECT_EQ(p[100].hex, "200080007f007f00800264db042679fe");
    // Every fifth packet goes 0x23 channels higher.
    for (size_t i = 0; i < 10; i++)
        EXPECT_EQ(p[i].channel, i % 5 == 4 ? CHANNEL + 0x23 : CHANNEL) << i;

    // Aileron 50 %, elevator -25 %, throttle full (256 held at 255), rudder -100 %, Ch5 and Ch8
    // on, Ch6 off.
    const int32_t values[8] = {5000, -2500, 10000, -10000, 1, -1, 0, 1};
    for (unsigned i = 0; i < 8; i++)
        Channels[i] = values[i];
    p = next_packets(1);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].hex, "2000ff00ff009f00c00764db0426799a");
}

TEST_F(Hubsan, DataLinesShowTheSticks) {
    start();
    answer_handshake(0x12345678);
    run_ms(41500 + 28000 + 10000 + 1);
    for (const auto &pos : {std::array<int32_t, 4>{5000, -2500, 0, 7500}, {-5000, 2500, -10000, 0}}) {
        for (unsigned i = 0; i < 4; i++)
            Channels[i] = pos[i];
        events();
        run_ms(10000);
        const auto lines = only(events(), "data");
        ASSERT_EQ(lines.size(), 1u);
        char want[128];
        snprintf(want, sizeof want, "Hubsan4 %.2f %.2f %.2f %.2f", pos[0] / 100.0, pos[1] / 100.0,
                 pos[2] / 100.0, pos[3] / 100.0);
        EXPECT_EQ(lines[0].args, want);
    }
    // vTX packets carry no throttle and give no line.
    RfChannels c{};
    const auto vtx = bytes("4016fd827f007f00800e64db042679bd");
    EXPECT_FALSE(rfdata_hubsan(vtx.data(), vtx.size(), c));
}

TEST_F(Hubsan, H301AndH501StartWithoutBinding) {
    start(1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    auto regs = only(events(), "reg");
    EXPECT_EQ(regs.back().args, "1f 0f");
    EXPECT_EQ(regs[regs.size() - 2].args, "06 ad9244d5");
    auto p = next_packets(6);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0].hex, "4016fd827f007f00800218005c00f641");
    for (const auto &s : p)
        EXPECT_EQ(s.channel, CHANNEL);

    PROTOCOL_DeInit();
    start(2);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    events();
    p = next_packets(40);
    ASSERT_EQ(p.size(), 40u);
    for (const size_t i : {9u, 29u})
        EXPECT_EQ(p[i].hex, "e80000000000000000000000000000" + std::string("18")) << i;
    for (const size_t i : {19u, 39u})
        EXPECT_EQ(p[i].hex, "e90000000000000000000000000000" + std::string("17")) << i;
    // Between them: centred sticks, fillers 0 and the H501 flag bytes.
    EXPECT_EQ(p[1].hex.substr(0, 30), "200080008000800080060042000000");
}

TEST_F(Hubsan, BatteryRepliesReachTheStore) {
    start();
    answer_handshake(0x12345678);
    run_ms(41500 + 28000 + 1);
    Telemetry.value[TELEM_ZARO_VOLT1] = 0;
    // A bad checksum and another type are ignored; a good 0xE7 reply longer than the packet is
    // read as its first 16 bytes.
    reply(make_reply(0xE1, 0, 0, 50, false));
    reply(make_reply(0xE2, 0, 0, 51));
    run_ms(2 * 10000);
    EXPECT_EQ(Telemetry.value[TELEM_ZARO_VOLT1], 0);
    EXPECT_FALSE(TELEMETRY_IsUpdated(TELEM_ZARO_VOLT1));
    reply(make_reply(0xE7, 0, 0, 42) + std::string(48, 'a'));
    run_ms(10000);
    EXPECT_EQ(Telemetry.value[TELEM_ZARO_VOLT1], 42);
    EXPECT_TRUE(TELEMETRY_IsUpdated(TELEM_ZARO_VOLT1));

    // "Telemetry" "Off": the module never listens.
    Model.proto_opts[2] = 1;
    events();
    run_ms(10000);
    for (const auto &e : only(events(), "strobe"))
        EXPECT_NE(e.args, "c0");
    reply(make_reply(0xE1, 0, 0, 7));
    run_ms(10000);
    EXPECT_EQ(CHIPS_Queued(MODULE_A7105), 1u);
    EXPECT_EQ(Telemetry.value[TELEM_ZARO_VOLT1], 42);
}

TEST_F(Hubsan, PowerFollowsTheModelOncePerHopCycle) {
    start(1);
    next_packets(5);
    Model.tx_power = static_cast<TxPower>(4);
    seen.clear();
    // The next cycle starts with the power write: gain 5, current 1.
    for (unsigned i = 0; i < 5 * 8; i++) {
        run_protocol_callback();
        const auto ev = events();
        seen.insert(seen.end(), ev.begin(), ev.end());
    }
    const auto power = only(seen, "power");
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(power[0].args, "13");
}

} // namespace
