// SymaX on the desktop's NRF24L01 model, watched through the RF capture: the chip set-up of both
// forms, the bind packets with the address derived from the fixed id, the data channels chosen by
// the address, the data packets of both forms with their checksums and data lines, the timing and
// power changes.
#include "protocol_fixture.h"

#include "firmware/protocol/spi/spi.h"

namespace {

using S = std::vector<std::string>;

// Counted in the units of run_ms() and of the event times: bind packets go out at 501, 4501, 8501
// and so on.
constexpr uint32_t PERIOD = 4000;

class Symax : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        // The entry that makes the NRF24L01 count as present; it has to stand before start()
        // initialises the protocol.
        Transmitter.module_enable[MODULE_NRF24L01] = {1, 1 << 15};
        Model.protocol = PROTOCOL_SYMAX;
        Model.num_channels = 9;
        for (auto &c : Channels)
            c = 0;
    }
    // Option and id are set before PROTOCOL_Init(), which already writes the bitrate and bind
    // address belonging to the form.
    void start(bool x5c, uint32_t fixed_id) {
        Model.proto_opts[0] = x5c ? 1 : 0;
        Model.fixed_id = fixed_id;
        PROTOCOL_Init(true);
        ASSERT_NE(PROTO_Cmds, nullptr);
    }
    // Runs one protocol callback directly, without waiting out the delay it returns, so tests
    // built on it check order and content but not timing.
    static uint32_t step() { return run_protocol_callback(); }
    // Runs the set-up step, the five bind packets and the switch to the data channels.
    static void bind() {
        for (int i = 0; i < 7; i++)
            step();
    }
    // Joins each event of this chip into one string such as "reg 10 abacadaeaf", keeping the order
    // in which they came.
    static S lines(const std::vector<RfEvent> &ev) {
        S out;
        for (const auto &e : ev)
            if (e.chip == "NRF24L01") out.push_back(e.what + " " + e.args);
        return out;
    }
    static S args(const std::vector<RfEvent> &ev, const std::string &what) {
        S out;
        for (const auto &e : only(ev, what))
            out.push_back(e.args);
        return out;
    }
};

TEST_F(Symax, StartSetsUpTheChipForEitherFormAndAnswersTheManager) {
    const struct {
        bool x5c;
        const char *bitrate, *address;
    } cases[] = {
        {false, "reg 06 27", "reg 10 abacadaeaf"}, // 250 kbps
        {true, "reg 06 07", "reg 10 6d6a737373"},  // 1 Mbps
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x5c);
        // Ends the previous case's protocol before the model is changed for the next one.
        PROTOCOL_DeInit();
        Model.tx_power = TXPOWER_10mW; // amplifier level 1
        events();
        start(c.x5c, 0x12345678);
        S want = {"reg 07 70", "mode tx",   "reg 00 0c", "reg 01 00", "reg 02 3f",
                  "reg 03 03", "reg 04 ff", "channel 8", c.bitrate,   "power 3"};
        // Bits 1 and 2 of register 6 hold the amplifier level. The set-up first writes level 3 (27
        // or 07), then the level from the model: 1 gives 23 or 03, with the bitrate bit 0x20
        // unchanged.
        want.push_back(c.x5c ? "reg 06 03" : "reg 06 23");
        for (const char *s : {"power 1", "reg 07 70", "reg 08 00", "reg 09 00", "reg 0c c3", "reg 0d c4",
                              "reg 0e c5", "reg 0f c6"})
            want.push_back(s);
        for (const char *s : {"reg 11 0a", "reg 12 0a", "reg 13 0a", "reg 14 0a", "reg 15 0a", "reg 16 0a"})
            want.push_back(s);
        for (const char *s : {"reg 17 00", c.address, "strobe e1", "reg 07 0e", "reg 00 0c", "mode tx"})
            want.push_back(s);
        const S got = lines(events());
        ASSERT_GE(got.size(), want.size());
        // Just the tail is compared, because initialisation may write more ahead of this sequence.
        EXPECT_EQ(S(got.end() - static_cast<long>(want.size()), got.end()), want);

        EXPECT_EQ(PROTOCOL_NumChannels(), 9);
        EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 6);
        EXPECT_TRUE(PROTOCOL_AutoBindEnabled());
        EXPECT_EQ(PROTOCOL_CurrentID(), 0x12345678u);
        EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1);
        EXPECT_GT(PROTOCOL_Binding(), 0u);
        EXPECT_LE(PROTOCOL_Binding(), 17u);
    }
}

