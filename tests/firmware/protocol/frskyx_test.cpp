// FrSky X on the desktop's CC2500 model, watched through the RF capture: the chip set-up and the
// calibration of every hop channel, bind frames, ids and hop steps from the serial number and
// fixed_id, data frames in both channel banks with their data lines, hop order and timing, the
// failsafe cycle, the recorded replies' store values and sequence numbers, and the reply check
// with the S.Port and hub values it decodes.
#include "protocol_fixture.h"

#include "firmware/protocol/frskyx_cc2500.h"
#include "firmware/protocol/spi/spi.h"

namespace {

constexpr unsigned FRSKYX = 16;
constexpr unsigned PROTOCOL_TIMER = 2;
constexpr uint32_t FIRST_DELAY = 100, BIND_PERIOD = 90, FRAME_PERIOD = 90;
enum { OPT_FAILSAFE = 0, OPT_AD2GAIN, OPT_FREQ_FINE, OPT_FORMAT, OPT_RSSICHAN };

// The 47 hop channels: (2 - 25 i) mod 235.
constexpr uint8_t HOPS[47] = {2,   212, 187, 162, 137, 112, 87,  62,  37,  12,  222, 197, 172, 147, 122, 97,
                              72,  47,  22,  232, 207, 182, 157, 132, 107, 82,  57,  32,  7,   217, 192, 167,
                              142, 117, 92,  67,  42,  17,  227, 202, 177, 152, 127, 102, 77,  52,  27};

// CRC-16 of the frames and replies: the reflected polynomial 0x8408 in an MSB-first update.
uint16_t crc16(const uint8_t *d, size_t n) {
    uint16_t c = 0;
    for (size_t i = 0; i < n; i++) {
        unsigned t = ((c >> 8) ^ d[i]) & 0xFF;
        for (int k = 0; k < 8; k++)
            t = t & 1 ? (t >> 1) ^ 0x8408 : t >> 1;
        c = static_cast<uint16_t>((c << 8) ^ t);
    }
    return c;
}

struct Frame {
    uint32_t ms;
    std::vector<uint8_t> b;
    // The eight 12-bit values.
    std::vector<unsigned> values() const {
        std::vector<unsigned> v;
        for (unsigned g = 0; g < 4; g++) {
            v.push_back(b[9 + 3 * g] | (b[10 + 3 * g] & 0x0Fu) << 8);
            v.push_back(b[10 + 3 * g] >> 4 | unsigned{b[11 + 3 * g]} << 4);
        }
        return v;
    }
};

class Frskyx : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Transmitter.module_enable[MODULE_CC2500] = {1, 1 << 14};
        Model.protocol = FRSKYX;
        Model.tx_power = TXPOWER_10mW;
        Model.proto_opts[OPT_AD2GAIN] = 100;
        for (int i = 0; i < 16; i++)
            Channels[i] = 0;
    }
    static void start() {
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
    }
    static void fire() {
        msec_cbtime[PROTOCOL_TIMER] = now();
        ALARMhandler();
    }
    // The next `n` frames sent, the callback run back to back (four runs per data frame).
    static std::vector<Frame> frames(unsigned n, std::vector<RfEvent> *data = nullptr) {
        std::vector<Frame> out;
        while (out.size() < n) {
            fire();
            for (const auto &e : events()) {
                if (e.what == "tx") out.push_back({e.ms, bytes(e.args)});
                if (e.what == "data" && data) data->push_back(e);
            }
        }
        return out;
    }
    // A reply the receiver could send: valid header, this module's id and CRC.
    static std::vector<uint8_t> reply(uint16_t id, uint8_t link, uint8_t seq, std::vector<uint8_t> stream,
                                      uint8_t rssi = 0x90, uint8_t lqi = 0x3C) {
        std::vector<uint8_t> r(17, 0);
        r[0] = 0x0E;
        r[1] = static_cast<uint8_t>(id);
        r[2] = static_cast<uint8_t>(id >> 8);
        r[3] = 0x02;
        r[4] = link;
        r[5] = seq;
        r[6] = static_cast<uint8_t>(stream.size());
        for (size_t i = 0; i < stream.size() && i < 6; i++)
            r[7 + i] = stream[i];
        const uint16_t c = crc16(&r[3], 10);
        r[13] = static_cast<uint8_t>(c >> 8);
        r[14] = static_cast<uint8_t>(c);
        r[15] = rssi;
        r[16] = lqi;
        return r;
    }
    static void check(const std::vector<uint8_t> &r) {
        FRSKYX_CheckTelemetry(r.data(), static_cast<unsigned>(r.size()));
    }
};

