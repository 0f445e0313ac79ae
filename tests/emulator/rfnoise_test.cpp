// The RF environment of the CYRF6936: `rfnoise` values and noise profiles, checked through what
// the chip's RSSI register then reports on each channel.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "emulator/chips.h"
#include "emulator/host.h"
#include "emulator/rfnoise.h"
#include "firmware/config/tx.h"
#include "firmware/protocol/spi/cyrf6936.h"

namespace {

// Gives channels a noise level, singly or from a profile, and reads the result back through the
// CYRF6936 driver as the firmware would. heard() tunes the chip and returns its RSSI; a channel
// without a level of its own reads CHIPS_CYRF_NOISE_FLOOR. Levels persist between calls until they
// are cleared or a profile is loaded, so the order of calls within a test matters.
class RfNoise : public ::testing::Test {
  protected:
    void SetUp() override {
        // Transmitter is a global of the firmware, so whatever an earlier test left in it is wiped
        // first.
        memset(&Transmitter, 0, sizeof Transmitter);
        HOST_Install(&front_end);
        CHIPS_PowerOn();
    }
    // The RSSI read takes no channel, so the chip has to be tuned before it.
    static unsigned heard(unsigned channel) {
        CYRF_ConfigRFChannel(static_cast<uint8_t>(channel));
        return CYRF_ReadRSSI(false);
    }
    static bool load(const char *text, std::string *error) {
        // strlen leaves the terminating NUL out of the stream, so a text without a final line end
        // simply stops after its last digit.
        FILE *f = fmemopen(const_cast<char *>(text), strlen(text), "r");
        const bool ok = RFNOISE_LoadProfile(f, error);
        fclose(f);
        return ok;
    }
    // Emulated time stands still at 0 and sleeps return at once, so the driver's delays cost the
    // tests nothing.
    static uint32_t now() { return 0; }
    static void usleep(uint32_t) {}
    static inline const HostFrontEnd front_end = {.now_ms = now, .usleep = usleep};
};

// Takes both ends of both ranges, channels 0 and 79 with levels 31 and 0; channel 1 shows that a
// level does not spill onto its neighbour.
TEST_F(RfNoise, ValuesInTheChipsRangeAreHeardOnTheirChannelOnly) {
    std::string why;
    ASSERT_TRUE(RFNOISE_Set("0", "31", &why)) << why;
    ASSERT_TRUE(RFNOISE_Set("79", "0", &why)) << why;
    EXPECT_EQ(heard(0), 31u);
    EXPECT_EQ(heard(79), 0u);
    EXPECT_EQ(heard(1), CHIPS_CYRF_NOISE_FLOOR);
    RFNOISE_Clear();
    EXPECT_EQ(heard(0), CHIPS_CYRF_NOISE_FLOOR);
    EXPECT_EQ(heard(79), CHIPS_CYRF_NOISE_FLOOR);
}

// Each row has one bad value beside a good one, so the message must name the right one. Signs, hex
// and fractions are refused, not read in part: "+5" does not become channel 5, nor "3.5" level 3.
TEST_F(RfNoise, ValuesOutsideTheRangeAreRefusedAndChangeNothing) {
    struct Case {
        const char *channel, *level, *error;
    } const cases[] = {
        {"80", "5", "the channel '80' is not 0 to 79"},   {"-1", "5", "the channel '-1' is not 0 to 79"},
        {"+5", "5", "the channel '+5' is not 0 to 79"},   {"0x10", "5", "the channel '0x10' is not 0 to 79"},
        {"", "5", "the channel '' is not 0 to 79"},       {"5", "32", "the level '32' is not 0 to 31"},
        {"5", "1000", "the level '1000' is not 0 to 31"}, {"5", "3.5", "the level '3.5' is not 0 to 31"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.channel) + " " + c.level);
        std::string why;
        EXPECT_FALSE(RFNOISE_Set(c.channel, c.level, &why));
        EXPECT_EQ(why, c.error);
        // Nothing is cleared between rows, so a level that slipped through would also show in the
        // rows after it.
        EXPECT_EQ(heard(5), CHIPS_CYRF_NOISE_FLOOR);
    }
}

TEST_F(RfNoise, AProfileSetsItsChannelsAndLeavesTheOthersQuiet) {
    std::string why;
    // Set before the load to show that the profile replaces earlier levels instead of adding to
    // them.
    ASSERT_TRUE(RFNOISE_Set("30", "9", &why));
    ASSERT_TRUE(load("# two peaks\n20 25\r\n\n  21\t31\n60 12", &why)) << why;
    EXPECT_EQ(heard(20), 25u);
    EXPECT_EQ(heard(21), 31u);
    EXPECT_EQ(heard(60), 12u) << "the last line needs no line end";
    EXPECT_EQ(heard(30), CHIPS_CYRF_NOISE_FLOOR) << "a profile starts from a quiet band";
}

// In the first two rows "20 25" is valid and comes before the fault, yet channel 20 must read the
// floor: a failed load keeps none of the lines it had accepted. Blank and comment lines count in
// the line number.
TEST_F(RfNoise, ABadProfileLineIsNamedAndLeavesTheBandQuiet) {
    struct Case {
        const char *text, *error;
    } const cases[] = {
        {"20 25\n21\n", "line 2: expected 'CH LEVEL'"},
        {"20 25\n\n21 3 4\n", "line 3: expected 'CH LEVEL'"},
        {"# x\n99 3\n", "line 2: the channel '99' is not 0 to 79"},
        {"20 40\n", "line 1: the level '40' is not 0 to 31"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        EXPECT_FALSE(load(c.text, &why));
        EXPECT_EQ(why, c.error);
        EXPECT_EQ(heard(20), CHIPS_CYRF_NOISE_FLOOR);
    }
}

} // namespace
