// V202 on the desktop's NRF24L01 model, watched through the RF capture: the chip set-up, the bind
// packets and hop channels derived from a fixed id, the data packets of both formats with their
// stick bytes, flags and light, the period, the options and power.
#include "protocol_fixture.h"

#include "emulator/rfdata.h"
#include "firmware/protocol/spi/nrf24l01.h"
#include "firmware/protocol/spi/spi.h"

namespace {

// The generator started at 0xB2C54A2F, fed 78 56 34 12 and four zero bytes: tx_id b2 e4 c9, whose
// sum 0x5f picks row 3 with step 7.
constexpr uint32_t FIXED_ID = 0x12345678;
const std::vector<int> HOPS = {41, 46, 30, 61, 59, 47, 50, 36, 31, 49, 40, 63, 23, 45, 39, 38};
const std::string BIND = "00000000000000b2e4c900000000c01f";
const std::string CENTRED = "80808080404040b2e4c900000000001f";

enum : int16_t { OPT_FORMAT = 0, OPT_REBIND = 1, OPT_250K = 2 };

struct Sent {
    uint32_t ms;
    std::string hex;
    int channel;
};

class V202 : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Transmitter.module_enable[MODULE_NRF24L01] = {1, 1 << 15};
        Model.protocol = PROTOCOL_V202;
        Model.num_channels = 6;
        Model.fixed_id = FIXED_ID;
        for (auto &c : Channels)
            c = 0;
    }

    static void start(bool rebind, int16_t format = 0) {
        Model.proto_opts[OPT_FORMAT] = format;
        Model.proto_opts[OPT_REBIND] = rebind;
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    }
    // The packets written, each with the channel written just before it.
    static std::vector<Sent> sent(const std::vector<RfEvent> &ev) {
        std::vector<Sent> out;
        int channel = -1;
        for (const auto &e : ev) {
            if (e.what == "channel") channel = std::stoi(e.args);
            if (e.what == "tx") out.push_back({e.ms, e.args, channel});
        }
        return out;
    }
    // Runs callbacks at once until `n` more packets went out.
    static std::vector<Sent> next_packets(size_t n) {
        std::vector<Sent> out;
        for (unsigned guard = 0; out.size() < n && guard < 4 * n + 10; guard++) {
            run_protocol_callback();
            for (const auto &s : sent(events()))
                out.push_back(s);
        }
        return out;
    }
    static std::string data_packet() {
        const auto p = next_packets(1);
        return p.empty() ? "" : p[0].hex;
    }
};

TEST_F(V202, SetUpBindPacketsOnTheHopChannelsThenDataEvery4000) {
    start(true);
    const uint32_t t0 = now();
    EXPECT_EQ(PROTOCOL_Binding(), 20u);
    const auto setup = events();
    const auto has = [&](const std::string &what, const std::string &args) {
        return std::any_of(setup.begin(), setup.end(),
                           [&](const RfEvent &e) { return e.what == what && e.args == args; });
    };
    // No acknowledgement (else every packet ends in retries), 5-byte addresses, 16-byte payloads,
    // 1 Mbps at 150 mW, the fixed bind addresses.
    EXPECT_TRUE(has("reg", "01 00"));
    EXPECT_TRUE(has("reg", "03 03"));
    EXPECT_TRUE(has("reg", "11 10"));
    EXPECT_TRUE(has("reg", "16 10"));
    EXPECT_TRUE(has("reg", "06 07"));
    EXPECT_TRUE(has("reg", "0a 6688686868"));
    EXPECT_TRUE(has("reg", "0b 8866868686"));
    EXPECT_TRUE(has("reg", "10 6688686868"));

    run_ms(50000 + 150 + 5 * 4000);
    const auto ev = events();
    EXPECT_FALSE(only(ev, "mode").empty());
    const auto p = sent(ev);
    ASSERT_EQ(p.size(), 6u);
    // Five bind packets, two per hop channel, then the data phase on the same hop sequence.
    const std::vector<int> channels = {HOPS[0], HOPS[0], HOPS[1], HOPS[1], HOPS[2], HOPS[2]};
    for (size_t i = 0; i < p.size(); i++) {
        EXPECT_EQ(p[i].hex, i < 5 ? BIND : CENTRED) << i;
        EXPECT_EQ(p[i].ms, t0 + 50150 + 4000 * i) << i;
        EXPECT_EQ(p[i].channel, channels[i]) << i;
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(PROTO_Cmds(PCMD_CURRENT_ID), static_cast<intptr_t>(FIXED_ID));
    EXPECT_EQ(PROTO_Cmds(PCMD_TELEMETRY_STATE), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(PROTO_Cmds(PCMD_DEINIT), 1);
}

TEST_F(V202, WithoutRebindStartsInTheDataPhaseAndBindCommandBinds) {
    start(false);
    const uint32_t t0 = now();
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    run_ms(50150 + 4000);
    const auto p = sent(events());
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].hex, CENTRED);
    EXPECT_EQ(p[0].ms, t0 + 50150);
    EXPECT_EQ(p[1].ms, t0 + 54150);

    EXPECT_EQ(PROTO_Cmds(PCMD_BIND), 0);
    EXPECT_EQ(PROTOCOL_Binding(), 20u);
    EXPECT_EQ(next_packets(1)[0].hex, BIND);
}