std::vector<std::string> cc2500_transactions() {
    std::vector<std::string> out;
    for (const auto &t : RADIO_TakeTransactions())
        if (t.kind == RadioTransaction::CHIP && t.module == MODULE_CC2500)
            out.push_back(RADIO_FormatTransaction(t).substr(7));
    return out;
}

std::string hex1(unsigned v) {
    char s[3];
    snprintf(s, sizeof s, "%02x", v & 0xFF);
    return s;
}

TEST_F(Frskyx, SetsUpTheChipPerFormatAndCalibratesEveryHopChannel) {
    struct Case {
        int16_t format;
        std::vector<std::string> regs; // the format registers after the reset, in order
    } cases[] = {
        {0,
         {"0206", "0006", "170c", "1818", "061e", "0704", "0801", "3eff", "0b0a", "0c00", "0d5c", "0e76",
          "0f27", "107b", "1161", "1213", "1323", "147a", "1551"}},
        {1,
         {"0206", "0006", "170e", "1818", "0623", "0704", "0801", "3eff", "0b08", "0c00", "0d5c", "0e80",
          "0f00", "107b", "11f8", "1203", "1323", "147a", "1553"}},
    };
    const std::vector<std::string> shared = {"1916", "1a6c", "1b43", "1c40", "1d91", "2156", "2210",
                                             "23a9", "240a", "2500", "2611", "2959", "2c88", "2d31",
                                             "2e0b", "0307", "0900", "0cfd", "36"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        RadioCaptureOptions o;
        o.keep_events = true;
        o.keep_transactions = true;
        RADIO_CaptureStart(o);
        Model.proto_opts[OPT_FORMAT] = c.format;
        Model.proto_opts[OPT_FREQ_FINE] = -3;
        start();
        const auto tx = cc2500_transactions();
        // After the reset (its presence read of FREQ1 last): the format registers, the shared ones,
        // the fine tuning and idle.
        auto it = std::find(tx.begin(), tx.end(), "0206");
        ASSERT_NE(it, tx.begin());
        EXPECT_EQ(it[-1], "8e00");
        std::vector<std::string> expect = c.regs;
        expect.insert(expect.end(), shared.begin(), shared.end());
        ASSERT_LE(it + static_cast<long>(expect.size()), tx.end());
        EXPECT_EQ(std::vector<std::string>(it, it + static_cast<long>(expect.size())), expect);
        it += static_cast<long>(expect.size());
        // 47 hop channels, then channel 0 for binding: idle, channel, calibrate, read the results.
        for (unsigned i = 0; i < 48; i++, it += 4) {
            SCOPED_TRACE(i);
            ASSERT_LE(it + 4, tx.end());
            EXPECT_EQ(it[0], "36");
            EXPECT_EQ(it[1], "0a" + hex1(i < 47 ? HOPS[i] : 0));
            EXPECT_EQ(it[2], "33");
            EXPECT_EQ(it[3], "e3000000");
        }
        // Transmit mode, then the data address set-up.
        EXPECT_EQ(std::vector<std::string>(it, tx.end()),
                  (std::vector<std::string>{"002f", "026f", "0cfd", "1808", "0925", "0705"}));
        PROTOCOL_DeInit();
    }
}

