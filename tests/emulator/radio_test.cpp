// The RF capture: transactions per chip select, the per-chip decoders turning them into radio
// events, the threaded log of the window, and the headless runner's rf command and --rf-log.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "emulator/headless/headless.h"
#include "emulator/radio.h"
#include "firmware/config/tx.h"
#include "firmware/target.h"

namespace {

using V = std::vector<std::string>;

// Builds by hand the record that one chip select would leave, so the decoders run without a bus or
// a clock. No table overrides ms, which is why the expected lines open with 7.
RadioTransaction chip(int module, std::vector<uint8_t> bytes, uint8_t config = 0, uint32_t ms = 7) {
    RadioTransaction t;
    t.module = static_cast<uint8_t>(module);
    t.bytes = std::move(bytes);
    t.config = config;
    t.ms = ms;
    return t;
}

// One decoder serves the whole list, so what it remembers from one transaction can affect the
// next, as the mode pairs below need. Each call starts with a fresh decoder, so cases cannot
// influence one another.
V decode_all(const std::vector<RadioTransaction> &ts) {
    RadioDecoder d;
    V lines;
    for (const auto &t : ts)
        d.decode(t, lines);
    return lines;
}

// The events are the complete output of all the transactions together, not one entry per
// transaction. An empty list therefore asserts that nothing at all is reported.
struct DecodeCase {
    const char *name;
    std::vector<RadioTransaction> transactions;
    V events;
};

// Comparing whole vectors makes a missing, surplus or reordered line fail. The expectation is not
// fatal, so the remaining cases still run, and the trace names the one that failed.
void check(const DecodeCase *cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(decode_all(cases[i].transactions), cases[i].events);
    }
}

// The first byte holds the register number plus flag bits: 0x80 marks a write and 0x40 steps to
// the next register after each value. So 0xC0 05 10 puts 5 in register 0, shown as channel 5, and
// 0x10 in register 1, while 0xA2 keeps all its values on one line for register 22. For power, the
// low three bits of 0x2D give 5.
TEST(RadioDecoder, Cyrf6936) {
    const DecodeCase cases[] = {
        {"channel", {chip(0, {0x80, 0x17})}, {"7 CYRF6936 channel 23"}},
        {"power: the register, then its power bits",
         {chip(0, {0x83, 0x2D})},
         {"7 CYRF6936 reg 03 2d", "7 CYRF6936 power 5"}},
        {"modes",
         {chip(0, {0x8F, 0x24}), chip(0, {0x8F, 0x28}), chip(0, {0x8F, 0x2C})},
         {"7 CYRF6936 mode off", "7 CYRF6936 mode tx", "7 CYRF6936 mode rx"}},
        {"other transaction settings are a register write",
         {chip(0, {0x8F, 0xA8})},
         {"7 CYRF6936 reg 0f a8"}},
        {"packet",
         {chip(0, {0x81, 0x03}), chip(0, {0x82, 0x40}), chip(0, {0xA0, 0x01, 0x02, 0xFE}),
          chip(0, {0x82, 0x80})},
         {"7 CYRF6936 reg 01 03", "7 CYRF6936 reg 02 40", "7 CYRF6936 tx 0102fe", "7 CYRF6936 reg 02 80"}},
        {"multi-byte register", {chip(0, {0xA2, 0x3C, 0x37, 0xCC})}, {"7 CYRF6936 reg 22 3c37cc"}},
        {"auto-increment writes successive registers",
         {chip(0, {0xC0, 0x05, 0x10})},
         {"7 CYRF6936 channel 5", "7 CYRF6936 reg 01 10"}},
        {"reads and bare addresses give nothing",
         {chip(0, {0x13, 0x00}), chip(0, {0x21, 0, 0, 0}), chip(0, {0x85}), chip(0, {})},
         {}},
    };
    check(cases, std::size(cases));
}

