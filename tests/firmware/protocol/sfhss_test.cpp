// S-FHSS on the desktop's CC2500 model, watched through the RF capture: the chip set-up and the
// calibration of the 30 hop channels byte for byte, the saved calibration written back on every
// hop, the id from the serial number and fixed_id, pulse widths and their data lines, the hop
// order and timing, the fail-safe packets of the counter's last hops, and option and power
// changes while running.
#include "protocol_fixture.h"

#include "firmware/protocol/spi/spi.h"

namespace {

constexpr unsigned SFHSS = 18;
constexpr unsigned PROTOCOL_TIMER = 2; // the protocol's deadline in msec_cbtime
constexpr uint32_t START_DELAY = 10000, CAL_STEP = 2000, SECOND_AFTER = 1630, HOP = 6800;
const char *const INIT_VALUES =
    "2f2e2f07d3910d040c291006005c4ec47c4383233b44070c081d1c434091576bf8b610ea0a1111";

struct Packet {
    uint32_t ms;
    std::vector<uint8_t> b;
    unsigned chan() const { return b[5] >> 3; }
    unsigned fhss() const { return (b[11] & 7) << 2 | b[12] >> 6; }
    unsigned flags() const { return b[12] & 0x3F; }
    uint16_t id() const { return static_cast<uint16_t>(b[1] << 8 | b[2]); }
    // The four 12-bit words.
    std::vector<unsigned> words() const {
        return {(b[5] & 7u) << 9 | b[6] << 1 | b[7] >> 7, (b[7] & 0x7Fu) << 5 | b[8] >> 3,
                (b[8] & 7u) << 9 | b[9] << 1 | b[10] >> 7, (b[10] & 0x7Fu) << 5 | b[11] >> 3};
    }
};

class Sfhss : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Transmitter.module_enable[MODULE_CC2500] = {1, 1 << 14};
        Model.protocol = SFHSS;
        Model.tx_power = TXPOWER_10mW; // the power table's 0x97
    }
    void TearDown() override { RADIO_SetResponder(nullptr, nullptr); }

    static void start() {
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    }
    // Runs the protocol callback now, as the timer does when it is due (the clock stands still).
    static void fire() {
        msec_cbtime[PROTOCOL_TIMER] = now();
        ALARMhandler();
    }
    // Through the calibration: the next callback sends the first packet.
    static void calibrate_at_once() {
        for (int i = 0; i < 31; i++)
            fire();
    }
    // The next `n` packets with the protocol callback run back to back.
    static std::vector<Packet> fire_packets(unsigned n) {
        std::vector<Packet> out;
        while (out.size() < n) {
            fire();
            for (const auto &e : only(events(), "tx"))
                out.push_back({e.ms, bytes(e.args)});
        }
        return out;
    }
    static std::vector<Packet> packets(const std::vector<RfEvent> &ev) {
        std::vector<Packet> out;
        for (const auto &e : only(ev, "tx"))
            out.push_back({e.ms, bytes(e.args)});
        return out;
    }
    static std::string hex2(unsigned v) {
        const auto b = static_cast<uint8_t>(v);
        return hex(&b, 1);
    }
};

// The transactions on the CC2500 since the last call, as "hex".
std::vector<std::string> cc2500_transactions() {
    std::vector<std::string> out;
    for (const auto &t : RADIO_TakeTransactions())
        if (t.kind == RadioTransaction::CHIP && t.module == MODULE_CC2500)
            out.push_back(RADIO_FormatTransaction(t).substr(7)); // without "CC2500 "
    return out;
}

// Answers the calibration reads (FSCAL3..FSCAL1 in one burst) with bytes that name the read:
// read k gives k, 0x40 | k, 0x80 | k; everything else reads 0.
uint8_t calibration_results(void *context, int module, uint8_t, const uint8_t *sent, unsigned count, bool) {
    auto *reads = static_cast<unsigned *>(context);
    if (module != MODULE_CC2500 || count < 1 || sent[0] != 0xE3) return 0;
    if (count == 1) return 0;
    if (count == 2) ++*reads;
    return static_cast<uint8_t>((*reads - 1) | (count - 2) << 6);
}

