// Skyartec on the desktop's CC2500 model, watched through the RF capture: the chip set-up, the
// transmitter id from the chip or the model's fixed id (with its zero-byte corrections), the bind
// and data packets with their addresses and check bytes, the twelve-step cycle, the end of
// binding after 10000 cycles, power changes and the data lines.
#include "protocol_fixture.h"

#include "emulator/rfdata.h"
#include "firmware/protocol/spi/spi.h"

namespace {

// Delay each callback of the running cycle asks for. Twelve steps make a cycle, so one cycle lasts
// 12 * 3000 = 36000 on the capture's clock.
constexpr uint32_t STEP = 3000;
// Delay from the start to the first callback, which sends the bind packet. The cycle test counts
// its expected times from here.
constexpr uint32_t FIRST = 10000;

class Skyartec : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Transmitter.module_enable[MODULE_CC2500] = {1, 1 << 14};
        Model.protocol = 17;
        Model.num_channels = 7;
    }
    void start() {
        PROTOCOL_Init(true);
        // A gtest ASSERT can only stand in a function returning void, so this helper gives nothing
        // back.
        ASSERT_NE(PROTO_Cmds, nullptr);
    }
    // Runs the next callback by hand and returns the delay it asks for. Twelve calls after start()
    // cover the first cycle.
    static uint32_t step() { return run_protocol_callback(); }
    // Drops the time and the chip of each event, leaving text such as "reg 04 7d" for checks of
    // order alone.
    static std::vector<std::string> lines(const std::vector<RfEvent> &ev) {
        std::vector<std::string> out;
        for (const auto &e : ev)
            out.push_back(e.what + " " + e.args);
        return out;
    }
    static std::vector<std::string> tx(const std::vector<RfEvent> &ev) {
        std::vector<std::string> out;
        for (const auto &e : only(ev, "tx"))
            out.push_back(e.args);
        return out;
    }
};

using S = std::vector<std::string>;

TEST_F(Skyartec, StartSetsUpTheChipInOrderAndAnswersTheManager) {
    start();
    // The register list as given, register = value in decimal.
    const int regs[][2] = {{22, 7},   {23, 48}, {30, 135}, {31, 107}, {32, 248}, {42, 127}, {43, 63},
                           {11, 9},   {12, 0},  {13, 93},  {14, 147}, {15, 177}, {16, 45},  {17, 32},
                           {18, 115}, {19, 34}, {20, 248}, {10, 205}, {21, 80},  {33, 182}, {34, 16},
                           {24, 24},  {25, 29}, {26, 28},  {27, 199}, {28, 0},   {29, 178}, {35, 234},
                           {36, 10},  {37, 0},  {38, 17},  {41, 89},  {44, 136}, {45, 49},  {46, 11},
                           {7, 5},    {8, 5},   {9, 67},   {6, 255},  {4, 19},   {5, 24}};
    S want = {"strobe 30", "reg 00 2f", "mode off"};
    for (const auto &r : regs) {
        char text[32];
        // The capture shows a write to register 10 as a decimal channel, so {10, 205} becomes
        // "channel 205" while {22, 7} becomes "reg 16 07".
        if (r[0] == 10)
            snprintf(text, sizeof text, "channel %d", r[1]);
        else
            snprintf(text, sizeof text, "reg %02x %02x", r[0], r[1]);
        want.push_back(text);
    }
    for (const char *s :
         {"reg 00 2f", "mode tx", "power 255", "strobe 3b", "strobe 3a", "strobe 32", "strobe 36"})
        want.push_back(s);
    const S got = lines(events());
    ASSERT_GE(got.size(), want.size());
    // Only the tail is compared, so events ahead of the set-up do not matter. The size check
    // before it keeps the start iterator inside the vector.
    EXPECT_EQ(S(got.end() - static_cast<long>(want.size()), got.end()), want);

    EXPECT_EQ(PROTOCOL_NumChannels(), 7);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 7);
    EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1);
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    // This is the model's fixed id, not the id derived from the chip.
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
}