// A byte with the top bit set is a strobe of its own, and decoding continues with the next byte,
// so E0 05 AA BB gives a strobe and then a packet. A mode needs two writes: register 0B is
// reported and remembered, and 0C then completes the pair. 33 then 31 is tx, 31 then 33 is rx, 33
// twice is off, and a pair outside these leaves 0C as a plain register write.
TEST(RadioDecoder, A7105) {
    const DecodeCase cases[] = {
        {"channel", {chip(1, {0x0F, 0x8C})}, {"7 A7105 channel 140"}},
        {"power", {chip(1, {0x28, 0x17})}, {"7 A7105 power 23"}},
        {"strobes, then the FIFO in the same transaction",
         {chip(1, {0xE0, 0x05, 0xAA, 0xBB}), chip(1, {0xD0})},
         {"7 A7105 strobe e0", "7 A7105 tx aabb", "7 A7105 strobe d0"}},
        {"modes from the pin pair",
         {chip(1, {0x0B, 0x33}), chip(1, {0x0C, 0x31}), chip(1, {0x0B, 0x31}), chip(1, {0x0C, 0x33}),
          chip(1, {0x0B, 0x33}), chip(1, {0x0C, 0x33})},
         {"7 A7105 reg 0b 33", "7 A7105 mode tx", "7 A7105 reg 0b 31", "7 A7105 mode rx", "7 A7105 reg 0b 33",
          "7 A7105 mode off"}},
        {"GIO2 before any GIO1, or an unknown pair, is a register write",
         {chip(1, {0x0C, 0x31}), chip(1, {0x0B, 0x31}), chip(1, {0x0C, 0x31}), chip(1, {0x0B, 0x01}),
          chip(1, {0x0C, 0x33})},
         {"7 A7105 reg 0c 31", "7 A7105 reg 0b 31", "7 A7105 reg 0c 31", "7 A7105 reg 0b 01",
          "7 A7105 reg 0c 33"}},
        {"id", {chip(1, {0x06, 0x54, 0x75, 0xC5, 0x2A})}, {"7 A7105 reg 06 5475c52a"}},
        {"reset and other registers",
         {chip(1, {0x00, 0x00}), chip(1, {0x11, 0x4B})},
         {"7 A7105 reg 00 00", "7 A7105 reg 11 4b"}},
        {"reads give nothing", {chip(1, {0x50}), chip(1, {0x45})}, {}},
    };
    check(cases, std::size(cases));
}

// Here 0x40 asks for a burst and 0x80 for a read. The burst 48 05 FF 00 4E starts at register 08
// and so reaches 0A with the value 0, reported as channel 0. Without the burst bit each value is
// followed by a new header, and a strobe takes no value. BD is still strobe 3d despite its read
// bit, but F5, with both bits set, is a read.
TEST(RadioDecoder, Cc2500) {
    const DecodeCase cases[] = {
        {"channel", {chip(2, {0x0A, 0x2A})}, {"7 CC2500 channel 42"}},
        {"power", {chip(2, {0x3E, 0xFE})}, {"7 CC2500 power 254"}},
        {"packet",
         {chip(2, {0x3B}), chip(2, {0x7F, 0x11, 0x22}), chip(2, {0x35})},
         {"7 CC2500 strobe 3b", "7 CC2500 tx 1122", "7 CC2500 strobe 35"}},
        {"modes from the GDO pair",
         {chip(2, {0x00, 0x2F}), chip(2, {0x02, 0x6F}), chip(2, {0x00, 0x6F}), chip(2, {0x02, 0x2F}),
          chip(2, {0x00, 0x2F}), chip(2, {0x02, 0x2F})},
         {"7 CC2500 reg 00 2f", "7 CC2500 mode tx", "7 CC2500 reg 00 6f", "7 CC2500 mode rx",
          "7 CC2500 reg 00 2f", "7 CC2500 mode off"}},
        {"the configuration byte swaps the outputs",
         {chip(2, {0x00, 0x6F}, 1), chip(2, {0x02, 0x2F}, 1), chip(2, {0x00, 0x2F}, 1),
          chip(2, {0x02, 0x6F}, 1)},
         {"7 CC2500 reg 00 6f", "7 CC2500 mode tx", "7 CC2500 reg 00 2f", "7 CC2500 mode rx"}},
        {"burst writes give one event per register",
         {chip(2, {0x48, 0x05, 0xFF, 0x00, 0x4E})},
         {"7 CC2500 reg 08 05", "7 CC2500 reg 09 ff", "7 CC2500 channel 0", "7 CC2500 reg 0b 4e"}},
        {"single accesses follow one another",
         {chip(2, {0x0A, 0x03, 0x36, 0x0D, 0x5C})},
         {"7 CC2500 channel 3", "7 CC2500 strobe 36", "7 CC2500 reg 0d 5c"}},
        {"power table burst", {chip(2, {0x7E, 0x00, 0xFE})}, {"7 CC2500 reg 3e 00fe"}},
        {"reads give nothing; strobes with the read bit are strobes",
         {chip(2, {0x8E, 0x00}), chip(2, {0xFF, 0, 0}), chip(2, {0xF5, 0x00}), chip(2, {0xBD})},
         {"7 CC2500 strobe 3d"}},
    };
    check(cases, std::size(cases));
}