TEST_F(Sfhss, StartsTheChipCalibratesEveryHopChannelAndHopsWithTheSavedResults) {
    RadioCaptureOptions o;
    o.keep_events = true;
    o.keep_transactions = true;
    RADIO_CaptureStart(o);
    unsigned reads = 0;
    RADIO_SetResponder(calibration_results, &reads);
    for (int i = 0; i < 8; i++)
        Channels[i] = 0;

    start();
    const uint32_t t0 = now();
    auto start_tx = cc2500_transactions();
    // Reset (strobe, amplifier pins off, presence read), idle, the 39 registers, transmit mode,
    // power.
    const std::vector<std::string> expect_start = {
        "30", "002f", "022f", "8e00", "36", std::string("40") + INIT_VALUES, "002f", "026f", "3e97"};
    ASSERT_GE(start_tx.size(), expect_start.size());
    EXPECT_EQ(
        std::vector<std::string>(start_tx.end() - static_cast<long>(expect_start.size()), start_tx.end()),
        expect_start);

    run_ms(START_DELAY - 1);
    EXPECT_TRUE(cc2500_transactions().empty());
    run_ms(1);
    EXPECT_EQ(cc2500_transactions(), (std::vector<std::string>{"36", "0a10", "33"}));
    for (unsigned k = 1; k < 30; k++) {
        SCOPED_TRACE(k);
        run_ms(CAL_STEP - 1);
        EXPECT_TRUE(cc2500_transactions().empty());
        run_ms(1);
        EXPECT_EQ(cc2500_transactions(),
                  (std::vector<std::string>{"e3000000", "36", "0a" + hex2(16 + 6 * k), "33"}));
    }
    run_ms(CAL_STEP);
    EXPECT_EQ(cc2500_transactions(), (std::vector<std::string>{"e3000000"}));
    EXPECT_EQ(reads, 30u);
    EXPECT_EQ(now() - t0, START_DELAY + 30 * CAL_STEP);

    // Two packets per hop channel, each after moving to the channel with that channel's saved
    // results; hop code c steps by c + 2 modulo 31, skipping 30.
    events();
    run_ms(CAL_STEP);
    auto first = cc2500_transactions();
    ASSERT_EQ(first.size(), 6u);
    const auto p = bytes(first[4].substr(2));
    ASSERT_EQ(p.size(), 13u);
    const unsigned code = (p[11] & 7) << 2 | p[12] >> 6;
    ASSERT_LT(code, 28u);
    unsigned chan = 0;
    for (unsigned hop = 0; hop < 3; hop++) {
        SCOPED_TRACE(hop);
        if (hop) {
            run_ms(HOP - SECOND_AFTER - 1);
            EXPECT_TRUE(cc2500_transactions().empty());
            run_ms(1);
            first = cc2500_transactions();
        }
        run_ms(SECOND_AFTER);
        const auto second = cc2500_transactions();
        for (const auto &tx : {first, second}) {
            ASSERT_EQ(tx.size(), 6u);
            EXPECT_EQ(tx[0], "36");
            EXPECT_EQ(tx[1], "0a" + hex2(16 + 6 * chan));
            EXPECT_EQ(tx[2], "63" + hex2(chan) + hex2(0x40 | chan) + hex2(0x80 | chan));
            EXPECT_EQ(tx[3], "3b");
            EXPECT_EQ(tx[4].substr(0, 2), "7f");
            EXPECT_EQ(tx[5], "35");
            EXPECT_EQ(bytes(tx[4].substr(2))[5] >> 3, chan);
        }
        chan = (chan + code + 2) % 31;
        if (chan == 30) chan = (chan + code + 2) % 31;
    }
}

TEST_F(Sfhss, DataPacketsCarryThePulseWidthsOfFourChannelsEach) {
    // Channel value -> pulse width; far beyond full deflection clamps rather than wraps.
    const int32_t values[8] = {0, 10000, -10000, -15000, 15000, -2500, 1000000, 1};
    const unsigned widths[8] = {1520, 1110, 1930, 2135, 905, 1622, 905, 1520};
    for (int i = 0; i < 8; i++)
        Channels[i] = values[i];
    Model.fixed_id = 0;
    start();
    calibrate_at_once();
    events();
    const auto p = fire_packets(8);
    // Flags per packet: second of the hop (1), upper four (8), alternating with the counter.
    const unsigned flags[8] = {0, 9, 8, 1, 0, 9, 8, 1};
    for (size_t i = 0; i < p.size(); i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(p[i].b.size(), 13u);
        EXPECT_EQ(p[i].b[0], 0x81);
        EXPECT_EQ(p[i].b[3], 0);
        EXPECT_EQ(p[i].b[4], 0);
        EXPECT_EQ(p[i].flags(), flags[i]);
        const unsigned o = p[i].flags() & 8 ? 4 : 0;
        const auto w = p[i].words();
        for (unsigned k = 0; k < 4; k++)
            EXPECT_EQ(w[k], widths[o + k]) << "channel " << o + k;
    }
}

