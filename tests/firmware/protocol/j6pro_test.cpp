// J6Pro on the desktop's CYRF6936 model, watched through the RF capture: the chip set-up, the
// bind handshake that completes only when a queued reply echoes the chip id (and repeats while
// none does), the ids derived from the chip and fixed_id, the data packets on their three hop
// channels and their timing, the data lines, and power changes.
#include "protocol_fixture.h"

#include <algorithm>

#include "firmware/protocol/spi/spi.h"

namespace {

// The chip's manufacturer id, and with fixed_id 0x01020304 XORed into its first four bytes.
constexpr uint8_t MFG[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
constexpr uint32_t FIXED_ID = 0x01020304;
const char *const BIND_PACKET = "010156163754799abc";
const char *const BIND_SOP = "62dfc149dfb1c049";
// A good reply of 15 bytes: type 3, two bytes of the receiver's own, the echoed id, six more.
const char *const REPLY = "03a1b2163754799abcc3d4e5f60718";

// Hop picks from the noise: 40, then 20 (42 lies within 5 of 40), then 70; channels 5 and 77 are
// quieter but outside 8..76.
const int HOPS[4] = {40, 20, 70, 40};

// Bind cycle without a reply: packet, 3000 later the listen, 30000 later the check, 500 later
// the next packet. With one: the check, 2000 later six acknowledgements 4600 apart, and the data
// set-up 4600 after the last.
constexpr uint32_t LISTEN_AFTER = 3000, CHECK_AFTER = 33000, RETRY_PERIOD = 33500;
constexpr uint32_t ACK_AFTER = 35000, ACK_PERIOD = 4600, DATA_AFTER = ACK_AFTER + 6 * ACK_PERIOD;
constexpr uint32_t DATA_PERIOD = 3550, CYCLE = 3 * 3550 + 13900;

class J6Pro : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        CHIPS_SetCyrfMfgId(MFG);
        for (unsigned c = 0; c < 80; c++)
            CHIPS_SetCyrfNoise(c, 12);
        CHIPS_SetCyrfNoise(40, 1);
        CHIPS_SetCyrfNoise(42, 2);
        CHIPS_SetCyrfNoise(20, 3);
        CHIPS_SetCyrfNoise(70, 4);
        CHIPS_SetCyrfNoise(5, 0);
        CHIPS_SetCyrfNoise(77, 0);
        Model.protocol = PROTOCOL_J6PRO;
        Model.fixed_id = FIXED_ID;
    }

    static void start() {
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    }
    static void queue(const std::string &hex) {
        const auto b = bytes(hex);
        ASSERT_TRUE(CHIPS_QueueReceived(MODULE_CYRF6936, b.data(), b.size()));
    }
    // Starts binding and runs until the first bind packet is out; its time.
    static uint32_t bind_until_first_packet(std::vector<RfEvent> &ev) {
        start();
        events();
        PROTOCOL_Bind();
        for (int i = 0; i < 3000; i++) {
            run_ms(1);
            for (const auto &e : events()) {
                ev.push_back(e);
                if (e.what == "tx") return e.ms;
            }
        }
        ADD_FAILURE() << "no bind packet";
        return 0;
    }
    static bool has(const std::vector<RfEvent> &ev, uint32_t ms, const std::string &what,
                    const std::string &args) {
        for (const auto &e : ev)
            if (e.ms == ms && e.what == what && e.args == args) return true;
        return false;
    }
    // The last `what` event at or before `ms` whose arguments start with `prefix`.
    static std::string last_before(const std::vector<RfEvent> &ev, uint32_t ms, const std::string &what,
                                   const std::string &prefix = "") {
        std::string v;
        for (const auto &e : ev)
            if (e.ms <= ms && e.what == what && e.args.rfind(prefix, 0) == 0) v = e.args;
        return v;
    }
};

TEST_F(J6Pro, ChipSetUpWritesItsRegistersCodesAndPreambleInOrder) {
    start();
    const auto ev = events();
    std::vector<std::string> regs;
    bool after_reset = false;
    for (const auto &e : ev) {
        if (e.what == "reg" && e.args == "1d 01") {
            after_reset = true;
            regs.clear();
            continue;
        }
        if (after_reset && e.what == "reg") regs.push_back(e.args);
    }
    // The reset's own writes (crystal and amplifier pins, mode off), then the set-up; nothing else
    // is written until the first callback.
    const std::vector<std::string> expected = {"0c c0",
                                               "0d 04",
                                               "0e 00", // the reset
                                               "28 02",
                                               "32 3c",
                                               "35 14",
                                               "1c 05",
                                               "1b 55",
                                               "06 4a",
                                               "03 2f",
                                               "12 0e",
                                               "10 ee",
                                               "1f 00",
                                               "1e 00",
                                               "23 02f9939702fa5ce3012bf1db0132be6f", // the data code
                                               "24 023333",                           // the preamble
                                               "25 ff",
                                               "25 00"}; // the manufacturer id read
    EXPECT_EQ(regs, expected);
}