// Register writes are 0x20 plus the register number, so 0x25 addresses register 05 and 0x4C gives
// channel 76. Several values after one header stay on one line, as the address case shows. The
// three payload commands all give the same tx line, without telling them apart.
TEST(RadioDecoder, Nrf24l01) {
    const DecodeCase cases[] = {
        {"channel", {chip(3, {0x25, 0x4C})}, {"7 NRF24L01 channel 76"}},
        {"power: the register, then its amplifier level",
         {chip(3, {0x26, 0x27})},
         {"7 NRF24L01 reg 06 27", "7 NRF24L01 power 3"}},
        {"modes",
         {chip(3, {0x20, 0x0E}), chip(3, {0x20, 0x0F}), chip(3, {0x20, 0x08})},
         {"7 NRF24L01 mode tx", "7 NRF24L01 mode rx", "7 NRF24L01 mode off"}},
        {"other configurations are register writes", {chip(3, {0x20, 0x0A})}, {"7 NRF24L01 reg 00 0a"}},
        {"payloads",
         {chip(3, {0xA0, 0x01, 0x02}), chip(3, {0xB0, 0x03}), chip(3, {0xA9, 0x04})},
         {"7 NRF24L01 tx 0102", "7 NRF24L01 tx 03", "7 NRF24L01 tx 04"}},
        {"address", {chip(3, {0x30, 0x66, 0x88, 0x68})}, {"7 NRF24L01 reg 10 668868"}},
        {"strobes, with data when the command carries some",
         {chip(3, {0xE1}), chip(3, {0xE2}), chip(3, {0xFF}), chip(3, {0x50, 0x73})},
         {"7 NRF24L01 strobe e1", "7 NRF24L01 strobe e2", "7 NRF24L01 strobe ff", "7 NRF24L01 strobe 50 73"}},
        {"reads give nothing", {chip(3, {0x07, 0xFF}), chip(3, {0x61, 0xFF}), chip(3, {0x60, 0xFF})}, {}},
    };
    check(cases, std::size(cases));
}

// A switch record has a text form, mask first and then value in hex, but the decoder stays silent
// on it. Transaction listings can therefore hold entries that have no matching event.
TEST(RadioDecoder, SwitchRecordsGiveNoEvents) {
    RadioTransaction t;
    t.kind = RadioTransaction::SWITCH;
    t.mask = 0x8F;
    t.value = 0x8E;
    EXPECT_EQ(decode_all({t}), V{});
    EXPECT_EQ(RADIO_FormatTransaction(t), "switch 8f 8e");
}