TEST_F(Sfhss, DataLinesShowTheChannelsAtTwoStickPositions) {
    const int32_t positions[2][8] = {{10000, -10000, 5000, 0, 0, 0, 0, 0},
                                     {-7300, 2500, 9000, -10000, 4100, -4100, 100, -50}};
    Model.fixed_id = 3;
    start();
    calibrate_at_once();
    for (const auto &values : positions) {
        for (int i = 0; i < 8; i++)
            Channels[i] = values[i];
        events();
        std::vector<RfEvent> data;
        for (int i = 0; i < 6; i++) { // two hops: both halves sent at this position
            fire();
            for (const auto &e : only(events(), "data"))
                data.push_back(e);
        }
        ASSERT_EQ(data.size(), 4u);
        std::istringstream line(data.back().args);
        std::string proto;
        line >> proto;
        EXPECT_EQ(proto, "S-FHSS");
        for (int c = 0; c < 8; c++) {
            double shown;
            ASSERT_TRUE(line >> shown) << "channel " << c;
            // One pulse step is 10000 / 410 of the channel scale.
            EXPECT_NEAR(shown * 100, values[c], 10000.0 / 410 + 1) << "channel " << c;
        }
    }
}

TEST_F(Sfhss, TheIdComesFromTheSerialNumberAndFixedIdWithoutLongRuns) {
    struct Case {
        uint32_t txid, fixed_id;
        uint16_t id;
    } cases[] = {
        {0, 0, 0xA41F}, {0, 0x12345, 0xE09C}, {7, 0x12345, 0xEB2D}, // another transmitter, same model
        {7, 0, 0xAFAE}, {0, 0x2000, 0xA03F}, // eight zeros in a row: the eighth is flipped
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        Transmitter.txid = c.txid;
        Model.fixed_id = c.fixed_id;
        start();
        calibrate_at_once();
        events();
        EXPECT_EQ(fire_packets(1)[0].id(), c.id);
        PROTOCOL_DeInit();
    }
    // Never more than seven equal bits in a row.
    Transmitter.txid = 0;
    for (uint32_t f = 0x2000; f < 0x2000 + 24; f++) {
        Model.fixed_id = f;
        start();
        calibrate_at_once();
        events();
        const uint16_t id = fire_packets(1)[0].id();
        unsigned run = 1;
        for (int bit = 1; bit < 16; bit++) {
            run = ((id >> bit) & 1) == ((id >> (bit - 1)) & 1) ? run + 1 : 1;
            EXPECT_LE(run, 7u) << std::hex << id;
        }
        PROTOCOL_DeInit();
    }
}

TEST_F(Sfhss, HopOrderAndTimingOverAFullCycle) {
    // Restart until the shared generator gives hop code 0: channels 0, 2, .. 28, 1, 3, .. 29.
    std::vector<Packet> p;
    for (int tries = 0; tries < 500; tries++) {
        PROTOCOL_DeInit();
        start();
        calibrate_at_once();
        events();
        p = fire_packets(1);
        if (p[0].fhss() == 0) break;
    }
    ASSERT_EQ(p[0].fhss(), 0u);
    auto more = fire_packets(61);
    p.insert(p.end(), more.begin(), more.end());
    std::vector<unsigned> order;
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        EXPECT_EQ(p[i].chan(), p[i + 1].chan());
        order.push_back(p[i].chan());
    }
    std::vector<unsigned> expect;
    for (unsigned c = 0; c < 30; c += 2)
        expect.push_back(c);
    for (unsigned c = 1; c < 30; c += 2)
        expect.push_back(c);
    expect.push_back(0);
    EXPECT_EQ(order, expect);

    // On the clock: the second packet 1630 after the first, the next hop 6800 after.
    events();
    run_ms(3 * HOP + 100);
    const auto timed = packets(events());
    ASSERT_GE(timed.size(), 6u);
    for (size_t i = 0; i < 6; i += 2) {
        EXPECT_EQ(timed[i + 1].ms - timed[i].ms, SECOND_AFTER);
        if (i) EXPECT_EQ(timed[i].ms - timed[i - 2].ms, HOP);
    }
}