TEST_F(Symax, BindsOnTheBindChannelsThenSendsOnTheAddressFromTheFixedId) {
    const struct {
        uint32_t fixed_id;
        const char *bind_packet, *address, *data_channels;
    } cases[] = {
        // Address bytes 0..4 c9 e6 f3 9f a2: 0xC9 & 0x1F = 9, channels 0x0A.. + 9.
        {0x12345678, "a29ff3e6c9aaaaaa00a0", "c9e6f39fa2", "19 19 35 35 51 51 67 67 19"},
        // Without a fixed id only the zero bytes are fed: d5 46 d1 9c a2, 21 = 16 + 5.
        {0, "a29cd146d5aaaaaa002b", "d546d19ca2", "47 47 15 15 71 71 39 39 47"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        PROTOCOL_DeInit();
        start(false, c.fixed_id);
        events();
        step(); // set-up: the bind payload on channel 8
        EXPECT_EQ(args(events(), "tx"), S{"f996821b200808f27defff00000000"});
        for (int i = 0; i < 5; i++)
            step();
        auto ev = events();
        // The packet opens with the new address backwards and ends with a checksum: the XOR of the
        // first nine bytes plus 0x55, modulo 256. In the first case that is 0x4B + 0x55 = 0xA0, in
        // the second 0xD6 + 0x55 = 0x12B, kept as 2b.
        EXPECT_EQ(args(ev, "tx"), S(5, c.bind_packet));
        // Each channel carries two packets, so five packets end with a single one on the third
        // channel.
        EXPECT_EQ(args(ev, "channel"), (S{"75", "75", "48", "48", "64"}));
        EXPECT_TRUE(args(ev, "data").empty());
        for (const auto &l : lines(ev))
            EXPECT_NE(l.rfind("reg 10 ", 0), 0u) << l; // the bind address stays

        step(); // the data channels and address, nothing sent
        ev = events();
        EXPECT_EQ(lines(ev), S{std::string("reg 10 ") + c.address});
        EXPECT_EQ(PROTOCOL_Binding(), 0u);

        std::string channels;
        // Four channels with two packets each make a round of eight; the ninth step shows the
        // return to the first channel.
        for (int i = 0; i < 9; i++) {
            step();
            for (const auto &e : only(events(), "channel"))
                channels += (channels.empty() ? "" : " ") + e.args;
        }
        EXPECT_EQ(channels, c.data_channels);
    }
}

// The cases fit three sets of bases, to which the low three or four bits are added: 0A 1A 2A 3A
// below 16, 2A 0A 42 22 from 16 and 1A 3A 12 32 from 24. A sum ending in hex digit 0 goes one
// higher: for 22, 0x2A + 6 = 0x30 becomes 0x31, but 0x42 + 6 stays 0x48.
TEST_F(Symax, DataChannelsFollowTheLowFiveBitsOfTheAddress) {
    // Fixed ids whose address byte 0 has the given low five bits.
    const struct {
        uint32_t fixed_id;
        unsigned bits;
        uint8_t channels[4];
    } cases[] = {
        {14, 5, {0x0F, 0x1F, 0x2F, 0x3F}},  {38, 6, {0x11, 0x21, 0x31, 0x41}},
        {15, 16, {0x2A, 0x0A, 0x42, 0x22}}, {19, 22, {0x31, 0x11, 0x48, 0x28}},
        {26, 23, {0x31, 0x11, 0x49, 0x29}}, {31, 24, {0x1A, 0x3A, 0x12, 0x32}},
        {13, 29, {0x1F, 0x3F, 0x17, 0x37}}, {3, 30, {0x21, 0x41, 0x18, 0x38}},
        {10, 31, {0x21, 0x41, 0x19, 0x39}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bits);
        PROTOCOL_DeInit();
        start(false, c.fixed_id);
        bind();
        for (int i = 0; i < 8; i++)
            step();
        S want;
        for (int i = 0; i < 8; i++)
            want.push_back(std::to_string(c.channels[i / 2]));
        // Start and bind have left their own channel events in the capture, so the last eight are
        // the data packets.
        const auto got = args(events(), "channel");
        ASSERT_GE(got.size(), 8u);
        EXPECT_EQ(S(got.end() - 8, got.end()), want);
    }
}

// Apart from the first byte, a stick is a sign bit and a 7-bit size: -5000 gives 127 * 5000 /
// 10000 = 63 rounded down, so 0x80 | 0x3F = bf, read back as 63 / 127 = 49.60 %. The third channel
// fills byte 0 without a sign: 00 at -100 %, 80 in the centre, ff at +100 %.
TEST_F(Symax, DataPacketsCarryTheSticksAndSwitchesInEitherForm) {
    const struct {
        const char *what;
        int32_t ch[9];
        uint8_t num_channels;
        const char *standard, *x5c, *data_standard, *data_x5c;
    } cases[] = {
        {"centred",
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         9,
         "8000000000c000000095",
         "800080003f403faea900000000000419",
         "0.00 0.00 0.00 0.00 - -100.00 -100.00 -100.00 -100.00",
         "0.00 0.00 0.00 0.00 - -100.00 -100.00 -100.00 -"},
        {"full sticks, rudder half, switches on",
         {10000, -10000, 10000, -5000, 0, 10000, 10000, 10000, 10000},
         9,
         "ffffbf7fc0ff6f9f0064",
         "ffbf7f7f4f2020aea900000000001dbf",
         "100.00 -100.00 100.00 -49.60 - 100.00 100.00 100.00 100.00",
         "100.00 -100.00 100.00 -49.60 - 100.00 100.00 100.00 -"},
        // -0.5 % is the sign alone; beyond +100 % is clamped; only channel 6 of the switches is sent.
        {"clamped, switches beyond the count",
         {-50, 15000, -10000, 5000, 0, 1, 1, 1, 1},
         6,
         "007f3f8000df4f2000c5",
         "003fff80305f40aea9000000000005e9",
         "0.00 100.00 -100.00 49.60 - 100.00 -100.00 -100.00 -100.00",
         "0.00 100.00 -100.00 49.60 - 100.00 -100.00 -100.00 -"},
        {"switches 7 and 9",
         {0, 0, 0, 0, 0, -1, 1, -1, 1},
         9,
         "8000000040c0008000d5",
         "800080003f403faea900000000000c21",
         "0.00 0.00 0.00 0.00 - -100.00 100.00 -100.00 100.00",
         "0.00 0.00 0.00 0.00 - -100.00 100.00 -100.00 -"},
    };
    // The forms order the sticks differently. Bytes 1 and 2 hold channels 2 and 4 in the standard
    // form, but 4 and 2 in the X5C form, where channel 2 also has the opposite sign: 15000 is 7f
    // in the one and ff in the other.
    for (const bool x5c : {false, true}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (x5c ? " X5C" : ""));
            PROTOCOL_DeInit();
            RADIO_CaptureStop(); // a fresh receiver: no channel kept from the last case
            RadioCaptureOptions o;
            o.keep_events = true;
            RADIO_CaptureStart(o);
            Model.num_channels = c.num_channels;
            start(x5c, 1);
            bind();
            events();
            // Set after binding, so the very next packet must already carry the new values.
            for (int i = 0; i < 9; i++)
                Channels[i] = c.ch[i];
            step();
            const auto ev = events();
            // The X5C checksum is the plain sum of the first 15 bytes, modulo 256: the centred
            // packet adds up to 0x319 and ends in 19. The standard form uses the XOR sum of its
            // bind packets.
            EXPECT_EQ(args(ev, "tx"), S{x5c ? c.x5c : c.standard});
            // The fifth channel is sent by neither form and the ninth not by X5C, hence the
            // dashes.
            EXPECT_EQ(args(ev, "data"), S{std::string("SymaX ") + (x5c ? c.data_x5c : c.data_standard)});
        }
    }
}

