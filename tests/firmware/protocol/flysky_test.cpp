// Flysky from start to the data phase on the desktop's A7105 model, watched through the RF
// capture: the chip set-up, the bind packets on channel 1, the id and its sixteen hop channels,
// channel values in the packets and on the data lines, the extension layouts, and power and
// frequency changes while running.
#include "protocol_fixture.h"

#include "firmware/misc.h"
#include "firmware/protocol/spi/spi.h"

namespace {

constexpr uint32_t PERIOD = 1510;
constexpr uint32_t FIRST = 2400;

// A packet as sent, with the RF channel it went out on.
struct Sent {
    uint32_t ms;
    std::vector<uint8_t> b;
    int channel;
};

class Flysky : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Transmitter.module_enable[MODULE_A7105] = {1, 1 << 13};
        Model.protocol = PROTOCOL_FLYSKY;
        Model.tx_power = TXPOWER_150mW;
    }

    static void start() {
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    }

    // The packets among `ev`: each `tx` is followed by the channel register write of its send.
    static std::vector<Sent> sent(const std::vector<RfEvent> &ev) {
        std::vector<Sent> out;
        for (size_t i = 0; i < ev.size(); i++) {
            if (ev[i].what != "tx") continue;
            Sent s{ev[i].ms, bytes(ev[i].args), -1};
            size_t j = i + 1;
            if (j < ev.size() && ev[j].what == "data") j++; // the data line comes first
            if (j < ev.size() && ev[j].what == "channel") s.channel = std::stoi(ev[j].args);
            out.push_back(s);
        }
        return out;
    }
    static int pulse(const Sent &s, int channel) { return s.b[5 + 2 * channel] | s.b[6 + 2 * channel] << 8; }
    static uint32_t id_of(const Sent &s) {
        return s.b[1] | s.b[2] << 8 | s.b[3] << 16 | static_cast<uint32_t>(s.b[4]) << 24;
    }
    // The next `n` data packets.
    static std::vector<Sent> data_packets(size_t n) {
        std::vector<Sent> out;
        for (uint32_t ms = 0; out.size() < n && ms < FIRST + n * 4000; ms++) {
            run_ms(1);
            for (const auto &s : sent(events()))
                if (s.b[0] == 0x55) out.push_back(s);
        }
        return out;
    }
    static void set_channels(std::initializer_list<int32_t> v) {
        unsigned i = 0;
        for (const int32_t x : v)
            Channels[i++] = x;
        for (; i < 16; i++)
            Channels[i] = 0;
    }
};

TEST_F(Flysky, SetUpWritesTheRegisterImageAndRunsThreeCalibrations) {
    Model.fixed_id = 0x1234;
    start();
    const auto ev = events();
    std::vector<std::string> lines;
    for (const auto &e : ev)
        lines.push_back(e.what + " " + e.args);
    // From the radio id on: the image with its skipped registers, then the calibrations.
    const auto first = std::find(lines.begin(), lines.end(), "reg 06 5475c52a");
    ASSERT_NE(first, lines.end());
    ASSERT_GE(lines.end() - first, 48);
    const std::vector<std::string> image(first, first + 48);
    EXPECT_EQ(image[1], "reg 01 42");
    EXPECT_EQ(image[2], "reg 02 00");
    EXPECT_EQ(image[5], "reg 07 00") << "registers 05 and 06 are not in the image";
    EXPECT_EQ(image[13], "channel 80");
    EXPECT_EQ(image[32], "reg 22 00");
    EXPECT_EQ(image[33], "reg 24 00") << "register 23 is not in the image";
    EXPECT_EQ(image[37], "power 23");
    EXPECT_EQ(image[46], "reg 31 0f");
    EXPECT_EQ(image[47], "strobe a0");
    const std::vector<std::string> rest(first + 48, lines.end());
    const std::vector<std::string> expect = {
        "reg 02 01", "reg 24 13", "reg 26 3b", "channel 0", "reg 02 02", "channel 160",
        "reg 02 02", "reg 25 08", "reg 0b 33", "mode tx",   "power 31",  "strobe a0",
        "power 31",  "reg 11 4b", "reg 12 00", "reg 13 02",
    };
    EXPECT_EQ(rest, expect);
    // No bind: the first packet 2400 after the start is a data packet.
    run_ms(FIRST);
    const auto p = sent(events());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].b.size(), 21u);
    EXPECT_EQ(p[0].b[0], 0x55);
}

