// Bayang on the desktop's NRF24L01 model through the XN297 frame builder, watched through the RF
// capture: the bind packets on the fixed address and channel, the data packets of every format
// hopping over the derived channels, their timing, the channel values decoded back, power
// changes, and telemetry replies fed through the chip into the store.
#include "protocol_fixture.h"

#include "emulator/rfdata.h"
#include "firmware/protocol/spi/spi.h"
#include "firmware/protocol/spi/xn297.h"

namespace {

// Worked out from the generator started at 0xB2C54A2F, fed the bytes of fixed id 0x12345678 and
// then four zero bytes per take: txid e4 b2 ad, address c9 bb 02 c0 cd, hop channels 00 29 49 69
// (05 29 49 69 for "DHD D4").
constexpr uint32_t FIXED_ID = 0x12345678;
const std::vector<int> HOPS = {0x00, 0x29, 0x49, 0x69};
// The bind packet of "regular" without telemetry and its XN297 frame to address 00 00 00 00 00.
const std::string BIND = "a4c9bb02c0cd00294969e4b2ad0adf";
const std::string BIND_FRAME = "e3b14bea859976bb4dad3f8886fb78388ad7c72e5406";
// The data packet with every channel at 0 and its frame to the model's address.
const std::string DATA0 = "a5fa000082007dff7dff8200ad0a52";
const std::string DATA0_FRAME = "2e7149514c19ba660def8c36edd7115ec7d7c79f1668";

struct Sent {
    std::string frame;
    int channel;
};

class Bayang : public ProtocolBench {
  protected:
    void SetUp() override {
        ProtocolBench::SetUp();
        Transmitter.module_enable[MODULE_NRF24L01] = {1, 1 << 14};
        Model.protocol = PROTOCOL_BAYANG;
        Model.num_channels = 14;
        Model.fixed_id = FIXED_ID;
        for (auto &c : Channels)
            c = 0;
    }

    static void start(int16_t telemetry = 0, int16_t format = 0, int16_t aux = 0) {
        Model.proto_opts[0] = telemetry;
        Model.proto_opts[1] = format;
        Model.proto_opts[2] = aux;
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
        events();
    }

    // The payload of an XN297 frame with a 5-byte address: whitening and bit order undone.
    static std::string payload(const std::string &frame) {
        const auto f = bytes(frame);
        std::vector<uint8_t> p;
        for (size_t k = 5; k + 2 < f.size(); k++)
            p.push_back(bit_reverse(static_cast<uint8_t>(f[k] ^ xn297::SCRAMBLE[k])));
        return hex(p.data(), p.size());
    }

    // Runs `steps` callbacks at once; the packets sent, each with the channel last selected, and
    // the delays returned.
    static std::vector<Sent> steps(unsigned n, std::vector<uint32_t> *delays = nullptr) {
        std::vector<Sent> out;
        for (unsigned i = 0; i < n; i++) {
            const uint32_t d = run_protocol_callback();
            if (delays) delays->push_back(d);
            for (const auto &e : events()) {
                if (e.chip != "NRF24L01") continue;
                if (e.what == "channel") channel = std::stoi(e.args);
                if (e.what == "tx") out.push_back({e.args, channel});
            }
        }
        return out;
    }
    static inline int channel = -1;