TEST_F(Symax, X5cUsesFixedChannelsWhateverTheId) {
    std::string first;
    for (const uint32_t id : {0u, 0x12345678u}) {
        SCOPED_TRACE(id);
        PROTOCOL_DeInit();
        start(true, id);
        events();
        step();
        for (int i = 0; i < 5; i++)
            step();
        auto ev = events();
        // Entry 0 is the payload of the set-up step, entry 1 the first bind packet. Its checksum
        // is AE + A9 + C0 = 0x217, kept as 17.
        EXPECT_EQ(args(ev, "tx")[1], "00000000000000aea90000000000c017");
        EXPECT_EQ(args(ev, "channel"), (S{"8", "39", "39", "27", "27", "57"}));
        step();
        EXPECT_TRUE(lines(events()).empty()); // the address stays
        std::string channels;
        // 32 steps are one round of 30 packets plus the two that show the start of the next.
        for (int i = 0; i < 32; i++) {
            step();
            for (const auto &e : only(events(), "channel"))
                channels += (channels.empty() ? "" : " ") + e.args;
        }
        // 15 channels, two packets each, then round again.
        EXPECT_EQ(channels, "29 29 47 47 38 38 61 61 21 21 43 43 37 37 36 36 39 39 44 44 28 28 62 62 57 57 "
                            "45 45 34 34 29 29");
    }
}

TEST_F(Symax, TimingFromStartToDataAndPowerChanges) {
    Model.tx_power = TXPOWER_150mW;
    start(false, 1);
    // Read after the initialisation, so that the expected times count from the moment the first
    // delay begins.
    const uint32_t t0 = now();
    events();
    // Six periods after the first bind packet is 24501, the first data packet; the extra 10 lets
    // it be seen without reaching the next one.
    run_ms(500 + 1 + 6 * PERIOD + 10);
    const auto ev = events();
    std::vector<uint32_t> sent;
    for (const auto &e : only(ev, "tx"))
        sent.push_back(e.ms - t0);
    // The bind payload at 500, bind packets from 501 every 4000, one period for the switch.
    EXPECT_EQ(sent, (std::vector<uint32_t>{500, 501, 4501, 8501, 12501, 16501, 24501}));
    // The power was written during initialisation and has not changed since, so packets alone must
    // not write it again.
    EXPECT_TRUE(args(ev, "power").empty());

    Model.tx_power = TXPOWER_1mW;
    // A changed power setting is picked up by the next callback, without a restart, and is written
    // once: the step after it finds nothing new.
    step();
    EXPECT_EQ(args(events(), "power"), S{"0"});
    step();
    EXPECT_TRUE(args(events(), "power").empty());
}

} // namespace