TEST_F(J6Pro, Answers) {
    start();
    EXPECT_EQ(PROTOCOL_NumChannels(), 12u);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 6u);
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), -1);
    EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
    EXPECT_FALSE(PROTOCOL_AutoBindEnabled());
    EXPECT_EQ(PROTO_Cmds(PCMD_MODULE_RESET), 1);
    EXPECT_EQ(PROTOCOL_Binding(), 0u) << "a start does not bind";
}

TEST_F(J6Pro, BindHandshakeCompletesWhenTheReceiverEchoesTheId) {
    std::vector<RfEvent> ev;
    const uint32_t b = bind_until_first_packet(ev);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
    // The receiver answers while the transmitter listens.
    run_ms(LISTEN_AFTER + 100);
    queue(REPLY);
    run_ms(DATA_AFTER + 2 * CYCLE - LISTEN_AFTER - 100);
    for (const auto &e : events())
        ev.push_back(e);
    const auto tx = only(ev, "tx");
    ASSERT_GE(tx.size(), 7u);

    // The bind packet: fixed code, seed 0, full power, channel 82.
    EXPECT_EQ(tx[0].args, BIND_PACKET);
    EXPECT_EQ(last_before(ev, b, "reg", "22 "), std::string("22 ") + BIND_SOP);
    EXPECT_EQ(last_before(ev, b, "reg", "15 "), "15 00");
    EXPECT_EQ(last_before(ev, b, "reg", "16 "), "16 00");
    EXPECT_EQ(last_before(ev, b, "power"), "7");
    EXPECT_EQ(last_before(ev, b, "channel"), "82");
    // The listen on channel 83.
    EXPECT_TRUE(has(ev, b + LISTEN_AFTER, "channel", "83"));
    EXPECT_TRUE(has(ev, b + LISTEN_AFTER, "mode", "rx"));
    EXPECT_TRUE(has(ev, b + LISTEN_AFTER, "reg", "05 80"));
    // The check takes the reply and turns to channel 84; six acknowledgements follow, the reply
    // with its type set to 5.
    EXPECT_TRUE(has(ev, b + CHECK_AFTER, "channel", "84"));
    EXPECT_TRUE(has(ev, b + CHECK_AFTER, "mode", "tx"));
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tx[1 + i].args, std::string("05") + (REPLY + 2));
        EXPECT_EQ(tx[1 + i].ms, b + ACK_AFTER + i * ACK_PERIOD);
    }
    ASSERT_GT(tx.size(), 7u);
    EXPECT_EQ(tx[7].args.substr(0, 2), "aa") << "then data packets";
    EXPECT_GE(tx[7].ms, b + DATA_AFTER);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 0u);
}

