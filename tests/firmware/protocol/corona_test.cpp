// Corona in its three formats on the desktop's CC2500 model, watched through the RF capture: the
// chip set-up of each format, the address and hop channels from the serial number and the fixed
// id, the bind packets with their counts and periods, V2's set-up packets, FDV3's identification
// packets, the channel packets of a full hop cycle with their periods, the pulse widths decoded
// back, the fine tuning and power written while running.
#include "protocol_fixture.h"

#include "firmware/protocol/spi/spi.h"

namespace {

enum { V1 = 0, V2 = 1, FDV3 = 2 };

// One packet as the chip got it: the radio channel written in the same callback (-1 when none),
// the bytes, and the delay the callback returned.
struct Sent {
    int channel;
    std::string bytes;
    uint32_t delay;
    bool operator==(const Sent &) const = default;
};
std::ostream &operator<<(std::ostream &o, const Sent &s) {
    return o << "{" << s.channel << ", " << s.bytes << ", " << s.delay << "}";
}

// The serial number AA BB .. 66 of a transmitter without txid, and no fixed id, give the address
// EE FE 09 56 (V1, V2) or EE FA 09 33 (FDV3) and the hop channels 94, 126, 10, 51.
const std::string ADDR = "eefe0956", ADDR_FDV3 = "eefa0933", HOPS = "5e7e0a33";
// A channel packet at the centre on every channel.
std::string centred(const std::string &addr, const char *last = "00") {
    return "10dcdcdcdcdcdcdcdc55555555" + addr + last;
}

class Corona : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Transmitter.module_enable[MODULE_CC2500] = {1, 1 << 14};
        Model.protocol = PROTOCOL_CORONA;
        for (int k = 0; k < 8; k++)
            Channels[k] = 0;
    }
    void start(int format, bool bind) {
        Model.proto_opts[0] = static_cast<int16_t>(format);
        PROTOCOL_Init(true);
        ASSERT_NE(PROTO_Cmds, nullptr);
        if (bind) PROTOCOL_Bind();
        events();
    }
    static Sent next() {
        const uint32_t delay = run_protocol_callback();
        Sent s{-1, "", delay};
        for (const auto &e : events()) {
            if (e.what == "channel") s.channel = std::stoi(e.args);
            if (e.what == "tx") s.bytes = e.args;
        }
        return s;
    }
};

TEST_F(Corona, EachFormatSetsUpTheChipWithItsOwnChangesAndTheFineTuning) {
    const char *const base[] = {"29", "2e", "06", "07", "d3", "91", "ff", "04", "05", "00", "d1", "06",
                                "00", "5c", "4e", "c4", "5b", "f8", "03", "23", "f8", "47", "07", "30",
                                "18", "16", "6c", "43", "40", "91", "87", "6b", "f8", "56", "10", "a9",
                                "0a", "00", "11", "41", "00", "59", "7f", "3f", "81", "35", "0b"};
    const struct {
        int format;
        std::vector<std::string> extra;
    } cases[] = {
        {V1, {}},
        {V2,
         {"channel 184", "reg 0e 80", "reg 0f 00", "reg 15 50", "reg 17 00", "reg 1b 67", "reg 1c fb",
          "reg 1d dc"}},
        {FDV3, {"reg 15 50"}},
    };
    Model.proto_opts[1] = -3;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        PROTOCOL_DeInit();
        events();
        Model.proto_opts[0] = static_cast<int16_t>(c.format);
        PROTOCOL_Init(true);
        std::vector<std::string> want = {"strobe 36"};
        for (unsigned r = 0; r < 47; r++) {
            char text[24];
            snprintf(text, sizeof text, r == 10 ? "channel %d" : "reg %02x %s", r == 10 ? 0xD1 : r, base[r]);
            want.push_back(text);
        }
        want.push_back("strobe 33");
        want.insert(want.end(), c.extra.begin(), c.extra.end());
        for (const char *s : {"reg 0c fd", "reg 00 2f", "mode tx", "power 96"})
            want.push_back(s);
        std::vector<std::string> got;
        for (const auto &e : events())
            got.push_back(e.what + " " + e.args);
        ASSERT_GE(got.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(got.end() - static_cast<long>(want.size()), got.end()), want);
    }
    EXPECT_EQ(PROTOCOL_NumChannels(), 8);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 8);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1);
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    ProtoOption o;
    ASSERT_TRUE(PROTOCOL_OptionAt(PROTOCOL_GetOptions(), 1, &o));
    EXPECT_TRUE(o.numeric);
    EXPECT_EQ(o.min, -127);
    EXPECT_EQ(o.max, 127);
}

// Per format: binding, then what follows it over a full cycle.
TEST_F(Corona, BindPacketsThenTheFormatsCycleOfPackets) {
    const struct {
        int format;
        uint32_t bind_ms;
        unsigned bind_packets;
        std::vector<Sent> bind; // the first bind packets, repeating
        std::vector<Sent> after;
    } cases[] = {
        {V1,
         5000,
         1400,
         // Counted down before each packet: 1399 (odd) first, the address with 0xCD.
         {{-1, "04" + ADDR + "cd", 3689}, {-1, "03" + HOPS, 3438}},
         {{94, centred(ADDR), 4991},
          {126, centred(ADDR), 4991},
          {10, centred(ADDR), 12520},
          {94, centred(ADDR), 4991}}},
        {V2,
         5000,
         187,
         {{-1, "04" + ADDR + "00", 26791}},
         // then 400 set-up packets on channel 0 carrying hop channels 0..2 and the address
         {{0, "075e7e0a" + ADDR + "00", 6647}}},
        {FDV3,
         10000,
         2000,
         {{-1, "04" + ADDR_FDV3 + "00", 5000}},
         // the identification packet goes out on the channel of address byte 3, 0x33 = 51
         {{94, centred(ADDR_FDV3), 4000},
          {126, centred(ADDR_FDV3), 4000},
          {10, centred(ADDR_FDV3), 6000},
          {51, "07" + ADDR_FDV3 + "5e7e0a00", 8000},
          {94, centred(ADDR_FDV3), 4000}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        PROTOCOL_DeInit();
        start(c.format, true);
        EXPECT_EQ(PROTOCOL_Binding(), c.bind_ms);
        for (unsigned i = 0; i < c.bind_packets; i++) {
            const Sent s = next();
            ASSERT_EQ(s, c.bind[i % c.bind.size()]) << "bind packet " << i;
        }
        for (const Sent &want : c.after)
            EXPECT_EQ(next(), want);
    }
}

TEST_F(Corona, V2SendsFourHundredSetUpPacketsThenMarksItsThirdHop) {
    start(V2, false);
    for (unsigned i = 0; i < 400; i++)
        ASSERT_EQ(next(), (Sent{0, "075e7e0a" + ADDR + "00", 6647})) << i;
    const std::vector<Sent> want = {{94, centred(ADDR), 4248},
                                    {126, centred(ADDR), 4345},
                                    {10, centred(ADDR, "03"), 13468},
                                    {94, centred(ADDR), 4248}};
    for (const Sent &w : want)
        EXPECT_EQ(next(), w);
}

TEST_F(Corona, TheFixedIdChangesAddressAndHopChannels) {
    Model.fixed_id = 0x12345678;
    const struct {
        int format;
        std::vector<Sent> want;
    } cases[] = {
        {V1, {{-1, "0485fed2afcd", 3689}, {-1, "038a593915", 3438}}},
        {FDV3, {{-1, "0485fad21500", 5000}, {138, centred("85fad215"), 4000}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        PROTOCOL_DeInit();
        start(c.format, true);
        EXPECT_EQ(PROTOCOL_CurrentID(), 0x12345678u);
        EXPECT_EQ(next(), c.want[0]);
        if (c.format == FDV3)
            for (unsigned i = 1; i < 2000; i++)
                next();
        EXPECT_EQ(next(), c.want[1]);
    }
}

TEST_F(Corona, PulseWidthsAreUnclampedTwelveBitsAndDecodeBack) {
    const struct {
        int32_t channels[8];
        const char *packet, *data;
    } cases[] = {
        // +125 % is 2125 = 0x84D: 0x4D, and the nibble 8 in byte 9.
        {{12500, -12500, 10000, -10000, 0, 20, -20, 3333},
         "104d6bd0e8dcdddb8238375565eefe095600",
         "data Corona 125.00 -125.00 100.00 -100.00 0.00 0.20 -0.20 33.20"},
        {{5000, -5000, 2500, -2500, 7500, -7500, 1, -1},
         "10d6e2595f5365dcdc46564755eefe095600",
         "data Corona 50.00 -50.00 25.00 -25.00 75.00 -75.00 0.00 0.00"},
    };
    start(V1, false);
    for (const auto &c : cases) {
        for (int k = 0; k < 8; k++)
            Channels[k] = c.channels[k];
        run_protocol_callback();
        const auto ev = events();
        const auto tx = only(ev, "tx"), data = only(ev, "data");
        ASSERT_EQ(tx.size(), 1u);
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(tx[0].args, c.packet);
        EXPECT_EQ("data " + data[0].args, c.data);
    }
}

TEST_F(Corona, TimerRunsTheCycleAndFineTuningAndPowerFollowTheModel) {
    run_ms(200); // the clock's interrupts have begun
    start(V1, false);
    const uint32_t t0 = now();
    run_ms(10 + 22502 + 1);
    auto tx = only(events(), "tx");
    ASSERT_EQ(tx.size(), 4u);
    const uint32_t at[] = {10, 10 + 4991, 10 + 2 * 4991, 10 + 22502};
    for (unsigned i = 0; i < 4; i++)
        EXPECT_EQ(tx[i].ms, t0 + at[i]);
    Model.proto_opts[1] = 100;
    Model.tx_power = TXPOWER_1mW;
    run_protocol_callback();
    std::vector<std::string> got;
    for (const auto &e : events())
        if (e.what != "strobe" && e.what != "tx" && e.what != "data") got.push_back(e.what + " " + e.args);
    EXPECT_EQ(got, (std::vector<std::string>{"reg 0c 64", "power 70", "channel 126"}));
    run_protocol_callback();
    EXPECT_EQ(only(events(), "reg").size(), 0u); // written once per change
    PROTOCOL_DeInit();
    run_ms(30000);
    EXPECT_TRUE(only(events(), "tx").empty());
}

} // namespace