// The capture driven through the hardware functions, on the headless clock.
class Capture : public ::testing::Test {
  protected:
    // Zeroing Transmitter also zeroes the module configuration bytes, one of which changes how
    // module 2's modes decode. Installing the headless host puts the emulated clock at 0 ms, which
    // the expected times count from.
    void SetUp() override {
        memset(&Transmitter, 0, sizeof Transmitter);
        HEADLESS_Install(nullptr, nullptr);
    }
    // Sends one complete transaction. PROTOSPI_xfer names no chip: the select decides which record
    // the byte joins, and the deselect ends that record.
    static void send(int module, std::initializer_list<uint8_t> bytes) {
        SPI_ProtoSelect(module, true);
        for (uint8_t b : bytes)
            PROTOSPI_xfer(b);
        SPI_ProtoSelect(module, false);
    }
};

// Two ticks separate the first transaction from the others, hence the times 0 and 2. The stray
// bytes and selects further down must leave no trace in either list.
TEST_F(Capture, RecordsEachTransactionPerChipSelectWithTheEmulatedTime) {
    RadioCaptureOptions o;
    o.keep_events = o.keep_transactions = true;
    RADIO_CaptureStart(o);
    send(0, {0x80, 0x05});
    HEADLESS_Tick();
    HEADLESS_Tick();
    // Interleaved selects keep their own bytes; a byte with nothing selected goes nowhere.
    SPI_ProtoSelect(2, true);
    PROTOSPI_xfer(0x0A);
    SPI_ProtoSelect(3, true);
    // Module 2 is still selected, so this byte joins both records: module 2 ends with 0a25 and
    // module 3 with 25.
    PROTOSPI_xfer(0x25);
    SPI_ProtoSelect(2, false);
    SPI_ProtoSelect(3, false);
    PROTOSPI_xfer(0x77);
    // The switch is kept as a transaction, in order after the chips' records, although it yields
    // no event.
    EXPECT_EQ(SPI_ConfigSwitch(0x0F, 0x0E), 1);
    SPI_ProtoSelect(1, false); // deselect without select: nothing
    SPI_ProtoSelect(9, true);  // no such chip
    PROTOSPI_xfer(0x01);
    SPI_ProtoSelect(9, false);

    const auto ts = RADIO_TakeTransactions();
    V got;
    for (const auto &t : ts)
        got.push_back(std::to_string(t.ms) + " " + RADIO_FormatTransaction(t));
    EXPECT_EQ(got, (V{"0 CYRF6936 8005", "2 CC2500 0a25", "2 NRF24L01 25", "2 switch 0f 0e"}));
    // Taking the transactions first leaves the events in place, as the two are held separately.
    // Module 3 contributes nothing because 25 is a register address without a value, while module
    // 2's 0a25 is channel 37.
    EXPECT_EQ(RADIO_TakeEvents(), "0 CYRF6936 channel 5\n2 CC2500 channel 37\n");
    EXPECT_EQ(RADIO_TakeEvents(), "") << "taking clears";
    EXPECT_TRUE(RADIO_TakeTransactions().empty());
}

TEST_F(Capture, UnselectedBusEchoesAndLongTransactionsKeepTheirStart) {
    RadioCaptureOptions o;
    o.keep_transactions = true;
    RADIO_CaptureStart(o);
    EXPECT_EQ(PROTOSPI_xfer(0x5A), 0x5A) << "nothing selected: the byte comes back";
    EXPECT_EQ(PROTOSPI_read3wire(), 0);
    SPI_ProtoSelect(2, true);
    PROTOSPI_xfer(0x7F);
    // With the 0x7F already sent, this passes the limit by 51 bytes. The surplus must be cut off
    // without splitting the record in two.
    for (unsigned i = 0; i < RADIO_MAX_BYTES + 50; i++)
        PROTOSPI_xfer(static_cast<uint8_t>(i));
    SPI_ProtoSelect(2, false);
    const auto ts = RADIO_TakeTransactions();
    ASSERT_EQ(ts.size(), 1u);
    ASSERT_EQ(ts[0].bytes.size(), RADIO_MAX_BYTES);
    EXPECT_EQ(ts[0].bytes[0], 0x7F);
    // The counter bytes sit one place after their value because 0x7F occupies index 0, so the last
    // kept index, RADIO_MAX_BYTES - 1, holds the low byte of RADIO_MAX_BYTES - 2.
    EXPECT_EQ(ts[0].bytes[RADIO_MAX_BYTES - 1], static_cast<uint8_t>(RADIO_MAX_BYTES - 2));
}