TEST_F(Frskyx, IdHopStepAndAddressComeFromTheSerialNumberAndFixedId) {
    struct Case {
        uint32_t fixed_id;
        uint16_t id;
        unsigned skip;
    } cases[] = {{0, 0xF825, 35}, {0x12345, 0x3907, 28}, {0x1234, 0xF834, 44}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fixed_id);
        Model.fixed_id = c.fixed_id;
        start();
        auto ev = events();
        bool addr = false;
        for (const auto &e : ev)
            if (e.what == "reg" && e.args == "09 " + hex1(c.id)) addr = true;
        EXPECT_TRUE(addr) << "the packet address is the id's low byte";
        const auto f = frames(3);
        for (unsigned i = 0; i < 3; i++) {
            EXPECT_EQ(f[i].b[1] | f[i].b[2] << 8, c.id);
            EXPECT_EQ(f[i].b[4], ((c.skip % 4) << 6) + (i * c.skip) % 47);
            EXPECT_EQ(f[i].b[5], c.skip / 4);
        }
        EXPECT_EQ(PROTOCOL_CurrentID(), c.fixed_id);
        PROTOCOL_DeInit();
    }
}

TEST_F(Frskyx, BindsWithFiftyFramesOnChannelZeroThenSendsData) {
    start();
    PROTOCOL_Bind();
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    events();
    run_ms(FIRST_DELAY + 50 * BIND_PERIOD + 1 + 10);
    auto ev = events();
    std::vector<Frame> f;
    for (const auto &e : ev)
        if (e.what == "tx") f.push_back({e.ms, bytes(e.args)});
    ASSERT_EQ(f.size(), 51u); // fifty bind frames, then the first data frame
    EXPECT_EQ(hex(f[0].b.data(), f[0].b.size()),
              "1d030125f80002d4bba2890210000000000000000000000000000000e30a");
    for (unsigned i = 0; i < 50; i++) {
        SCOPED_TRACE(i);
        ASSERT_EQ(f[i].b.size(), 30u);
        const unsigned k = (i % 10) * 5;
        EXPECT_EQ(f[i].b[5], k);
        for (unsigned j = 0; j < 5; j++)
            EXPECT_EQ(f[i].b[6 + j], k + j < 47 ? HOPS[k + j] : 0); // past the table: 0
        EXPECT_EQ(crc16(&f[i].b[3], 25), f[i].b[28] << 8 | f[i].b[29]);
        if (i) EXPECT_EQ(f[i].ms - f[i - 1].ms, BIND_PERIOD);
    }
    EXPECT_EQ(f[50].b[3], 0x02);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    // Binding on channel 0 at the bind address; data at the id's low byte.
    std::vector<std::string> addr;
    for (const auto &e : ev)
        if (e.what == "reg" && e.args.rfind("09 ", 0) == 0) addr.push_back(e.args);
    EXPECT_EQ(addr.back(), "09 25");
}

TEST_F(Frskyx, DataFramesCarryBothBanksWithTheirEdgeValues) {
    // EU frames: 33 bytes, byte 0 0x20, the CRC at 31-32.
    Model.proto_opts[OPT_FORMAT] = 1;
    Model.num_channels = 12;
    const int32_t v[12] = {10000, -10000, 0, 30000, -30000, 5000, 0, 0, 0, 10000, -10000, 0};
    for (int i = 0; i < 12; i++)
        Channels[i] = v[i];
    start();
    events();
    const auto f = frames(2);
    EXPECT_EQ(hex(f[0].b.data(), f[0].b.size()),
              "2025f802c008100000ef161100e47f017057000440080000000000000000001bed");
    // Channels 9 to 12 with 2048 added; 13 to 16, beyond num_channels, repeat channels 5 to 8.
    EXPECT_EQ(f[1].values(),
              (std::vector<unsigned>{3072, 2048 + 1775, 2048 + 273, 3072, 1, 1399, 1024, 1024}));
    EXPECT_EQ(f[1].b.size(), 33u);
    EXPECT_EQ(crc16(&f[1].b[3], 28), f[1].b[31] << 8 | f[1].b[32]);

    // Eight channels or fewer: both banks carry channels 1 to 8; the last channel can carry RSSI.
    PROTOCOL_DeInit();
    Model.proto_opts[OPT_FORMAT] = 0;
    Model.num_channels = 8;
    Model.proto_opts[OPT_RSSICHAN] = 1;
    start();
    Telemetry.value[TELEM_FRSKY_RSSI] = 50;
    events();
    const auto g = frames(2);
    const std::vector<unsigned> low = {1775, 273, 1024, 2046, 1, 1399, 1024, 1050};
    EXPECT_EQ(g[0].values(), low);
    EXPECT_EQ(g[1].values(), low);
    EXPECT_EQ(g[0].b.size(), 30u);
}