TEST_F(Skyartec, ACycleIsABindPacketAndFiveDataPacketsEachFollowedByIdle) {
    for (int k = 0; k < 7; k++)
        Channels[k] = 0;
    // One channel at full negative deflection shows its place in the packet: the only 0000 among
    // the 0280 centre words.
    Channels[2] = -10000;
    start();
    const uint32_t t0 = now();
    events();
    run_ms(FIRST + 12 * STEP);
    const auto ev = events();
    // Chip part number 0x80 and version 0x03 give the id 0x32CE722F: radio channel 0x32 = 50.
    const S bind_setup = {"reg 04 7d", "reg 05 7d", "reg 09 7d", "channel 125", "strobe 3b"};
    // Registers 4, 5 and 9 take the id's lowest, third and second bytes: 0x2F, 0x72 and 0xCE. The
    // bind set-up uses 0x7D for these and for the channel.
    const S data_setup = {"reg 04 2f", "reg 05 72", "reg 09 ce", "channel 50", "strobe 3b"};
    // Bytes 4 to 7 are the id, byte 10 repeats its second byte, and byte 11 is the XOR of bytes 3
    // to 10, here 0x6E.
    const std::string bind = "0b7d010132ce722f0000ce6e";
    const std::string data = "13ce01028002800000028002800280028000820a";
    S want;
    // Packet p goes out at step 2p and its idle strobe follows at step 2p + 1: p = 5 sends at
    // FIRST + 30000 and idles at FIRST + 33000.
    for (int p = 0; p < 6; p++) {
        for (const auto &s : p == 0 ? bind_setup : data_setup)
            want.push_back(std::to_string(t0 + FIRST + 2 * p * STEP) + " " + s);
        want.push_back(std::to_string(t0 + FIRST + 2 * p * STEP) + " tx " + (p == 0 ? bind : data));
        if (p)
            want.push_back(std::to_string(t0 + FIRST + 2 * p * STEP) +
                           " data Skyartec 0.00 0.00 -100.00 0.00 0.00 0.00 0.00");
        want.push_back(std::to_string(t0 + FIRST + 2 * p * STEP) + " strobe 35");
        want.push_back(std::to_string(t0 + FIRST + (2 * p + 1) * STEP) + " strobe 36");
    }
    want.push_back(std::to_string(t0 + FIRST + 11 * STEP) + " power 255"); // after the last idle
    want.push_back(std::to_string(t0 + FIRST + 12 * STEP) + " reg 04 7d"); // the next cycle's bind
    S got;
    for (const auto &e : ev)
        if (e.chip == "CC2500") got.push_back(std::to_string(e.ms) + " " + e.what + " " + e.args);
    // The run ends on the next bind's callback, whose later events are cut off here. The min keeps
    // resize from padding a short capture with empty strings.
    got.resize(std::min(got.size(), want.size()));
    EXPECT_EQ(got, want);
}

TEST_F(Skyartec, IdFromTheFixedIdWithItsZeroByteCorrections) {
    const struct {
        uint32_t fixed_id;
        // In the second case the lowest byte becomes 0xEA | 0xB2 | 0xC5 = 0xFF, which gives "f8ff"
        // in the bind packet and "reg 04 ff".
        const char *bind, *data_setup;
    } cases[] = {
        // 0x00010001 XOR 0xB2C54A2F: no byte is zero.
        {1, "0b7d0101b2c44a2e0000c4d7", "reg 04 2e|reg 05 4a|reg 09 c4|channel 178"},
        // 0xB2C5B2C5 XOR 0xB2C54A2F = 0x0000F8EA: the top byte sets 0xB2 and the next 0xC5, both in
        // the lowest byte, so the packets go out on radio channel 0.
        {0xB2C5, "0b7d01010000f8ff00000006", "reg 04 ff|reg 05 f8|reg 09 00|channel 0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        PROTOCOL_DeInit();
        Model.fixed_id = c.fixed_id;
        start();
        EXPECT_EQ(PROTOCOL_CurrentID(), c.fixed_id);
        events();
        step(); // bind
        step();
        step(); // data
        const auto ev = events();
        const auto sent = tx(ev);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], c.bind);
        std::string setup, before; // the address writes before the last packet
        for (const auto &e : ev) {
            // exchange hands over the writes gathered so far and empties the list, so setup ends
            // up with those between the bind and the data packet.
            if (e.what == "tx") setup = std::exchange(before, "");
            if (e.what == "reg" || e.what == "channel")
                before += (before.empty() ? "" : "|") + e.what + " " + e.args;
        }
        EXPECT_EQ(setup, c.data_setup);
    }
}