// The transaction goes out before the capture starts, and both lists must still be empty once it
// has started.
TEST_F(Capture, CaptureOffRecordsNothing) {
    send(0, {0x80, 0x05});
    RadioCaptureOptions o;
    o.keep_events = o.keep_transactions = true;
    RADIO_CaptureStart(o);
    EXPECT_TRUE(RADIO_TakeTransactions().empty());
    EXPECT_EQ(RADIO_TakeEvents(), "");
}

TEST_F(Capture, CC2500DecodingUsesTheConfigurationByteOfItsTime) {
    RadioCaptureOptions o;
    o.keep_events = true;
    RADIO_CaptureStart(o);
    // Set after the capture has started, so a value read once at the start would be stale. With
    // configuration 0 the same two writes, 6F then 2F, would decode as rx instead of tx.
    Transmitter.module_config[2] = 1;
    send(2, {0x00, 0x6F});
    send(2, {0x02, 0x2F});
    EXPECT_EQ(RADIO_TakeEvents(), "0 CC2500 reg 00 6f\n0 CC2500 mode tx\n");
}

// Returns the whole content of a stream that was just written. The flush and rewind are required
// between writing and reading on the same FILE. The stream stays open, and closing it is left to
// the caller.
std::string slurp(FILE *f) {
    fflush(f);
    rewind(f);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    return s;
}

TEST_F(Capture, SyncLogGetsEveryEvent) {
    FILE *log = tmpfile();
    ASSERT_TRUE(log);
    RadioCaptureOptions o;
    o.keep_events = true;
    o.log = log;
    RADIO_CaptureStart(o);
    send(3, {0x25, 0x10});
    // Emptying the kept events between the two sends must not take anything away from the log,
    // which still has to show both lines.
    RADIO_TakeEvents();
    HEADLESS_Tick();
    send(3, {0xA0, 0xDE, 0xAD});
    RADIO_CaptureStop();
    EXPECT_EQ(slurp(log), "0 NRF24L01 channel 16\n1 NRF24L01 tx dead\n");
    fclose(log);
}

// The tx mode line appears only if the 0B write is decoded before the 0C write, so the comparison
// checks the decoder's state on the writer thread as well as the order of lines.
TEST_F(Capture, ThreadedLogDecodesInOrderOnTheWriterThread) {
    FILE *log = tmpfile();
    ASSERT_TRUE(log);
    RadioCaptureOptions o;
    o.log = log;
    o.threaded = true;
    RADIO_CaptureStart(o);
    std::string expected;
    // Fewer transactions than the ring holds, so none can be lost however late the writer runs.
    for (int i = 0; i < 1000; i++) {
        send(0, {0x80, static_cast<uint8_t>(i % 80)});
        // The clock ticks after every tenth round, so round 85 is stamped 8 ms and, with channels
        // wrapping at 80, shows channel 5.
        expected += std::to_string(i / 10) + " CYRF6936 channel " + std::to_string(i % 80) + "\n";
        send(1, {0x0B, 0x33});
        expected += std::to_string(i / 10) + " A7105 reg 0b 33\n";
        send(1, {0x0C, 0x31});
        expected += std::to_string(i / 10) + " A7105 mode tx\n";
        if (i % 10 == 9) HEADLESS_Tick();
    }
    // Stopping has to come before the log is read: by the time it returns, the writer must have
    // put out everything still queued.
    RADIO_CaptureStop();
    EXPECT_EQ(slurp(log), expected);
    EXPECT_EQ(RADIO_TakeEvents(), "") << "the window keeps no events for rf";
    fclose(log);
}