TEST_F(Frskyx, DataLinesShowTheChannelsAtTwoStickPositions) {
    Model.num_channels = 12;
    const int32_t positions[2][12] = {
        {10000, -10000, 5000, 0, 0, 0, 0, 0, 2500, -2500, 0, 7500},
        {-7300, 2500, 9000, -10000, 4100, -4100, 100, -50, 0, 0, 10000, -10000}};
    start();
    for (const auto &values : positions) {
        for (int i = 0; i < 12; i++)
            Channels[i] = values[i];
        std::vector<RfEvent> data;
        frames(2, &data);
        ASSERT_FALSE(data.empty());
        std::istringstream line(data.back().args);
        std::string proto;
        line >> proto;
        EXPECT_EQ(proto, "FrskyX");
        for (int c = 0; c < 12; c++) {
            double shown;
            ASSERT_TRUE(line >> shown) << "channel " << c;
            EXPECT_NEAR(shown * 100, values[c], 10000.0 / 751 + 1) << "channel " << c;
        }
    }
}

TEST_F(Frskyx, HopsOverAllChannelsInNinetyUnitFrames) {
    start();
    events();
    run_ms(FIRST_DELAY + 47 * FRAME_PERIOD + 1);
    std::vector<uint32_t> times;
    std::vector<unsigned> chans;
    for (const auto &e : events()) {
        if (e.what == "channel") chans.push_back(std::stoul(e.args));
        if (e.what == "tx") times.push_back(e.ms);
    }
    ASSERT_EQ(times.size(), 48u);
    for (size_t i = 1; i < times.size(); i++)
        EXPECT_EQ(times[i] - times[i - 1], FRAME_PERIOD);
    // Step 35 (fixed_id 0): every hop channel once in 47 frames, then the cycle starts over.
    ASSERT_EQ(chans.size(), 48u);
    std::vector<bool> seen(47);
    for (unsigned i = 0; i < 47; i++) {
        EXPECT_EQ(chans[i], HOPS[(i * 35) % 47]) << "frame " << i;
        seen[(i * 35) % 47] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 47);
    EXPECT_EQ(chans[47], HOPS[0]);
}

