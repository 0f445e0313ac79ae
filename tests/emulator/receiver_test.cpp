// The receiver on the far side: packets queued at once (rxq) and receive scripts (--rx-script),
// their checks and their timing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "emulator/chips.h"
#include "emulator/receiver.h"

namespace {

// Drives the receiver through its queue, script and tick calls, then judges the outcome by how
// many packets CHIPS_Queued counts on each chip. Script text passes through load() as an in-memory
// stream, and RECEIVER_Tick later moves the packets that have fallen due into the chips' queues.
// Queues and script outlive a single test, so the fixture powers up the chips and resets the
// receiver before each one.
bool load(const std::string &text, std::string *why) {
    // The length comes from the string rather than from strlen, so a script with a NUL inside
    // reaches the parser whole. Mode "r" never writes to the buffer, which is why the const_cast
    // does no harm.
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    const bool ok = RECEIVER_LoadScript(f, why);
    fclose(f);
    return ok;
}

class Receiver : public ::testing::Test {
  protected:
    void SetUp() override {
        CHIPS_PowerOn();
        RECEIVER_Reset();
    }
};

TEST_F(Receiver, QueuesPacketsUpToEachChipsLimits) {
    std::string why;
    EXPECT_EQ(RECEIVER_ChipByName("nrf24l01"), 3);
    EXPECT_EQ(RECEIVER_ChipByName("CC2500"), 2);
    EXPECT_EQ(RECEIVER_ChipByName("CC2501"), -1);
    EXPECT_TRUE(RECEIVER_Queue(0, "00FF10", &why)) << why;
    EXPECT_EQ(CHIPS_Queued(0), 1u);
    // The three length rows are one byte over their limit: 34 digits make 17 bytes against 16, 66
    // make 33 against 32, and 130 make 65 against 64.
    const struct {
        int chip;
        std::string hex, error;
    } bad[] = {
        {0, "", "a packet is an even number of hex digits"},
        {0, "abc", "a packet is an even number of hex digits"},
        {0, "zz", "a packet is an even number of hex digits"},
        {0, std::string(34, '0'), "the CYRF6936 receives at most 16 bytes"},
        {3, std::string(66, '0'), "the NRF24L01 receives at most 32 bytes"},
        {1, std::string(130, '0'), "a packet holds at most 64 bytes"},
    };
    for (const auto &b : bad) {
        // Cleared so that a message left by the previous row cannot pass for this one's.
        why.clear();
        EXPECT_FALSE(RECEIVER_Queue(b.chip, b.hex, &why)) << b.hex;
        EXPECT_EQ(why, b.error) << b.hex;
    }
    // Counts from what is already queued, so the refusal that follows is for the first packet
    // beyond the depth.
    for (size_t i = CHIPS_Queued(1); i < CHIPS_QUEUE_DEPTH; i++)
        ASSERT_TRUE(RECEIVER_Queue(1, "01", &why));
    EXPECT_FALSE(RECEIVER_Queue(1, "01", &why));
    EXPECT_EQ(why, "the A7105 queue is full (8 packets)");
    CHIPS_ClearQueue(1);
    EXPECT_EQ(CHIPS_Queued(1), 0u);
    EXPECT_EQ(CHIPS_Queued(0), 1u) << "another chip's queue stays";
}

TEST_F(Receiver, AScriptQueuesEachPacketAtItsMillisecond) {
    std::string why;
    // Comment, blank line, CR LF, lower-case chip name, leading spaces and a tab are all accepted.
    // Two packets share millisecond 10, so equal times are in order.
    ASSERT_TRUE(load("# receptions\n\n10 CC2500 0102\r\n10 cc2500 03\n  25\tA7105 ff\n", &why)) << why;
    RECEIVER_Tick(9);
    EXPECT_EQ(CHIPS_Queued(2), 0u);
    RECEIVER_Tick(10);
    EXPECT_EQ(CHIPS_Queued(2), 2u);
    EXPECT_EQ(CHIPS_Queued(1), 0u);
    RECEIVER_Tick(40); // a late tick takes what fell due meanwhile
    EXPECT_EQ(CHIPS_Queued(1), 1u);
    RECEIVER_Tick(41);
    EXPECT_EQ(CHIPS_Queued(1), 1u) << "each packet is queued once";
}

TEST_F(Receiver, AMalformedScriptSaysWhichLine) {
    const struct {
        std::string text, error;
    } cases[] = {
        {"10 CC2500\n", "line 1: expected 'MS CHIP HEX'"},
        {"# ok\nx CC2500 00\n", "line 2: the time is a number of milliseconds"},
        {"-1 CC2500 00\n", "line 1: the time is a number of milliseconds"},
        {"99999999999 CC2500 00\n", "line 1: the time is a number of milliseconds"},
        {"20 CC2500 00\n10 CC2500 00\n", "line 2: the times must not decrease"},
        {"1 SX1276 00\n", "line 1: the chip is CYRF6936, A7105, CC2500 or NRF24L01"},
        {"1 CYRF6936 0\n", "line 1: a packet is an even number of hex digits"},
        {std::string("1 CC2500 00\0\n", 13), "line 1: not a line of text"},
        {std::string(5000, '#') + "\n", "line 1: not a line of text"},
    };
    for (const auto &c : cases) {
        std::string why;
        EXPECT_FALSE(load(c.text, &why)) << c.text.substr(0, 40);
        EXPECT_EQ(why, c.error) << c.text.substr(0, 40);
    }
}

} // namespace
