// The data lines of the RF capture: a protocol's decoder turns each data packet back into the
// channels the receiver outputs, holding the channels a packet does not carry.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "emulator/radio.h"
#include "emulator/rfdata.h"

namespace {

using V = std::vector<std::string>;

// A made-up format for protocol 9 (Flysky) on the A7105: byte 0 is 0x10 | group, then two channels of group g
// as signed 16-bit values in tenths of a percent; anything else is no data packet.
bool two_per_packet(const uint8_t *p, size_t n, RfChannels &ch) {
    if (n != 5 || (p[0] & 0xF0) != 0x10) return false;
    const unsigned group = p[0] & 0x0F;
    for (unsigned i = 0; i < 2; i++)
        ch.set(2 * group + i, static_cast<int16_t>(p[1 + 2 * i] | p[2 + 2 * i] << 8) * 10);
    ch.count = 4;
    return true;
}
constexpr RfDataDecoder TEST_TABLE[] = {{9, 1, two_per_packet}};

RadioTransaction fifo_write(std::vector<uint8_t> packet, uint8_t protocol, uint32_t ms = 3) {
    RadioTransaction t;
    t.module = 1;
    t.ms = ms;
    t.protocol = protocol;
    t.bytes = {0x05};
    t.bytes.insert(t.bytes.end(), packet.begin(), packet.end());
    return t;
}

TEST(RfData, EachDataPacketShowsEveryChannelTheReceiverHas) {
    RFDATA_UseTable(TEST_TABLE);
    RadioDecoder d;
    V lines;
    d.decode(fifo_write({0x10, 0xE8, 0x03, 0x18, 0xFC}, 9), lines);      // +100.0 %, -100.0 %
    d.decode(fifo_write({0x20, 0, 0, 0, 0}, 9), lines);                  // a bind packet: no data
    d.decode(fifo_write({0x11, 0x7D, 0x00, 0xFF, 0xFF}, 9, 9), lines);   // 12.5 %, -0.1 %
    d.decode(fifo_write({0x10, 0x00, 0x00, 0x00, 0x00}, 10, 10), lines); // another protocol
    d.decode(fifo_write({0x11, 0x00, 0x00, 0x00, 0x00}, 9, 11), lines);  // the receiver starts over
    RFDATA_UseTable({});
    EXPECT_EQ(lines, (V{
                         "3 A7105 tx 10e80318fc",
                         "3 A7105 data Flysky 100.00 -100.00 - -",
                         "3 A7105 tx 2000000000",
                         "9 A7105 tx 117d00ffff",
                         "9 A7105 data Flysky 100.00 -100.00 12.50 -0.10",
                         "10 A7105 tx 1000000000",
                         "11 A7105 tx 1100000000",
                         "11 A7105 data Flysky - - 0.00 0.00",
                     }));
}

TEST(RfData, PercentHasTwoDecimalsTruncatedTowardZero) {
    const struct {
        int32_t value;
        const char *text;
    } cases[] = {{0, "0.00"},     {10000, "100.00"},   {-10000, "-100.00"},        {-1, "-0.01"},
                 {1234, "12.34"}, {-32768, "-327.68"}, {INT32_MIN, "-21474836.48"}};
    for (const auto &c : cases) {
        char text[24];
        RFDATA_FormatPercent(c.value, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.value;
    }
    char short_buffer[4] = "xyz";
    RFDATA_FormatPercent(-10000, short_buffer, sizeof short_buffer);
    EXPECT_STREQ(short_buffer, "-10") << "cut to the buffer, still terminated";
}

} // namespace