    // The raw chip payload of a reply carrying `p`: the XN297 frame's payload bytes.
    static void reply(std::vector<uint8_t> p, bool good_sum = true, size_t extra = 0) {
        uint8_t sum = 0;
        for (size_t i = 0; i < 14; i++)
            sum = static_cast<uint8_t>(sum + p[i]);
        p[14] = static_cast<uint8_t>(sum + (good_sum ? 0 : 1));
        p.resize(15 + extra, 0x5A);
        std::vector<uint8_t> raw;
        for (size_t i = 0; i < p.size(); i++)
            raw.push_back(static_cast<uint8_t>(bit_reverse(p[i]) ^
                                               (5 + i < xn297::SCRAMBLE_LEN ? xn297::SCRAMBLE[5 + i] : 0)));
        ASSERT_TRUE(CHIPS_QueueReceived(MODULE_NRF24L01, raw.data(), raw.size()));
    }
};

TEST_F(Bayang, BindsOnTheFixedAddressThenHopsWithDataPackets) {
    start();
    EXPECT_NE(PROTOCOL_Binding(), 0u);
    std::vector<uint32_t> delays;
    // A start step, ten bind steps with a packet on every fourth, then the address switch.
    auto bind = steps(12, &delays);
    EXPECT_EQ(delays, std::vector<uint32_t>(12, 450));
    ASSERT_EQ(bind.size(), 3u);
    for (const auto &s : bind) {
        EXPECT_EQ(s.frame, BIND_FRAME);
        EXPECT_EQ(s.channel, 0);
    }
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // One data packet every two steps, on the four hop channels in turn.
    auto data = steps(17);
    ASSERT_EQ(data.size(), 8u);
    for (size_t i = 0; i < data.size(); i++) {
        EXPECT_EQ(data[i].frame, DATA0_FRAME) << i;
        EXPECT_EQ(data[i].channel, HOPS[i % 4]) << i;
    }
}

TEST_F(Bayang, EveryFormatAndOptionShapesTheBindAndDataPackets) {
    struct Case {
        int16_t telemetry, format, aux;
        std::string bind, data;
        int bind_channel;
    };
    const Case cases[] = {
        {0, 0, 0, BIND, DATA0, 0},
        {1, 0, 0, "a3c9bb02c0cd00294969e4b2ad0ade", DATA0, 0},
        {1, 0, 1, "a1c9bb02c0cd00294969e4b2ad7f51", "a57f000082007dff7dff8200ad7f4c", 0},
        {0, 0, 1, "a2c9bb02c0cd00294969e4b2ad7f52", "a57f000082007dff7dff8200ad7f4c", 0},
        {0, 1, 0, "a4c9bb02c0cd002949690000000092", "a6fa000082007dff7dff820000009c", 0x0A},
        {0, 2, 0, "a4c9bb02c0cd002949693001e02ed1", "a6fa000082007dff7dff8200e02eaa", 0x0A},
        {0, 3, 0, "a4c9bb02c0cd05294969c89937ed1c", "a5fa000082007dff7dff820037edbf", 0x0A},
        {0, 4, 0, "a4c9bb02c0cd00294969e4b2ad3409", "a5fa000082007dff7dff8200ad347c", 0x0A},
        // A format beyond the list is sent as "regular".
        {0, 9, 0, BIND, DATA0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "format " << c.format << " telemetry " << c.telemetry << " aux " << c.aux);
        start(c.telemetry, c.format, c.aux);
        const auto sent = steps(22);
        ASSERT_GE(sent.size(), 4u);
        EXPECT_EQ(payload(sent[0].frame), c.bind);
        // "DHD D4" and "H8S 3D" keep the bind channel of the format before them.
        EXPECT_EQ(sent[0].channel, c.bind_channel);
        EXPECT_EQ(payload(sent[3].frame), c.data);
        PROTOCOL_DeInit();
    }
}

TEST_F(Bayang, SticksAndSwitchesReachTheDataPacketAndTheDataLine) {
    struct Case {
        std::vector<int32_t> ch;
        unsigned num_channels;
        int16_t aux;
        std::string data;
    };
    const std::vector<int32_t> s1 = {5000, -2500, -10000, 7500, 1, 1, -1, 1, 1, 1, 1, 1, -5000, 10000};
    const std::vector<int32_t> s2 = {-12000, 12000, 10000, -10000, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0};
    const Case cases[] = {
        {s1, 14, 0, "a5fa1ba441005d7f7c002080ad0a4e"},
        {s1, 14, 1, "a53f1ba441005d7f7c002080adff88"},
        // Beyond the model's channel count the switches stay clear.
        {s1, 8, 0, "a5fa188041005d7f7c002080ad0a27"},
        // Sticks beyond 100 % are held at the ends.
        {s2, 14, 0, "a5fa0000ffffffff7fffffffad0ace"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.data);
        Model.num_channels = static_cast<uint8_t>(c.num_channels);
        for (size_t i = 0; i < c.ch.size(); i++)
            Channels[i] = c.ch[i];
        start(0, 0, c.aux);
        steps(14);
        const auto sent = steps(2);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(payload(sent[0].frame), c.data);
        PROTOCOL_DeInit();
    }
    // The capture's data line shows the sticks the receiver gets.
    for (size_t i = 0; i < s1.size(); i++)
        Channels[i] = s1[i];
    Model.num_channels = 14;
    start();
    for (int i = 0; i < 14; i++)
        run_protocol_callback();
    events();
    run_protocol_callback();
    const auto lines = only(events(), "data");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].args, "Bayang 49.95 -25.13 -100.00 74.97");
}