TEST_F(Sfhss, FailsafeValuesGoOutInTwoHopsOfEvery1024) {
    Model.num_channels = 5;
    const struct {
        int8_t failsafe;
        bool enabled;
    } limits[8] = {{-100, true}, {100, true}, {30, false}, {0, true},
                   {-128, true}, {50, true},  {0, false},  {0, false}};
    for (int i = 0; i < 8; i++) {
        Model.limits[i].failsafe = limits[i].failsafe;
        Model.limits[i].flags = limits[i].enabled ? LIMIT_FAILSAFE_EN : 0;
        Channels[i] = 0;
    }
    start();
    calibrate_at_once();
    events();
    const auto p = fire_packets(2 * 1025);
    // The two packets of hops 1019 to 1024: fail-safe (4) in hops 1020 and 1022, flag 2 in the
    // other hops whose counter is in the fail-safe zone, then the cycle starts over.
    const unsigned flags[12] = {8, 3, 4, 13, 10, 3, 4, 13, 10, 1, 0, 9};
    for (unsigned i = 0; i < 12; i++)
        EXPECT_EQ(p[2 * 1019 + i].flags(), flags[i]) << "packet " << i;
    size_t failsafe = 0;
    for (const auto &q : p)
        failsafe += (q.flags() & 4) != 0;
    EXPECT_EQ(failsafe, 4u);
    // Lower four: -100 %, +100 %, none (with the lower-half mark), 0 %.
    EXPECT_EQ(p[2 * 1020].words(), (std::vector<unsigned>{3481, 2663, 0x400 | 0x800, 3072}));
    // Upper four: -128 % held at 0xDFF, then beyond num_channels or without the flag.
    EXPECT_EQ(p[2 * 1020 + 1].words(), (std::vector<unsigned>{0xDFF, 0x400, 0x400, 0x400}));
    EXPECT_EQ(p[2 * 1022].words(), p[2 * 1020].words());
    EXPECT_EQ(p[2 * 1021].words(), (std::vector<unsigned>{1520, 1520, 1520, 1520}));
}

TEST_F(Sfhss, OptionsAndPowerReachTheChipWithinOneHop) {
    start();
    run_ms(START_DELAY + 31 * CAL_STEP + HOP);
    events();
    // Unchanged options and power write nothing after the hop.
    auto regs = [](const std::vector<RfEvent> &ev) {
        std::vector<std::string> out;
        for (const auto &e : ev)
            if ((e.what == "reg" && (e.args.rfind("0c ", 0) == 0 || e.args.rfind("0f ", 0) == 0)) ||
                e.what == "power")
                out.push_back(e.what + " " + e.args);
        return out;
    };
    run_ms(HOP);
    EXPECT_TRUE(regs(events()).empty());

    Model.proto_opts[0] = -5;   // Freq-Fine
    Model.proto_opts[1] = -127; // Freq-Coarse: 0xC4 - 127
    Model.tx_power = TXPOWER_100uW;
    run_ms(HOP);
    EXPECT_EQ(regs(events()), (std::vector<std::string>{"reg 0c fb", "reg 0f 45", "power 96"}));
    run_ms(HOP);
    EXPECT_TRUE(regs(events()).empty());
    Model.proto_opts[1] = 3;
    run_ms(HOP);
    EXPECT_EQ(regs(events()), (std::vector<std::string>{"reg 0c fb", "reg 0f c7"}));
}

TEST_F(Sfhss, StoppingEndsTheTransmissions) {
    start();
    run_ms(START_DELAY + 31 * CAL_STEP + HOP);
    EXPECT_FALSE(only(events(), "tx").empty());
    EXPECT_EQ(PROTO_Cmds(PCMD_DEINIT), 1);
    run_ms(3 * HOP);
    EXPECT_TRUE(only(events(), "tx").empty());
}

} // namespace