TEST_F(Frskyx, FailsafeValuesGoOutOneChannelPerFrame) {
    Model.num_channels = 4;
    const struct {
        int8_t failsafe;
        bool enabled;
    } limits[4] = {{-100, true}, {0, false}, {50, true}, {0, false}};
    for (int i = 0; i < 4; i++) {
        Model.limits[i].failsafe = limits[i].failsafe;
        Model.limits[i].flags = limits[i].enabled ? LIMIT_FAILSAFE_EN : 0;
    }
    struct Case {
        int16_t option;
        unsigned held; // channels 2 and 4 without a failsafe value of their own
    } cases[] = {{0, 2047}, {1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        Model.proto_opts[OPT_FAILSAFE] = c.option;
        start();
        events();
        std::vector<RfEvent> data;
        const auto f = frames(140, &data);
        std::vector<unsigned> fs;
        for (unsigned i = 0; i < f.size(); i++)
            if (f[i].b[7]) fs.push_back(i);
        // Frames 67 to 70 (counting from 1), then 137 to 140: flags 0x10, 0x12, 0x14, 0x16.
        EXPECT_EQ(fs, (std::vector<unsigned>{66, 67, 68, 69, 136, 137, 138, 139}));
        const unsigned fsvalue[4] = {273, c.held, 1399, c.held};
        for (unsigned k = 0; k < 4; k++) {
            const Frame &x = f[66 + k];
            EXPECT_EQ(x.b[7], 0x10 + 2 * k);
            EXPECT_EQ(x.values()[k], fsvalue[k]) << "channel " << k;
            EXPECT_EQ(x.values()[(k + 1) % 4], 1024u);
        }
        // Failsafe frames give no data line.
        EXPECT_EQ(data.size(), 140u - 8u);
        PROTOCOL_DeInit();
    }
    // More channels than the frames hold: sixteen failsafe frames per cycle.
    Model.num_channels = 40;
    start();
    events();
    unsigned count = 0;
    for (const auto &x : frames(140))
        count += x.b[7] != 0;
    EXPECT_EQ(count, 16u);
    PROTOCOL_DeInit();

    Model.proto_opts[OPT_FAILSAFE] = 2; // "RX": the receiver keeps its own
    start();
    events();
    for (const auto &x : frames(300))
        EXPECT_EQ(x.b[7], 0);
}

TEST_F(Frskyx, RecordedRepliesGiveTheLinkValuesAndSequenceNumbers) {
    start();
    events();
    const auto f = frames(41);
    // Only replies 3, 5, 8, 11, 14 and 17 pass their CRC; the restart marker of reply 0 does not,
    // so the transmitter's own sequence stays unsynchronised (8).
    const uint8_t seq[40] = {0x08, 0x08, 0x08, 0x08, 0x48, 0x48, 0x18, 0x18, 0x18, 0x58,
                             0x58, 0x58, 0x58, 0x58, 0x58, 0x38, 0x38, 0x38, 0x78, 0x78,
                             0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x78, 0x18, 0x18,
                             0x18, 0x58, 0x58, 0x58, 0x38, 0x38, 0x38, 0x78, 0x78, 0x78};
    for (unsigned i = 0; i < 40; i++)
        EXPECT_EQ(f[i].b[21], seq[i]) << "frame " << i;
    // Link values of the last valid replies (14: Volt1, 17: RSSI, LQI, LRSSI); the stream chunks
    // never complete an S.Port frame.
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT1], 450);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 90);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LQI], 60);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], -126);
    const unsigned link =
        1u << TELEM_FRSKY_RSSI | 1u << TELEM_FRSKY_VOLT1 | 1u << TELEM_FRSKY_LQI | 1u << TELEM_FRSKY_LRSSI;
    EXPECT_EQ(Telemetry.updated[0], link);
    EXPECT_EQ(Telemetry.updated[1] | Telemetry.updated[2], 0u);
}

TEST_F(Frskyx, AReplyWithABadLengthHeaderIdOrCrcIsIgnored) {
    Model.fixed_id = 0;
    start();
    const uint16_t id = 0xF825;
    auto good = reply(id, 0xB0, 0x88, {});
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back(std::vector<uint8_t>(good.begin(), good.end() - 1)); // 16 bytes
    auto longer = good;
    longer.push_back(0);
    bad.push_back(longer);
    auto header = good;
    header[0] = 0x0F;
    bad.push_back(header);
    auto other = reply(id + 1, 0xB0, 0x88, {});
    bad.push_back(other);
    auto crc = good;
    crc[14] ^= 1;
    bad.push_back(crc);
    for (const auto &r : bad)
        check(r);
    EXPECT_EQ(Telemetry.updated[0], 0u);
    events();
    EXPECT_EQ(frames(1)[0].b[21], 0x08); // sequence numbers unchanged
    check(good);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_RSSI], 0x30);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_LRSSI], -56 - 70);
    // The restart marker: expected 8, the own sequence from 0, advanced after the receive window.
    EXPECT_EQ(frames(1)[0].b[21], 0x81);
}