TEST_F(Flysky, CX20ChangesThreeRegistersOfTheImage) {
    Model.fixed_id = 0x1234;
    Model.proto_opts[0] = 4;
    start();
    std::vector<std::string> regs;
    for (const auto &e : only(events(), "reg"))
        regs.push_back(e.args);
    // In place of the table's values, in register order.
    const auto at = [&](const char *r) { return std::find(regs.begin(), regs.end(), r) - regs.begin(); };
    for (const char *table : {"0e 00", "1f 0f", "20 13"})
        EXPECT_EQ(at(table), static_cast<long>(regs.size())) << table;
    EXPECT_EQ(at("0e 01"), at("0d 05") + 1);
    EXPECT_EQ(at("1f 1f"), at("1e c3") + 1);
    EXPECT_EQ(at("20 1e"), at("1f 1f") + 1);
}

TEST_F(Flysky, WithoutFixedIdThreeBindPacketsOnChannelOneThenData) {
    Model.fixed_id = 0;
    set_channels({0, 10000, -10000, 0, 10000});
    start();
    const uint32_t t0 = now();
    EXPECT_TRUE(PROTOCOL_AutoBindEnabled());
    // The id from the CRCs of the two records, with bits 4-7 kept decimal.
    uint32_t id = (Crc(&Model, sizeof Model) + Crc(&Transmitter, sizeof Transmitter)) % 999999;
    if (((id >> 4) & 0x0F) > 9) id -= 0x70;
    EXPECT_EQ(PROTOCOL_CurrentID(), id);
    // 2500 bind periods: 3775 ms.
    EXPECT_EQ(PROTOCOL_Binding(), 3775u);

    run_ms(FIRST + 5 * PERIOD);
    const auto ev = events();
    const auto p = sent(ev);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(only(ev, "data").size(), 3u) << "bind packets give no data line";
    for (size_t i = 0; i < p.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[i].ms, t0 + FIRST + i * PERIOD);
        EXPECT_EQ(p[i].b[0], i < 3 ? 0xAA : 0x55);
        EXPECT_EQ(id_of(p[i]), id);
        EXPECT_EQ(pulse(p[i], 0), 1497);
        EXPECT_EQ(pulse(p[i], 1), 1994);
        EXPECT_EQ(pulse(p[i], 2), 1000);
        EXPECT_EQ(pulse(p[i], 4), 1994);
        if (i < 3) EXPECT_EQ(p[i].channel, 1);
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(Flysky, BindOnRequestWithAFixedId) {
    Model.fixed_id = 0x35;
    start();
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(PROTOCOL_CurrentID(), 0x35u);
    run_ms(FIRST + PERIOD);
    for (const auto &s : sent(events()))
        EXPECT_EQ(s.b[0], 0x55);

    PROTOCOL_Bind();
    EXPECT_EQ(PROTOCOL_Binding(), 3775u);
    run_ms(FIRST + 4 * PERIOD);
    const auto p = sent(events());
    ASSERT_EQ(p.size(), 5u);
    for (size_t i = 0; i < p.size(); i++) {
        EXPECT_EQ(p[i].b[0], i < 3 ? 0xAA : 0x55) << i;
        EXPECT_EQ(id_of(p[i]), 0x35u);
    }
    EXPECT_EQ(p[0].channel, 1);
    // The bind packets count as sent: the first data packet is the fourth of the hop cycle.
    EXPECT_EQ(p[3].channel, 47); // hop 3 of id 0x35
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

// The sixteen hop channels of an id over a full cycle, one packet every period.
TEST_F(Flysky, HopsOverTheSixteenChannelsOfTheId) {
    const struct {
        uint32_t fixed_id;
        int16_t ext;
        uint32_t id; // as sent
        uint16_t period;
        std::vector<int> hops;
    } cases[] = {
        // Bits 4-7 of 0xA5 are 10: the id becomes 0x35, r = 5 (odd: stored backwards), o = 3.
        {0xA5, 0, 0x35, 1510, {147, 67, 127, 47, 137, 57, 107, 27, 97, 17, 157, 77, 87, 7, 117, 37}},
        {0x12, 0, 0x12, 1510, {9, 89, 79, 159, 19, 99, 69, 149, 29, 109, 59, 139, 39, 119, 49, 129}},
        // "CX20": channel 10 becomes 65 and 160 becomes 55, 45 or 41 by o (0, 5, 9 here).
        {0x0E, 4, 0x0E, 3984, {70, 150, 65, 90, 80, 55, 60, 140, 40, 120, 30, 110, 50, 130, 20, 100}},
        {0x50, 4, 0x50, 3984, {60, 85, 15, 95, 25, 105, 35, 115, 45, 125, 55, 135, 65, 145, 75, 40}},
        {0x95, 4, 0x95, 3984, {141, 61, 121, 41, 131, 51, 101, 21, 91, 11, 32, 71, 81, 56, 111, 31}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        PROTOCOL_DeInit();
        Model.fixed_id = c.fixed_id;
        Model.proto_opts[0] = c.ext;
        start();
        events();
        EXPECT_EQ(PROTOCOL_CurrentID(), c.id);
        run_ms(FIRST + 17 * c.period);
        const auto p = sent(events());
        ASSERT_EQ(p.size(), 18u);
        for (size_t i = 0; i < p.size(); i++) {
            EXPECT_EQ(p[i].channel, c.hops[i % 16]) << i;
            EXPECT_EQ(id_of(p[i]), c.id);
            if (i) EXPECT_EQ(p[i].ms - p[i - 1].ms, c.period);
        }
    }
}

TEST_F(Flysky, ChannelValuesAndTheirDataLines) {
    const struct {
        uint8_t num_channels;
        int16_t ext;
        std::vector<int32_t> values;
        std::vector<int> pulses;
    } cases[] = {
        {8,
         0,
         {0, 10000, -10000, 5000, -2500, 15000, -40000, 1},
         {1497, 1994, 1000, 1745, 1373, 2242, 0, 1497}},
        // Channels from the seventh on are beyond the count.
        {6, 0, {0, 10000, -10000, 5000, -2500, 15000, -40000, 1}, {1497, 1994, 1000, 1745, 1373, 2242, 0, 0}},
        // "CX20" sends channel 2 the other way round (and its own bytes in place of channel 8).
        {8, 4, {0, 10000, -10000, 0, 0, 0, 0, 0}, {1497, 1006, 1000, 1497, 1497, 1497, 1497, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.num_channels});
        PROTOCOL_DeInit();
        Model.fixed_id = 0x12;
        Model.num_channels = c.num_channels;
        Model.proto_opts[0] = c.ext;
        for (size_t i = 0; i < 8; i++)
            Channels[i] = c.values[i];
        start();
        events();
        const auto p = data_packets(2);
        ASSERT_FALSE(p.empty());
        for (const auto &s : p)
            for (int ch = 0; ch < 8; ch++)
                if (c.pulses[ch] >= 0) EXPECT_EQ(pulse(s, ch), c.pulses[ch]) << "channel " << ch + 1;
        if (c.num_channels == 6) {
            for (int i = 17; i <= 20; i++)
                EXPECT_EQ(p[0].b[i], 0) << i;
        }
    }
}

// The data lines read the packets back to what `channels` shows, at two stick positions.
TEST_F(Flysky, DataLinesShowTheChannelsTheReceiverOutputs) {
    Model.fixed_id = 0x12;
    start();
    for (const auto &values : {std::vector<int32_t>{0, 10000, -10000, 0, 10000, -10000, 0, 0},
                               std::vector<int32_t>{-10000, 0, 10000, 10000, 0, 0, -10000, 10000}}) {
        for (size_t i = 0; i < 8; i++)
            Channels[i] = values[i];
        run_ms(2 * PERIOD + FIRST);
        const auto data = only(events(), "data");
        ASSERT_FALSE(data.empty());
        std::string expect = "Flysky";
        for (const int32_t v : values) {
            char t[24];
            snprintf(t, sizeof t, " %d.00", v / 100);
            expect += t;
        }
        EXPECT_EQ(data.back().args, expect);
    }
    // The V9x9 flags in the high bytes of channels 3 and 4 are not read as channel data.
    Model.proto_opts[0] = 1;
    for (size_t i = 0; i < 8; i++)
        Channels[i] = i < 2 ? 0 : i < 3 ? -10000 : 10000;
    start();
    run_ms(FIRST);
    const auto data = only(events(), "data");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].args, "Flysky 0.00 0.00 -100.00 100.00 100.00 100.00 100.00 100.00");
}

// The layouts of "WLToys ext.": switch channels as flags in spare bits.
TEST_F(Flysky, ExtensionLayoutsPackTheSwitchChannels) {
    Model.fixed_id = 0x12;
    Model.num_channels = 12;

    // V9x9: channels 5 to 8 as flags in the high bytes of channels 3 and 4.
    Model.proto_opts[0] = 1;
    set_channels({0, 0, -10000, 10000, 1, 1, 1, 1});
    start();
    auto p = data_packets(1);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].b[10], 0x03 | 0xC0);
    EXPECT_EQ(p[0].b[12], 0x07 | 0x30);
    set_channels({0, 0, -10000, 10000, 0, 1, 0, 0});
    p = data_packets(1);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].b[10], 0x03 | 0x40);
    EXPECT_EQ(p[0].b[12], 0x07);

    // V6x6: fixed bytes and flags in bytes 13 and 14; channels 9 to 12 only within the count.
    Model.proto_opts[0] = 2;
    set_channels({0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0});
    start();
    p = data_packets(1);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].b[13], 0x83);
    EXPECT_EQ(p[0].b[14], 0x40 | 0x10 | 0x20 | 0x04);
    EXPECT_EQ(hex(p[0].b.data() + 15, 6), "1010aaaa6002");
    Model.num_channels = 9;
    set_channels({0, 0, 0, 0, 0, 1, 0, 1, 1, 1, 1, 1});
    start();
    p = data_packets(1);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].b[13], 0x83);
    EXPECT_EQ(p[0].b[14], 0x80 | 0x01 | 0x20);

    // CX20: byte 20 counts the packets sent in its high bits.
    Model.proto_opts[0] = 4;
    Model.num_channels = 8;
    set_channels({});
    start();
    run_ms(FIRST + 19 * 3984);
    p = sent(events());
    ASSERT_EQ(p.size(), 20u);
    for (size_t i = 0; i < p.size(); i++) {
        EXPECT_EQ(p[i].b[19], 0);
        EXPECT_EQ(p[i].b[20], static_cast<uint8_t>(i << 4 | 0x0A)) << i;
    }
}