// The trainer connector's pulse trains and the joystick's reports, headless and in the window's
// threaded log: one line each, in order with the chip events, never among the kept transactions.
TEST_F(Capture, PulseTrainsAndJoystickReportsGetTheirLines) {
    // A pulse train ends at its first zero. The array has room for one pulse more than is
    // recorded, plus that zero, so the cut comes from the limit and not from the terminator.
    volatile uint16_t pulses[RADIO_MAX_PPM_PULSES + 2];
    for (unsigned i = 0; i <= RADIO_MAX_PPM_PULSES; i++)
        pulses[i] = static_cast<uint16_t>(1000 + i);
    pulses[RADIO_MAX_PPM_PULSES + 1] = 0;
    std::string cut = "0 PPM frame";
    for (unsigned i = 0; i < RADIO_MAX_PPM_PULSES; i++)
        cut += " " + std::to_string(1000 + i);
    const int8_t report[9] = {100, -127, 0, 127, -1, 0, 0, 0, 5};
    // 65535 is an ordinary pulse length here; only the zero ends the list.
    const volatile uint16_t three[4] = {1500, 700, 65535, 0};
    const std::string expected = "0 PPM frame 1500 700 65535\n0 CYRF6936 channel 5\n"
                                 "1 USBHID report 100 -127 0 127 -1 0 0 0 5\n" +
                                 cut + "\n";
    // The same sequence runs for both captures, so kept events and the threaded log are held to
    // one expected text. The last line is stamped 0 again because the clock is reset in between.
    auto run = [&] {
        RADIO_PpmFrame(three);
        send(0, {0x80, 0x05});
        HEADLESS_Tick();
        RADIO_HidReport(report, 9);
        HEADLESS_Install(nullptr, nullptr); // back to 0 ms
        RADIO_PpmFrame(pulses);             // more pulses than recorded: the first ones
    };
    RadioCaptureOptions o;
    o.keep_events = o.keep_transactions = true;
    RADIO_CaptureStart(o);
    run();
    EXPECT_EQ(RADIO_TakeEvents(), expected);
    // Of the records made by run(), only the chip transaction counts; the two pulse trains and the
    // joystick report appear as events alone.
    EXPECT_EQ(RADIO_TakeTransactions().size(), 1u);

    FILE *log = tmpfile();
    ASSERT_TRUE(log);
    RadioCaptureOptions w;
    w.log = log;
    w.threaded = true;
    HEADLESS_Install(nullptr, nullptr);
    RADIO_CaptureStart(w);
    run();
    RADIO_CaptureStop();
    EXPECT_EQ(slurp(log), expected);
    fclose(log);
}

TEST_F(Capture, EventsBeyondTheLimitAreCountedNotKept) {
    RadioCaptureOptions o;
    o.keep_events = true;
    RADIO_CaptureStart(o);
    // A CC2500 burst of 255 bytes gives one event per register written.
    std::vector<uint8_t> burst(256, 0x11);
    // Burst header starting at register 10; the 255 bytes after it are the values.
    burst[0] = 0x40 | 0x10;
    const size_t per = burst.size() - 1;
    const size_t fit = RADIO_MAX_PENDING_EVENTS / per;
    // Runs fit + 1 times: the first fit bursts stay within the limit and the last one exceeds it.
    // That burst is dropped whole, even where part would fit. With a limit of 1000, for example,
    // three bursts would keep 765 events and the fourth would count as 255 dropped.
    for (size_t i = 0; i <= fit; i++) {
        SPI_ProtoSelect(2, true);
        for (uint8_t b : burst)
            PROTOSPI_xfer(b);
        SPI_ProtoSelect(2, false);
    }
    FILE *out = tmpfile();
    ASSERT_TRUE(out);
    RADIO_PrintEvents(out);
    const std::string text = slurp(out);
    fclose(out);
    size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    // The extra line is the note about dropped events, printed after the kept ones.
    EXPECT_EQ(lines, fit * per + 1);
    // Searching from size - 2 skips the newline that ends the text and finds the one before the
    // last line, so the substring is exactly that last line.
    EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1),
              "# " + std::to_string(per) + " more events dropped\n");

    // After an rf the events are kept again.
    send(2, {0x0A, 0x07});
    out = tmpfile();
    // The earlier print cleared the drop count along with the events, so no note follows this
    // line.
    RADIO_PrintEvents(out);
    EXPECT_EQ(slurp(out), "0 CC2500 channel 7\n");
    fclose(out);
}