TEST_F(J6Pro, WithoutAGoodReplyTheBindPacketRepeatsAndBindingGoesOn) {
    // No reply at all, then replies that differ from a good one in one respect each.
    const struct {
        const char *why, *reply;
    } cases[] = {
        {"no reply", nullptr},
        {"first id byte", "03a1b2173754799abcc3d4e5f60718"},
        {"last id byte", "03a1b2163754799abdc3d4e5f60718"},
        {"type", "04a1b2163754799abcc3d4e5f60718"},
        {"14 bytes", "03a1b2163754799abcc3d4e5f607"},
        {"16 bytes", "03a1b2163754799abcc3d4e5f6071829"},
        {"7 bytes", "03a1b216375479"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        PROTOCOL_DeInit();
        CHIPS_ClearQueue(MODULE_CYRF6936);
        std::vector<RfEvent> ev;
        const uint32_t b = bind_until_first_packet(ev);
        if (c.reply) queue(c.reply);
        run_ms(3 * RETRY_PERIOD);
        for (const auto &e : events())
            ev.push_back(e);
        const auto tx = only(ev, "tx");
        ASSERT_EQ(tx.size(), 4u);
        for (size_t i = 0; i < tx.size(); i++) {
            EXPECT_EQ(tx[i].args, BIND_PACKET);
            EXPECT_EQ(tx[i].ms, b + i * RETRY_PERIOD);
            EXPECT_EQ(last_before(ev, tx[i].ms, "channel"), "82");
            if (i < 3) EXPECT_TRUE(has(ev, tx[i].ms + LISTEN_AFTER, "channel", "83"));
        }
        for (const auto &e : only(ev, "channel"))
            EXPECT_NE(e.args, "84");
        EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
        EXPECT_EQ(CHIPS_Queued(MODULE_CYRF6936), 0u) << "the bad reply was taken and dropped";
    }
    // A good reply still completes the handshake after failed rounds.
    queue(REPLY);
    run_ms(RETRY_PERIOD + DATA_AFTER);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
}

TEST_F(J6Pro, DataPhaseSendsEachPacketFourTimesOverTheHopChannels) {
    struct Case {
        uint32_t fixed_id;
        const char *sop;
        const char *seed_lo, *seed_hi;
    } cases[] = {
        // (0x16+0x37+0x54+0x79-0xBC) % 256 = 94, % 19 = 18; seed 0xEF59.
        {FIXED_ID, "6f651874b98e1974", "15 59", "16 ef"},
        // The chip id alone: (0x12+0x34+0x56+0x78-0xBC) % 256 = 88, % 19 = 12; seed 0xF056.
        {0, "ad39a20f9bc5a10f", "15 56", "16 f0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        PROTOCOL_DeInit();
        Model.fixed_id = c.fixed_id;
        events();
        start();
        run_ms(2400 + 3 * CYCLE);
        const auto ev = events();
        const auto tx = only(ev, "tx");
        ASSERT_GE(tx.size(), 12u);
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        for (size_t i = 0; i < 12; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tx[i].args.size(), 32u);
            EXPECT_EQ(tx[i].args.substr(0, 2), "aa");
            EXPECT_EQ(last_before(ev, tx[i].ms, "channel"), std::to_string(HOPS[i % 4]));
            EXPECT_EQ(last_before(ev, tx[i].ms, "reg", "22 ").substr(3), c.sop);
            EXPECT_EQ(last_before(ev, tx[i].ms, "reg", "15 "), c.seed_lo);
            EXPECT_EQ(last_before(ev, tx[i].ms, "reg", "16 "), c.seed_hi);
        }
        // The noise scan runs inside the first callback and delays only that packet.
        for (size_t i = 1; i + 1 < tx.size(); i++)
            EXPECT_EQ(tx[i + 1].ms - tx[i].ms, i % 4 == 3 ? 13900 : DATA_PERIOD) << i;
        EXPECT_EQ(tx[8].ms - tx[4].ms, CYCLE);
    }
}

TEST_F(J6Pro, DataPacketsCarryEightTenBitChannelsAndTheDataLineDecodesThem) {
    struct Case {
        int32_t channels[12];
        const char *packet;
    } cases[] = {
        // 0 is 512: byte 0x00, top bits 2. +100 % makes 1024, kept at 1023; -100 % is 0; -20 gives
        // 511 (toward zero); channels 9 to 12 are unused whatever they hold.
        {{0, 10000, -10000, 5000, -5000, 1, -20, 12345, 7000, 7000, 7000, 7000},
         "aa00ff00000000ffffffffffffced900"},
        {{-2500, 2500, 9999, -9999, 100, -100, 0, 0}, "aa8080ff0105fb0000ffffffff39a600"},
    };
    Model.num_channels = 12; // still eight sent
    for (const auto &c : cases) {
        SCOPED_TRACE(c.packet);
        PROTOCOL_DeInit();
        events();
        for (int i = 0; i < 12; i++)
            Channels[i] = c.channels[i];
        start();
        run_ms(2400 + CYCLE);
        const auto ev = events();
        const auto tx = only(ev, "tx");
        const auto data = only(ev, "data");
        ASSERT_GE(tx.size(), 4u);
        ASSERT_EQ(data.size(), tx.size());
        EXPECT_EQ(tx[0].args, c.packet);
        // The data line: eight channels, each the sent value within one step of 100/512 %.
        std::istringstream line(data[0].args);
        std::string name;
        line >> name;
        EXPECT_EQ(name, "J6Pro");
        std::vector<double> shown;
        for (double v; line >> v;)
            shown.push_back(v);
        ASSERT_EQ(shown.size(), 8u);
        for (size_t i = 0; i < 8; i++) {
            const double want = std::clamp(c.channels[i], -10000, 10000) / 100.0;
            EXPECT_NEAR(shown[i], want, 100.0 / 512 + 0.01) << "channel " << i + 1;
        }
    }
}

TEST_F(J6Pro, PowerChangeReachesTheChipWithinOneCycle) {
    Model.tx_power = TXPOWER_10mW;
    start();
    run_ms(2400 + CYCLE);
    auto ev = events();
    EXPECT_EQ(last_before(ev, only(ev, "tx")[0].ms, "power"), "4");
    const uint32_t changed = now();
    Model.tx_power = TXPOWER_100uW;
    run_ms(CYCLE);
    ev = events();
    const auto power = only(ev, "power");
    ASSERT_EQ(power.size(), 1u) << "once per cycle";
    EXPECT_EQ(power[0].args, "0");
    EXPECT_LE(power[0].ms, changed + CYCLE);
    for (const auto &t : only(ev, "tx"))
        if (t.ms > power[0].ms) EXPECT_EQ(last_before(ev, t.ms, "power"), "0");
}

} // namespace