// V912 steps a sequence through byte 17 that goes on where the last start left it.
TEST_F(Flysky, V912SequenceRunsAcrossStarts) {
    Model.fixed_id = 0x12;
    Model.proto_opts[0] = 3;
    set_channels({0, 0, 0, 10000, 1, 0});
    start();
    run_ms(FIRST + 10 * PERIOD);
    auto p = sent(events());
    ASSERT_EQ(p.size(), 11u);
    const int seq[10] = {20, 49, 64, 73, 73, 73, 73, 73, 73, 73};
    for (size_t i = 0; i < p.size(); i++) {
        SCOPED_TRACE(i);
        const unsigned n = (i + 1) % 10; // the sequence is stepped before each packet
        EXPECT_EQ(p[i].b[12], 0x07 | 0x20);
        EXPECT_EQ(p[i].b[13], 0);
        EXPECT_EQ(p[i].b[14], 0x80);
        EXPECT_EQ(p[i].b[15], 0x27);
        EXPECT_EQ(p[i].b[16], 0x03);
        EXPECT_EQ(p[i].b[17], seq[n]);
        EXPECT_EQ(p[i].b[18], n == 0 ? 2 : 0);
        EXPECT_EQ(p[i].b[19] | p[i].b[20], 0);
    }
    start(); // eleven steps so far: the next is the third of the sequence, not the second
    run_ms(FIRST);
    p = sent(events());
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].b[17], 64);
}

TEST_F(Flysky, CX20BindsLonger) {
    Model.proto_opts[0] = 4;
    start();
    EXPECT_EQ(PROTOCOL_Binding(), 9960u);
    run_ms(FIRST + 3 * 3984);
    const auto p = sent(events());
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[2].b[0], 0xAA);
    EXPECT_EQ(p[3].b[0], 0x55);
}

TEST_F(Flysky, PowerAndFreqTuneChangesReachTheChipAtTheNextDataPacket) {
    Model.fixed_id = 0x12;
    start();
    run_ms(FIRST + PERIOD);
    events();
    Model.tx_power = TXPOWER_1mW;
    Model.proto_opts[1] = -100;
    run_ms(PERIOD);
    const auto ev = events();
    std::vector<std::string> after;
    bool seen_tx = false;
    for (const auto &e : ev) {
        seen_tx |= e.what == "tx";
        if (seen_tx && e.what != "tx" && e.what != "data" && e.what != "strobe" && e.what != "channel")
            after.push_back(e.what + " " + e.args);
    }
    // 1 mW is step 2: gain 2; -100 is 0x10000 - 204 below the lower base.
    EXPECT_EQ(after, (std::vector<std::string>{"power 2", "reg 11 4a", "reg 12 ff", "reg 13 34"}));
    run_ms(PERIOD);
    for (const auto &e : events())
        EXPECT_TRUE(e.what == "tx" || e.what == "data" || e.what == "strobe" || e.what == "channel")
            << "written once: " << e.what << " " << e.args;
}

TEST_F(Flysky, StoppingResetsTheChipAndEndsTransmission) {
    Model.fixed_id = 0x12;
    start();
    run_ms(FIRST + PERIOD);
    events();
    PROTOCOL_DeInit();
    EXPECT_EQ(PROTOCOL_CurrentID(), 0x12u) << "the model's id once stopped";
    run_ms(5 * PERIOD);
    const auto ev = events();
    EXPECT_TRUE(only(ev, "tx").empty());
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev[0].what + " " + ev[0].args, "reg 00 00");
}

} // namespace