TEST_F(Capture, EventsKeptWithoutALogMatchTheLogOfTheSameTransactions) {
    // Without a log the records wait undecoded for rf; past a bound they are decoded early. Either way rf
    // must show what a log shows: every line, in order, with the decoder's state (here the transmit-enable
    // line set before the bound) carried across.
    auto run = [](RadioCaptureOptions o) {
        RADIO_CaptureStart(o);
        std::string events;
        send(2, {0x00, 0x2F}); // IOCFG2: transmit enable low
        std::vector<uint8_t> burst(256);
        burst[0] = 0x7F; // a FIFO burst: one tx line each
        for (unsigned i = 0; i < 700; i++) {
            // The round number goes into the payload, low byte first, so every tx line is
            // different and a lost or swapped one shows. Round 300, for example, starts 2c01.
            burst[1] = static_cast<uint8_t>(i);
            burst[2] = static_cast<uint8_t>(i >> 8);
            SPI_ProtoSelect(2, true);
            for (uint8_t b : burst)
                PROTOSPI_xfer(b);
            SPI_ProtoSelect(2, false);
            // Takes events part way through, so the joined text also shows that nothing is lost or
            // repeated at a take.
            if (i == 100) events += RADIO_TakeEvents();
        }
        // This becomes a mode line only together with the 2F written to register 00 before the 700
        // bursts. If early decoding or the take in between reset the decoder, a plain register
        // line would appear instead.
        send(2, {0x02, 0x6F}); // IOCFG0: receive enable high, so the chip transmits
        events += RADIO_TakeEvents();
        RADIO_CaptureStop();
        return events;
    };
    FILE *log = tmpfile();
    ASSERT_TRUE(log);
    RadioCaptureOptions logged;
    logged.keep_events = true;
    logged.log = log;
    const std::string with_log = run(logged);
    const std::string logged_text = slurp(log);
    fclose(log);
    RadioCaptureOptions kept;
    kept.keep_events = true;
    // Low enough to be passed many times during the 700 bursts of 256 bytes, so early decoding
    // happens repeatedly and not just once.
    kept.deferred_limit = 10000; // about 40 transactions
    const std::string without_log = run(kept);
    EXPECT_EQ(with_log, logged_text);
    // One register line, 700 packets and the final mode line.
    EXPECT_EQ(std::count(without_log.begin(), without_log.end(), '\n'), 702);
    EXPECT_TRUE(without_log.ends_with("\n0 CC2500 mode tx\n"));
    // Compared as a boolean because each packet line carries 510 hex digits; a mismatch then
    // prints the message and not both texts.
    EXPECT_TRUE(without_log == with_log) << "the events differ from the log's lines";
}