// Splits a stream into replies of six bytes with sequence numbers 0, 1, 2, ... after a restart.
class FrskyxStream : public Frskyx {
  protected:
    static constexpr uint16_t ID = 0xF825;
    void feed(const std::vector<uint8_t> &stream) {
        for (size_t i = 0; i < stream.size(); i += 6) {
            std::vector<uint8_t> chunk(stream.begin() + static_cast<long>(i),
                                       stream.begin() + static_cast<long>(std::min(stream.size(), i + 6)));
            check(reply(ID, 0x2D, static_cast<uint8_t>(seq_++ & 3), chunk));
        }
    }
    // One S.Port data frame (type 0x10) with its value, escaping 0x7D and 0x7E.
    static std::vector<uint8_t> sport(uint16_t data_id, uint32_t v, uint8_t type = 0x10) {
        std::vector<uint8_t> raw = {0x1A,
                                    type,
                                    static_cast<uint8_t>(data_id),
                                    static_cast<uint8_t>(data_id >> 8),
                                    static_cast<uint8_t>(v),
                                    static_cast<uint8_t>(v >> 8),
                                    static_cast<uint8_t>(v >> 16),
                                    static_cast<uint8_t>(v >> 24)};
        std::vector<uint8_t> out = {0x7E};
        for (uint8_t b : raw) {
            if (b == 0x7E || b == 0x7D) {
                out.push_back(0x7D);
                out.push_back(b ^ 0x20);
            } else {
                out.push_back(b);
            }
        }
        out.push_back(0x00); // the frame's check byte, not read
        return out;
    }
    void SetUp() override {
        Frskyx::SetUp();
        start();
        resync();
    }
    // The receiver's restart marker: its stream starts over at sequence number 0.
    void resync() {
        check(reply(ID, 0x2D, 0x88, {}));
        seq_ = 0;
    }
    static int32_t stored(unsigned id) {
        switch (id) {
        case TELEM_GPS_LAT:
            return Telemetry.gps.latitude;
        case TELEM_GPS_LONG:
            return Telemetry.gps.longitude;
        case TELEM_GPS_ALT:
            return Telemetry.gps.altitude;
        case TELEM_GPS_SPEED:
            return static_cast<int32_t>(Telemetry.gps.velocity);
        default:
            return Telemetry.value[id];
        }
    }
    unsigned seq_ = 0;
};

TEST_F(FrskyxStream, SportValuesReachTheStore) {
    struct Case {
        uint16_t data_id;
        uint32_t v;
        unsigned id;
        int32_t value;
    } cases[] = {
        {0x0400, 25, TELEM_FRSKY_TEMP1, 25},
        {0x0411, static_cast<uint32_t>(-5), TELEM_FRSKY_TEMP2, -5},
        {0x0500, 12000, TELEM_FRSKY_RPM, 12000},
        {0x0600, 80, TELEM_FRSKY_FUEL, 80},
        {0x0110, static_cast<uint32_t>(-120), TELEM_FRSKY_VARIO, -120},
        {0x0210, 1234, TELEM_FRSKY_VOLTA, 1234},
        {0xF102, 200, TELEM_FRSKY_VOLT3, 264},
        {0xF103, 0x1C8, TELEM_FRSKY_VOLT2, 200 * 132 * 100 / 10000},
        {0xF104, 100, TELEM_FRSKY_VOLTA, 132},
        {0x0800, 27305000u | 1u << 30, TELEM_GPS_LAT, -163830000}, // S 45° 30.5'
        {0x0800, 27305000u | 1u << 31, TELEM_GPS_LONG, 163830000}, // E
        {0x0820, 12345, TELEM_GPS_ALT, 123450},                    // cm to mm
        {0x0830, 10800, TELEM_GPS_SPEED, 5556},                    // 10.8 knots
        {0x0003, 0x7E7D, TELEM_FRSKY_RPM, 0x7E7D},                 // hub value, escaped bytes
        {0x0700, 99, TELEM_FRSKY_RPM, 0x7E7D},                     // unknown id: nothing
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data_id);
        feed(sport(c.data_id, c.v));
        EXPECT_EQ(stored(c.id), c.value);
    }
    // Another frame type counts nothing.
    feed(sport(0x0400, 77, 0x32));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP1], 25);
}

TEST_F(FrskyxStream, CellsAltitudeCurrentAndTime) {
    // Cells 1 and 2 of three, then cell 3: the sum follows each replacement, the minimum the
    // cells the frame counts.
    feed(sport(0x0300, 2000u << 20 | 2050u << 8 | 0x30));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_CELL1], 410);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_CELL2], 400);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_MIN_CELL], 0);
    feed(sport(0x0300, 1950u << 8 | 0x32));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_CELL3], 390);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_ALL_CELL], 1200);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_MIN_CELL], 390);
    feed(sport(0x0300, 2000u << 20 | 1900u << 8 | 0x30));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_ALL_CELL], 1170);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_MIN_CELL], 380);
    feed(sport(0x0300, 1900u << 8 | 0xF9)); // cell index 9: ignored
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_ALL_CELL], 1170);

    // The first altitude is the ground level.
    feed(sport(0x0100, 1000));
    feed(sport(0x0101, 1500));
    EXPECT_EQ(Model.ground_level, 1000);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_ALTITUDE], 500);

    // 10 A for 3.6 s is 10 mAh.
    feed(sport(0x0200, 100));
    run_ms(3600);
    resync(); // the recorded replies of the running module moved the sequence on
    feed(sport(0x0200, 100));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_CURRENT], 100);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_DISCHARGE], 10);

    // Date, then time: 2018-07-21 12:34:56.
    feed(sport(0x0850, 18u << 24 | 7u << 16 | 21u << 8 | 0xFF));
    feed(sport(0x0850, 12u << 24 | 34u << 16 | 56u << 8));
    EXPECT_EQ(Telemetry.gps.time, 18u << 26 | 7u << 22 | 21u << 17 | 12u << 12 | 34u << 6 | 56u);

    // Reset: ground level and discharge start over, the minimum cell at its maximum.
    EXPECT_EQ(PROTO_Cmds(PCMD_TELEMETRY_RESET), 0);
    EXPECT_EQ(Model.ground_level, 0);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_MIN_CELL], TELEMETRY_GetMaxValue(TELEM_FRSKY_MIN_CELL));
    feed(sport(0x0200, 100));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_DISCHARGE], 0);
}

TEST_F(FrskyxStream, HubValuesInsideSportFrames) {
    auto hub = [&](uint8_t id, uint16_t v) { feed(sport(id, v)); };
    hub(0x06, 0x0C10); // cell 2: ((0 << 8) + 0x0C) / 5
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_CELL2], 2);
    hub(0x02, 0xFFF6);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP1], -10);
    hub(0x10, 120); // 120.5 m before and after the point
    hub(0x21, 50);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_ALTITUDE], 0); // the ground level
    hub(0x10, 125);
    hub(0x21, 50);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_ALTITUDE], 500);
    hub(0x3A, 12); // 12.5 V before and after the point
    hub(0x3B, 5);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLTA], (12 * 21000 + 5 * 2100) / 110);
    hub(0x39, 2500);
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_VOLT3], 500);
    hub(0x13, 4530); // N 45° 30.5'
    hub(0x1B, 5000);
    hub(0x23, 'S');
    EXPECT_EQ(Telemetry.gps.latitude, -163830000);
    hub(0x11, 10); // 10.00 knots
    hub(0x19, 0);
    EXPECT_EQ(Telemetry.gps.velocity, 1000u * 5556 / 1080);
}

TEST_F(FrskyxStream, AMissedReplyIsHeldAndPassedWhenTheGapCloses) {
    const auto one = sport(0x0400, 42), two = sport(0x0410, 7); // ten bytes each
    const std::vector<uint8_t> a(one.begin(), one.begin() + 6), b(one.begin() + 6, one.end()),
        c(two.begin(), two.begin() + 6), d(two.begin() + 6, two.end());
    check(reply(ID, 0x2D, 0, a));
    check(reply(ID, 0x2D, 2, c)); // 1 missing: 2 is held back
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP1], 0);
    check(reply(ID, 0x2D, 1, b)); // the gap closes: 1, then the held 2
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP1], 42);
    events();
    EXPECT_EQ(frames(1)[0].b[21] >> 4, 3u); // expects 3 next
    check(reply(ID, 0x2D, 3, d));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP2], 7);

    // A stream length past the six bytes is not passed; the sequence still advances.
    const auto three = sport(0x0400, 43);
    auto r = reply(ID, 0x2D, 0, std::vector<uint8_t>(three.begin(), three.begin() + 6));
    r[6] = 9;
    const uint16_t crc = crc16(&r[3], 10);
    r[13] = static_cast<uint8_t>(crc >> 8);
    r[14] = static_cast<uint8_t>(crc);
    check(r);
    check(reply(ID, 0x2D, 1, std::vector<uint8_t>(three.begin() + 6, three.end())));
    EXPECT_EQ(Telemetry.value[TELEM_FRSKY_TEMP1], 42);
    events();
    EXPECT_EQ(frames(1)[0].b[21] >> 4, 2u);
}

} // namespace