TEST_F(V202, HopChannelsFromTheFixedId) {
    struct Case {
        uint32_t id;
        std::vector<int> hops;
    };
    const Case cases[] = {
        // tx_id 92 44 d5 (no fixed id: four zero bytes only): sum 0xab, row 3, step 2.
        {0, {36, 41, 25, 59, 54, 42, 45, 31, 26, 44, 35, 58, 18, 40, 34, 33}},
        {FIXED_ID, HOPS},
        // tx_id 31 01 ce sums to 0: row 0 as it stands.
        {122, {39, 27, 57, 40, 36, 34, 46, 54, 25, 33, 41, 20, 30, 18, 45, 24}},
        // tx_id d1 cd 85: row 3 with step 0, its 16 and 32 lowered by 3.
        {0xDEADBEEF, {34, 39, 23, 57, 52, 40, 43, 29, 24, 42, 33, 56, 13, 38, 29, 31}},
    };
    for (const Case &c : cases) {
        Model.fixed_id = c.id;
        start(false);
        const auto p = next_packets(2 * 16 + 2);
        ASSERT_EQ(p.size(), 34u);
        // Each channel twice in a row, and the cycle starts again after 32 packets.
        for (size_t i = 0; i < p.size(); i++)
            EXPECT_EQ(p[i].channel, c.hops[(i / 2) % 16]) << c.id << " " << i;
    }
}

TEST_F(V202, StickBytesFlagsAndFormats) {
    struct Case {
        const char *what;
        int16_t format;
        uint8_t num_channels;
        std::vector<std::pair<unsigned, int32_t>> channels; // 1-based channel, value
        std::string packet;
    };
    std::vector<std::pair<unsigned, int32_t>> all_on;
    for (unsigned c = 6; c <= 12; c++)
        all_on.push_back({c, 10000});
    const Case cases[] = {
        {"full deflection",
         0,
         6,
         {{1, 10000}, {2, -10000}, {3, 10000}, {4, -10000}},
         "ff7f7fff404040b2e4c900000000001b"},
        {"part deflection, throttle low",
         0,
         6,
         {{1, 5000}, {2, -2500}, {3, -10000}, {4, 3000}},
         "00a61fbf404040b2e4c90000000000a3"},
        {"beyond the range", 0, 6, {{1, 15000}, {3, -15000}}, "008080ff404040b2e4c900000000001e"},
        {"6 channels: Ch6 only", 0, 6, all_on, "80808080404040b2e4c9000000000423"},
        {"V202 12 channels", 0, 12, all_on, "80808080404040b2e4c92a0000000750"},
        {"JXD-506 12 channels", 1, 12, all_on, "80808080404040b2e4c9824140400769"},
        {"JXD-506 11 channels: Ch12 ignored", 1, 11, all_on, "80808080404040b2e4c9824040400768"},
        {"JXD-506 Ch12 low", 1, 12, {{12, -5000}}, "80808080404040b2e4c90002404000a1"},
        {"JXD-506 Ch12 middle, Ch10 on", 1, 12, {{12, -4999}, {10, 1}}, "80808080404040b2e4c90040404000df"},
        {"JXD-506 Ch12 high", 1, 12, {{12, 5000}}, "80808080404040b2e4c90001404000a0"},
    };
    for (const Case &c : cases) {
        for (auto &v : Channels)
            v = 0;
        for (const auto &[ch, v] : c.channels)
            Channels[ch - 1] = v;
        Model.num_channels = c.num_channels;
        start(false, c.format);
        EXPECT_EQ(data_packet(), c.packet) << c.what;
    }
    // A JXD-506 bind packet carries bytes 11 to 13 by the same rule.
    Channels[9] = 1;
    Channels[11] = -6000;
    start(true, 1);
    EXPECT_EQ(data_packet(), "00000000000000b2e4c900424040c0e1");
}