TEST_F(Capture, ResponderAnswersInPlaceOfTheEcho) {
    // Holds what the responder was last called with. The initial values differ from what the calls
    // below should leave, so a responder that never ran is noticed.
    struct Seen {
        int module = -2;
        unsigned count = 0;
        bool three_wire = false;
    } seen;
    RADIO_SetResponder(
        [](void *ctx, int module, uint8_t byte, const uint8_t *sent, unsigned count,
           bool three_wire) -> uint8_t {
            auto &s = *static_cast<Seen *>(ctx);
            s.module = module;
            s.count = count;
            s.three_wire = three_wire;
            // On an ordinary transfer the new byte is already the last entry of sent, so count is
            // at least 1. A three-wire read sends no byte, and the short circuit keeps it from
            // indexing sent.
            EXPECT_TRUE(three_wire || sent[count - 1] == byte);
            return static_cast<uint8_t>(three_wire ? 0x9E : byte + 1);
        },
        &seen);
    SPI_ProtoSelect(1, true);
    EXPECT_EQ(PROTOSPI_xfer(0x50), 0x51);
    EXPECT_EQ(seen.module, 1);
    EXPECT_EQ(seen.count, 1u);
    EXPECT_EQ(PROTOSPI_read3wire(), 0x9E);
    EXPECT_TRUE(seen.three_wire);
    SPI_ProtoSelect(1, false);
    // The responder holds a pointer to the local seen, so it has to be removed before the test
    // returns. The transfer after it confirms that the plain echo is back.
    RADIO_SetResponder(nullptr, nullptr);
    EXPECT_EQ(PROTOSPI_xfer(0x50), 0x50);
}

// The runner itself: rf in a script and --rf-log, from a start directory of our own.

// The emulator binary: QV_BINARY, else the build directory's, above the tests' working directory.
std::string emulator_binary() {
    // The variable is taken as given. The fallback goes through realpath, which fails when the
    // file does not exist, and the resulting empty string is what the test asserts against. An
    // absolute path is needed because the command changes directory first.
    if (const char *b = getenv("QV_BINARY")) return b;
    char path[PATH_MAX];
    return realpath("../emu_voza7d", path) ? path : "";
}

// Runs the emulator with dir as its working directory, so relative names in args, such as rf.log,
// end up there. Standard error is merged into the returned text, which lets error messages be
// searched too. The status is the raw value from pclose, so an exact exit code has to be extracted
// with WEXITSTATUS.
std::string run_emulator(const std::string &dir, const std::string &args, const std::string &script,
                         int *status) {
    const std::string binary = emulator_binary();
    // The temporary stream is closed at the end of this statement, so the script is completely
    // written before the emulator opens it.
    std::ofstream(dir + "/script.txt") << script;
    const std::string cmd =
        "cd '" + dir + "' && '" + binary + "' --headless --script script.txt " + args + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    *status = pclose(p);
    return out;
}

TEST(RadioRunner, RfCommandAndLogOption) {
    ASSERT_FALSE(emulator_binary().empty()) << "no emulator binary: set QV_BINARY";
    // A writable array, because mkdtemp replaces the X characters in place with the name it
    // created.
    char tmpl[] = "/tmp/qv_radio_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string dir = tmpl;
    int status = -1;
    // Nothing in the tree transmits yet: rf prints nothing, and the log is made, empty, in the
    // start directory.
    std::string out = run_emulator(dir, "--rf-log rf.log", "wait 200\nrf\ntime\n", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("time: 200"), std::string::npos) << out;
    EXPECT_EQ(out.find(" tx "), std::string::npos) << out;
    // Opening succeeds only if the file exists, so this shows that the option creates the log even
    // when there is nothing to write.
    std::ifstream log(dir + "/rf.log");
    EXPECT_TRUE(log.good());

    // A wrong argument count must fail the whole run, not merely print a message.
    out = run_emulator(dir, "", "rf x\n", &status);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("'rf' takes 0 arguments"), std::string::npos) << out;

    // The script is empty, so the failure can only come from opening the log, whose directory does
    // not exist.
    out = run_emulator(dir, "--rf-log no/such/dir/rf.log", "", &status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(out.find("cannot write the RF log 'no/such/dir/rf.log'"), std::string::npos) << out;
    (void)!std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace
