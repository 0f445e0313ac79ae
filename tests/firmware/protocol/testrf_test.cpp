// The radio test on each of the four chips: the set-up written to the chip, the counted packet every
// "Rate(ms)", the power written again with every 256th packet, restarts on option changes, and
// nothing at all when the chosen chip has no enable pin.
#include "protocol_fixture.h"

#include "firmware/protocol/modules.h"

namespace {

constexpr uint32_t FIRST_DELAY = 20000;

class TestRf : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        for (unsigned m = 0; m < 4; m++)
            Transmitter.module_enable[m] = {1, 1u << m};
        PROTO_Cmds = TESTRF_Cmds;
    }
    void TearDown() override {
        TESTRF_Cmds(PCMD_DEINIT);
        PROTO_Cmds = nullptr;
    }
    static void options(int16_t radio, int16_t power, int16_t channel, int16_t rate) {
        const int16_t o[4] = {radio, power, channel, rate};
        memcpy(Model.proto_opts, o, sizeof o);
    }
    // The raw transactions of `chip` since the last call, as RADIO_FormatTransaction gives them.
    static std::vector<std::string> transactions(const std::string &chip) {
        std::vector<std::string> out;
        for (const auto &t : RADIO_TakeTransactions()) {
            const std::string s = RADIO_FormatTransaction(t);
            if (s.rfind(chip + " ", 0) == 0) out.push_back(s.substr(chip.size() + 1));
        }
        return out;
    }
    // True when `want` appears in `have` in this order (other transactions may stand between).
    static bool in_order(const std::vector<std::string> &have, const std::vector<std::string> &want) {
        size_t w = 0;
        for (size_t h = 0; h < have.size() && w < want.size(); h++)
            if (have[h] == want[w]) w++;
        return w == want.size();
    }
};

TEST_F(TestRf, EachChipIsSetUpThenSendsTheCountedPacket) {
    struct Case {
        int16_t radio;
        const char *chip;
        std::vector<std::string> setup; // register writes as sent on the bus, in order
        const char *channel_event;      // the capture's channel line for RF Channel 42 (null: the
                                        // chip takes its channel with each packet)
    };
    const Case cases[] = {
        {0,
         "CYRF6936",
         {"9d38",
          "8308",
          "864a",
          "8b00",
          "90a4",
          "9105",
          "920e",
          "9b55",
          "9c05",
          "b23c",
          "b514",
          "b901",
          "9e10",
          "9f00",
          "8110",
          "8f10",
          "a702",
          "a802",
          "8f28",
          "802a",
          "9500",
          "9600",
          "a23c37cc91e2f8cc91"},
         "channel 42"},
        {1,
         "A7105",
         {"065475c52a", "0142", "0200", "0314", "0400", "0b01", "0c21", "0d05", "0f50", "a0", "0201", "2413",
          "263b", "0f00", "0202", "0fa0", "0202", "2508", "a0"},
         nullptr},
        {2,
         "CC2500",
         {"1607", "1730", "1e87", "1f6b", "20f8", "2a7f", "2b3f", "0acd", "0413", "0518", "0a2a", "3b", "3a",
          "32", "36"},
         "channel 42"},
        {3,
         "NRF24L01",
         {"200a", "213f", "223f", "2303", "241a", "2770", "2cc3", "2dc4", "2ec5", "2fc6", "3110",
          "3210", "3310", "3410", "3510", "3610", "3700", "3c3f", "5073", "3c3f", "3d07", "252a"},
         "channel 42"},
    };
    uint8_t last_count = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chip);
        RadioCaptureOptions o;
        o.keep_events = o.keep_transactions = true;
        RADIO_CaptureStart(o);
        options(c.radio, 5, 42, 5);
        EXPECT_EQ(TESTRF_Cmds(PCMD_INIT), 0);
        const uint32_t t0 = now(); // after the resets' and calibrations' waits
        const auto sent = transactions(c.chip);
        std::string all;
        for (const auto &t : sent)
            all += t + " ";
        EXPECT_TRUE(in_order(sent, c.setup)) << all;
        const auto setup = events();
        bool channel_set = false;
        for (const auto &e : setup)
            channel_set |= c.channel_event && e.chip == c.chip && e.what + " " + e.args == c.channel_event;
        EXPECT_EQ(channel_set, c.channel_event != nullptr);

        run_ms(FIRST_DELAY + 5000);
        const auto ev = events();
        const auto tx = only(ev, "tx");
        ASSERT_EQ(tx.size(), 2u);
        EXPECT_EQ(tx[0].ms, t0 + FIRST_DELAY);
        EXPECT_EQ(tx[1].ms, t0 + FIRST_DELAY + 5000);
        EXPECT_EQ(tx[0].chip, c.chip);
        // Byte 0 counts on across starts (the first packet of the first start counts 1); the
        // power goes out before the packet whose count was 0.
        const auto p0 = bytes(tx[0].args), p1 = bytes(tx[1].args);
        ASSERT_EQ(p0.size(), 16u);
        EXPECT_EQ(tx[0].args.substr(2), std::string(30, '0'));
        EXPECT_EQ(p0[0], last_count + 1);
        EXPECT_EQ(p1[0], p0[0] + 1);
        EXPECT_EQ(only(ev, "power").size(), last_count == 0 ? 1u : 0u);
        last_count = p1[0];
        TESTRF_Cmds(PCMD_DEINIT);
        run_ms(20000);
        EXPECT_TRUE(only(events(), "tx").empty());
    }
}

TEST_F(TestRf, PowerGoesOutAgainWithEvery256thPacket) {
    options(3, 7, 10, 20);
    TESTRF_Cmds(PCMD_INIT);
    events();
    std::vector<uint8_t> counts;
    unsigned powers = 0;
    for (unsigned i = 0; i < 300; i++) {
        EXPECT_EQ(run_protocol_callback(), 20000u);
        bool power = false;
        for (const auto &e : events()) {
            if (e.what == "power") {
                EXPECT_EQ(e.args, "3"); // the highest step
                power = true;
            }
            if (e.what != "tx") continue;
            counts.push_back(bytes(e.args)[0]);
            // The power is written before the packet whose count was 0, and only then.
            EXPECT_EQ(power, counts.back() == 1) << "packet " << i;
            powers += power;
        }
    }
    ASSERT_EQ(counts.size(), 300u);
    for (unsigned i = 1; i < counts.size(); i++)
        EXPECT_EQ(counts[i], static_cast<uint8_t>(counts[i - 1] + 1));
    EXPECT_GE(powers, 1u); // 300 packets pass a count of 0 at least once
}

TEST_F(TestRf, RateAndChannelAreKeptInTheirRanges) {
    struct Case {
        int16_t channel, rate;
        uint32_t period;
        const char *channel_event;
    };
    const Case cases[] = {{85, 50, 50000, "85"}, {0, 0, 5000, "1"}, {200, 99, 50000, "85"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rate);
        options(2, 0, c.channel, c.rate);
        TESTRF_Cmds(PCMD_INIT);
        const auto channel = only(events(), "channel");
        ASSERT_FALSE(channel.empty());
        EXPECT_EQ(channel.back().args, c.channel_event);
        EXPECT_EQ(run_protocol_callback(), c.period);
    }
}

TEST_F(TestRf, OptionChangeRestartsOnTheNewChannel) {
    options(0, 0, 5, 5);
    TESTRF_Cmds(PCMD_INIT);
    run_ms(FIRST_DELAY);
    events();
    Model.proto_opts[2] = 60;
    EXPECT_EQ(TESTRF_Cmds(PCMD_SET_OPTIONS), 0);
    const uint32_t t0 = now();
    const auto ev = events();
    ASSERT_FALSE(only(ev, "channel").empty());
    EXPECT_EQ(only(ev, "channel").back().args, "60");
    run_ms(FIRST_DELAY);
    const auto tx = only(events(), "tx");
    ASSERT_EQ(tx.size(), 1u);
    EXPECT_EQ(tx[0].ms, t0 + FIRST_DELAY);
}

TEST_F(TestRf, AChipWithoutEnablePinSendsNothing) {
    Transmitter.module_enable[MODULE_CC2500] = {0, 0};
    options(2, 0, 5, 5);
    TESTRF_Cmds(PCMD_INIT);
    events();
    run_ms(FIRST_DELAY + 20000);
    EXPECT_TRUE(events().empty());
}

TEST_F(TestRf, AnswersTheManager) {
    EXPECT_EQ(TESTRF_Cmds(PCMD_AUTOBIND_QUERY), 1);
    EXPECT_EQ(TESTRF_Cmds(PCMD_NUM_CHANNELS), 12);
    EXPECT_EQ(TESTRF_Cmds(PCMD_DEFAULT_NUM_CHANNELS), 6);
    EXPECT_EQ(TESTRF_Cmds(PCMD_TELEMETRY_STATE), -1);
    EXPECT_EQ(TESTRF_Cmds(PCMD_CURRENT_ID), 0);
    const auto *list = reinterpret_cast<const char *const *>(TESTRF_Cmds(PCMD_GET_OPTIONS));
    ASSERT_NE(list, nullptr);
    std::string names;
    for (unsigned i = 0; i < 4; i++) {
        ProtoOption o;
        ASSERT_TRUE(PROTOCOL_OptionAt(list, i, &o));
        names += std::string(o.label) + ";";
    }
    EXPECT_EQ(names, "Radio;Tx Power;RF Channel;Rate(ms);");
    ProtoOption channel;
    ASSERT_TRUE(PROTOCOL_OptionAt(list, 2, &channel));
    EXPECT_TRUE(channel.numeric);
    EXPECT_EQ(channel.min, 1);
    EXPECT_EQ(channel.max, 85);
}

} // namespace