TEST_F(Bayang, TelemetryRepliesReachTheStore) {
    start(1);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_VOLT1], 888);
    EXPECT_EQ(Telemetry.value[TELEM_DSM_VOLT2], 888);
    steps(12);
    // With telemetry one data packet every five steps; the chip listens once the packet is out.
    auto sent = steps(10);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].channel, HOPS[0]);
    EXPECT_EQ(sent[1].channel, HOPS[1]);

    struct Case {
        std::vector<uint8_t> reply;
        bool good_sum;
        size_t extra;
        bool counts;
        unsigned fades_id;
    };
    // Voltages 0x4d2 (12.34 V) and 0x1e1; holds 21 x 2; fades L set; the fades value 0x1234.
    const std::vector<uint8_t> r = {0x85, 0, 0, 0x0C, 0xD2, 0x01, 0xE1, 21, 0x12, 0x34, 0, 0, 0, 0, 0};
    auto with8 = [&](uint8_t b8) {
        auto v = r;
        v[8] = b8;
        return v;
    };
    auto marker = r;
    marker[0] = 0x84;
    const Case cases[] = {
        {r, true, 0, true, TELEM_DSM_FADESA},
        {with8(0x52), true, 0, true, TELEM_DSM_FADESB},
        {with8(0x92), true, 0, true, TELEM_DSM_FADESR},
        // A reply longer than a packet is cut to its first 15 bytes.
        {r, true, 6, true, TELEM_DSM_FADESA},
        {marker, true, 0, false, 0},
        {r, false, 0, false, 0},
    };
    auto updated = [](unsigned id) { return (Telemetry.updated[id / 32] >> (id % 32)) & 1; };
    for (const Case &c : cases) {
        SCOPED_TRACE(hex(c.reply.data(), c.reply.size()));
        memset(&Telemetry, 0, sizeof Telemetry);
        // To the next data packet: the chip listens once it is out and takes the reply.
        unsigned guard = 0;
        while (steps(1).empty() && ++guard < 5) {
        }
        reply(c.reply, c.good_sum, c.extra);
        steps(1); // the reply is checked
        if (!c.counts) {
            EXPECT_EQ(Telemetry.value[TELEM_DSM_VOLT1], 0);
            EXPECT_FALSE(updated(TELEM_DSM_VOLT1));
            continue;
        }
        EXPECT_EQ(Telemetry.value[TELEM_DSM_VOLT1], 0x4D2);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_VOLT2], 0x1E1);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_HOLDS], 42);
        EXPECT_EQ(Telemetry.value[TELEM_DSM_FADESL], 100);
        EXPECT_EQ(Telemetry.value[c.fades_id], 0x1234);
        for (unsigned id : {unsigned{TELEM_DSM_VOLT1}, unsigned{TELEM_DSM_VOLT2}, unsigned{TELEM_DSM_HOLDS},
                            unsigned{TELEM_DSM_FADESL}, c.fades_id})
            EXPECT_TRUE(updated(id)) << id;
    }
}

} // namespace