TEST_F(Skyartec, ChannelsAreClampedToTheWidthRangeAndDecodeBack) {
    Model.fixed_id = 1;
    // A channel word is 640 + value * 640 / 10000, truncated toward zero and held within 0 to
    // 1280. So 5000 gives 960 (03c0), 12000 gives 1280 (0500), and 9999 gives 1279 (04ff), which
    // reads back as 99.84.
    const struct {
        int32_t channels[7];
        const char *packet, *data;
    } cases[] = {
        {{0, 10000, -10000, -12000, 12000, 5000, -2500},
         "13c4010280050000000000050003c001e0a0410f",
         "data Skyartec 0.00 100.00 -100.00 -100.00 100.00 50.00 -25.00"},
        {{-5000, 2500, 7500, 1, -1, 9999, 0},
         "13c4010140032004600280028004ff02807ffd10",
         "data Skyartec -50.00 25.00 75.00 0.00 0.00 99.84 0.00"},
    };
    start();
    // With the bind and its idle step done, each case takes two steps: one data packet and its
    // idle. Both cases fit before the next bind.
    step(); // bind
    step();
    for (const auto &c : cases) {
        for (int k = 0; k < 7; k++)
            Channels[k] = c.channels[k];
        events();
        step();
        step();
        const auto ev = events();
        ASSERT_EQ(tx(ev).size(), 1u);
        EXPECT_EQ(tx(ev)[0], c.packet);
        const auto data = only(ev, "data");
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ("data " + data[0].args, c.data);
    }
}

TEST_F(Skyartec, AfterTenThousandBindCyclesEveryCycleCarriesSixDataPackets) {
    Model.fixed_id = 1;
    start();
    unsigned binds = 0, data = 0, delays_ok = 0;
    for (unsigned cycle = 0; cycle < 10002; cycle++) {
        for (int s = 0; s < 12; s++)
            delays_ok += step() == STEP;
        // A bind packet has 12 bytes, so 24 hex digits; a data packet has 20 bytes, so 40.
        for (const auto &p : tx(events()))
            (p.size() == 24 ? binds : data)++;
        // Cycle 9999 is the last one with a bind packet. Checking here as well as at the end pins
        // the change to this point.
        if (cycle == 9999) {
            EXPECT_EQ(binds, 10000u);
            EXPECT_EQ(data, 50000u);
        }
    }
    EXPECT_EQ(binds, 10000u);
    EXPECT_EQ(data, 50000u + 12u);
    EXPECT_EQ(delays_ok, 10002u * 12u);
}

TEST_F(Skyartec, PowerChangeReachesTheChipAtTheEndOfTheCycleAndStopResets) {
    Model.fixed_id = 1;
    start();
    // Stops after the bind, its idle and the first data packet, so the power changes in mid-cycle.
    // The nine steps below finish that cycle.
    for (int s = 0; s < 3; s++)
        step();
    events();
    Model.tx_power = TXPOWER_1mW;
    for (int s = 3; s < 12; s++)
        step();
    const auto power = only(events(), "power");
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(power[0].args, "70"); // 0x46
    PROTOCOL_DeInit();
    const auto ev = events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev[0].what + " " + ev[0].args, "strobe 30");
    // Long enough for a first packet and a whole cycle, so a callback left running would show up
    // as a packet.
    run_ms(FIRST + 12 * STEP);
    EXPECT_TRUE(tx(events()).empty());
}

TEST_F(Skyartec, ADataLineNeedsTheRightLengthAndCheckBytes) {
    // Byte 17 is the XOR of bytes 3 to 16 (0xA0), byte 18 the XOR of bytes 3 to 14 (0x41), and
    // byte 19 the sum of the first six channels' high bytes (0x0F).
    const std::vector<uint8_t> p = bytes("13c4010280050000000000050003c001e0a0410f");
    RfChannels ch{};
    ASSERT_TRUE(rfdata_skyartec(p.data(), p.size(), ch));
    EXPECT_EQ(ch.count, 7u);
    EXPECT_EQ(ch.value[1], 10000);
    for (size_t at : {17u, 18u, 19u, 5u}) { // each check byte, and a channel byte they cover
        SCOPED_TRACE(at);
        // A fresh copy keeps each trial to a single flipped bit.
        std::vector<uint8_t> bad = p;
        bad[at] ^= 0x01;
        RfChannels c{};
        EXPECT_FALSE(rfdata_skyartec(bad.data(), bad.size(), c));
    }
    EXPECT_FALSE(rfdata_skyartec(p.data(), p.size() - 1, ch));
}

} // namespace