TEST_F(V202, LightFollowsCh5) {
    // The light bit (0x10 in byte 14) over 600 data packets: steady, off, or blinking.
    const auto light = [](int32_t ch5) {
        Channels[4] = ch5;
        start(false);
        std::vector<bool> on;
        for (const auto &p : next_packets(600))
            on.push_back(bytes(p.hex)[14] & 0x10);
        return on;
    };
    auto on = light(-10000);
    EXPECT_FALSE(on[0]); // the period is read after the light was set for the first packet
    EXPECT_EQ(std::count(on.begin() + 1, on.end(), true), 599);
    on = light(10000);
    EXPECT_EQ(std::count(on.begin(), on.end(), true), 0);
    // At the centre the light toggles every 288 packets.
    on = light(0);
    std::vector<size_t> toggles;
    for (size_t i = 1; i < on.size(); i++)
        if (on[i] != on[i - 1]) toggles.push_back(i);
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_EQ(toggles[1] - toggles[0], 288u);
    EXPECT_TRUE(on[toggles[0]]);
}

TEST_F(V202, PendingPacketIsWaitedFor) {
    start(false);
    next_packets(1);
    // With acknowledgements on, the chip gives up retrying and the packet never counts as sent.
    NRF24L01_WriteReg(nrf24l01::EN_AA, 0x01);
    events();
    EXPECT_EQ(run_protocol_callback(), 4000u); // the packet before had left
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(run_protocol_callback(), 100u);
    EXPECT_EQ(sent(events()).size(), 1u);
}

TEST_F(V202, BitRateAndPowerFollowOptionsAndModel) {
    Model.proto_opts[OPT_250K] = 1;
    Model.tx_power = TXPOWER_1mW;
    start(false);
    auto ev = events();
    // 250 kbps, amplifier level 0.
    EXPECT_TRUE(std::any_of(ev.begin(), ev.end(), [](const RfEvent &e) { return e.args == "06 21"; }));
    next_packets(3);
    Model.tx_power = TXPOWER_150mW;
    // The power is written once, after the last packet of the hop cycle.
    std::vector<RfEvent> seen;
    for (int i = 0; i < 2 * 32; i++) {
        run_protocol_callback();
        for (const auto &e : events())
            seen.push_back(e);
    }
    const auto power = only(seen, "power");
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(power[0].args, "3");
    EXPECT_EQ(only(seen, "tx").size(), 64u);
}

TEST_F(V202, DataLinesShowTheSticks) {
    Model.num_channels = 4;
    start(false);
    next_packets(1);
    for (const auto &pos : {std::array<int32_t, 4>{10000, -10000, 0, 5000}, {-5000, 2500, -10000, 0}}) {
        for (unsigned i = 0; i < 4; i++)
            Channels[i] = pos[i];
        events();
        run_protocol_callback();
        const auto lines = only(events(), "data");
        ASSERT_EQ(lines.size(), 1u);
        // One step of the 8-bit stick bytes is 0.78 %.
        std::istringstream in(lines[0].args);
        std::string name;
        in >> name;
        EXPECT_EQ(name, "V202");
        for (unsigned i = 0; i < 4; i++) {
            double v;
            ASSERT_TRUE(in >> v);
            EXPECT_NEAR(v, pos[i] / 100.0, 0.8) << i;
        }
    }
    RfChannels c{};
    const auto bind = bytes(BIND);
    EXPECT_FALSE(rfdata_v202(bind.data(), bind.size(), c));
    const auto full = bytes("ff7f7fff404040b2e4c900000000001b");
    EXPECT_TRUE(rfdata_v202(full.data(), full.size(), c));
    EXPECT_EQ(c.value[0], 10000);
    EXPECT_EQ(c.value[1], -10000);
    EXPECT_EQ(c.value[2], 10000);
    EXPECT_EQ(c.value[3], -10000);
    EXPECT_FALSE(rfdata_v202(full.data(), 15, c));
}

} // namespace
