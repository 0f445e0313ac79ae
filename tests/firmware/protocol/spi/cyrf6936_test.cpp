// The CYRF6936 driver against the exact bytes it clocks out on its chip select.
#include "spi_capture.h"

#include "emulator/chips.h"
#include "firmware/protocol/spi/cyrf6936.h"
#include "firmware/protocol/spi/spi.h"
#include "firmware/target.h"

namespace {

using Cyrf = SpiCapture;
using V = std::vector<std::string>;

const uint8_t SOP[8] = {0x3C, 0x37, 0xCC, 0x91, 0xE2, 0xF8, 0xCC, 0x91};
const uint8_t PACKET[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                            0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

TEST_F(Cyrf, OperationsClockOutTheirRegisterSequences) {
    uint8_t buf[16];
    const SpiCase cases[] = {
        {"write register", [] { CYRF_WriteRegister(0x06, 0x4A); }, {"CYRF6936 864a"}},
        {"read register",
         [] { EXPECT_EQ(CYRF_ReadRegister(0x13), CHIPS_CYRF_NOISE_FLOOR); },
         {"CYRF6936 1300"}},
        {"channel", [] { CYRF_ConfigRFChannel(0x4F); }, {"CYRF6936 804f"}},
        {"crc seed low then high", [] { CYRF_ConfigCRCSeed(0x1234); }, {"CYRF6936 9534", "CYRF6936 9612"}},
        {"sop code", [] { CYRF_ConfigSOPCode(SOP); }, {"CYRF6936 a23c37cc91e2f8cc91"}},
        {"data code", [] { CYRF_ConfigDataCode(SOP, 4); }, {"CYRF6936 a33c37cc91"}},
        {"preamble low byte first", [] { CYRF_WritePreamble(0x333304); }, {"CYRF6936 a4043333"}},
        {"start receive", [] { CYRF_StartReceive(); }, {"CYRF6936 8580"}},
        {"packet of 3",
         [] { CYRF_WriteDataPacketLen(PACKET + 1, 3); },
         {"CYRF6936 8103", "CYRF6936 8240", "CYRF6936 a0112233", "CYRF6936 8280"}},
        {"packet of 16",
         [] { CYRF_WriteDataPacket(PACKET); },
         {"CYRF6936 8110", "CYRF6936 8240", "CYRF6936 a000112233445566778899aabbccddeeff", "CYRF6936 8280"}},
        {"read packet", [&] { CYRF_ReadDataPacketLen(buf, 4); }, {"CYRF6936 2100000000"}},
        {"rssi", [] { CYRF_ReadRSSI(false); }, {"CYRF6936 1300"}},
        {"rssi with dummy read", [] { CYRF_ReadRSSI(true); }, {"CYRF6936 1300", "CYRF6936 1300"}},
        {"power keeps the other bits", [] { CYRF_SetPower(5); }, {"CYRF6936 0300", "CYRF6936 8305"}},
        {"power above 7 keeps bits 0-2", [] { CYRF_SetPower(0x0E); }, {"CYRF6936 0300", "CYRF6936 8306"}},
        {"mfg id",
         [&] { CYRF_GetMfgData(buf); },
         {"CYRF6936 a5ff", "CYRF6936 25000000000000", "CYRF6936 a500"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.op), c.expected);
    }
}

// Answers reads like a chip that holds `value` in every register.
uint8_t constant_chip(void *value, int, uint8_t, const uint8_t *, unsigned count, bool) {
    return count >= 2 ? *static_cast<uint8_t *>(value) : 0;
}

TEST_F(Cyrf, SetPowerReplacesOnlyThePowerBits) {
    uint8_t tx_cfg = 0x2F;
    RADIO_SetResponder(constant_chip, &tx_cfg);
    EXPECT_EQ(run([] { CYRF_SetPower(2); }), (V{"CYRF6936 0300", "CYRF6936 832a"}));
}

TEST_F(Cyrf, RssiRereadsAValueLatchedAtStartOfPacket) {
    uint8_t rssi = 0x80 | 0x35;
    RADIO_SetResponder(constant_chip, &rssi);
    uint8_t got = 0;
    EXPECT_EQ(run([&] { got = CYRF_ReadRSSI(false); }), (V{"CYRF6936 1300", "CYRF6936 1300"}));
    EXPECT_EQ(got, 0x15);
    rssi = 0x2E;
    EXPECT_EQ(run([&] { got = CYRF_ReadRSSI(true); }), (V{"CYRF6936 1300", "CYRF6936 1300"}));
    EXPECT_EQ(got, 0x0E);
}

// The amplifier switching of the module variants chosen by the enable pin word.
TEST_F(Cyrf, SetTxRxModeSwitchesTheAmplifiersOfEachModuleVariant) {
    struct Case {
        const char *name;
        ModulePin pin;
        V off, tx, rx;
    };
    const Case cases[] = {
        {"ordinary pin",
         {0xBBBBBBBB, 0x1000},
         {"CYRF6936 8f24", "CYRF6936 8e00"},
         {"CYRF6936 8f28", "CYRF6936 8e80"},
         {"CYRF6936 8f2c", "CYRF6936 8e20"}},
        {"ordinary port with a variant-like pin word",
         {0xBBBBBBBB, 0x0100},
         {"CYRF6936 8f24", "CYRF6936 8e00"},
         {"CYRF6936 8f28", "CYRF6936 8e80"},
         {"CYRF6936 8f2c", "CYRF6936 8e20"}},
        {"switch, variant 1",
         {SWITCH_PORT, 0x0101},
         {"CYRF6936 8f24", "CYRF6936 8d00", "switch 0f 0e"},
         {"CYRF6936 8f28", "CYRF6936 8d40", "switch 8f 8e"},
         {"CYRF6936 8f2c", "CYRF6936 8d00", "switch 0f 0e"}},
        {"switch, variant 2",
         {SWITCH_PORT, 0x0201},
         {"CYRF6936 8f24", "CYRF6936 8e00"},
         {"CYRF6936 8f28", "CYRF6936 8e20"},
         {"CYRF6936 8f2c", "CYRF6936 8e80"}},
        {"switch, other variant",
         {SWITCH_PORT, 0x0301},
         {"CYRF6936 8f24", "CYRF6936 8e00"},
         {"CYRF6936 8f28", "CYRF6936 8e80"},
         {"CYRF6936 8f2c", "CYRF6936 8e20"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Transmitter.module_enable[MODULE_CYRF6936] = c.pin;
        EXPECT_EQ(run([] { CYRF_SetTxRxMode(RADIO_MODE_OFF); }), c.off);
        EXPECT_EQ(run([] { CYRF_SetTxRxMode(RADIO_MODE_TX); }), c.tx);
        EXPECT_EQ(run([] { CYRF_SetTxRxMode(RADIO_MODE_RX); }), c.rx);
    }
    // A mode the drivers do not know switches off rather than index past the tables.
    Transmitter.module_enable[MODULE_CYRF6936] = {0xBBBBBBBB, 0x1000};
    EXPECT_EQ(run([] { CYRF_SetTxRxMode(7); }), (V{"CYRF6936 8f24", "CYRF6936 8e00"}));
}

TEST_F(Cyrf, MfgDataComesFromTheSerialNumberWhenTheHardwareFileSetsAnId) {
    Transmitter.txid = 0x12345678;
    uint8_t id[6] = {}, serial[6] = {};
    MCU_SerialNumber(serial, 6);
    EXPECT_EQ(run([&] { CYRF_GetMfgData(id); }), V{});
    EXPECT_EQ(0, memcmp(id, serial, 6));
}

TEST_F(Cyrf, ResetSequenceAndPresence) {
    const V sequence = {"CYRF6936 9d01", "wait 200",      "CYRF6936 8cc0", "CYRF6936 8d04",
                        "CYRF6936 8f24", "CYRF6936 8e00", "CYRF6936 1000"};
    int r = -1;
    EXPECT_EQ(run([&] { r = CYRF_Reset(); }), sequence);
    EXPECT_EQ(r, 1) << "the desktop reports every chip present";

    // Where the hardware asks the chip, the framing register's reset value 0xA5 decides.
    RADIO_SetPresence(MODULE_CYRF6936, RADIO_CHIP_AS_READ);
    CYRF_WriteRegister(0x10, 0xA4);
    EXPECT_EQ(CYRF_Reset(), 1) << "the chip model's software reset restores 0xA5";
    uint8_t framing = 0xA5;
    RADIO_SetResponder(constant_chip, &framing);
    EXPECT_EQ(CYRF_Reset(), 1);
    framing = 0xA4;
    EXPECT_EQ(CYRF_Reset(), 0);
    RADIO_SetPresence(MODULE_CYRF6936, RADIO_CHIP_ABSENT);
    framing = 0xA5;
    EXPECT_EQ(CYRF_Reset(), 0);
}

// A band of 80 channels with a noise level each; reads of RX_CTRL show the receiver running or not.
struct Band {
    uint8_t channel = 0;
    uint8_t noise[80] = {};
    bool receiving = false;
};

uint8_t band_chip(void *context, int, uint8_t, const uint8_t *sent, unsigned count, bool) {
    Band &b = *static_cast<Band *>(context);
    if (count == 2 && sent[0] == 0x80) b.channel = sent[1];
    if (count == 2 && sent[0] == 0x13) return b.noise[b.channel];
    if (count == 2 && sent[0] == 0x05) return b.receiving ? 0x80 : 0;
    return sent[count - 1];
}

TEST_F(Cyrf, FindBestChannelsScansEveryChannel) {
    V expected = {"CYRF6936 9500", "CYRF6936 9600", "CYRF6936 8f2c", "CYRF6936 8e20", "wait 1000"};
    // The receiver started on the first channel keeps running (nothing arrives), so RX_GO reads
    // back set on every later one.
    for (int c = 0; c < 80; c++) {
        char ch[32];
        snprintf(ch, sizeof ch, "CYRF6936 80%02x", c);
        expected.insert(expected.end(), {ch, "wait 270", "CYRF6936 0500"});
        if (c == 0) expected.insert(expected.end(), {"CYRF6936 8580", "wait 10", "CYRF6936 1300", "wait 15"});
        expected.push_back("CYRF6936 1300");
    }
    expected.push_back("CYRF6936 8f28");
    expected.push_back("CYRF6936 8e80");
    uint8_t list[2];
    EXPECT_EQ(run([&] { CYRF_FindBestChannels(list, 2, 1, 10, 20); }), expected);

    // A receiver already running is not restarted.
    Band band;
    band.receiving = true;
    RADIO_SetResponder(band_chip, &band);
    const V scan = run([&] { CYRF_FindBestChannels(list, 2, 1, 10, 20); });
    ASSERT_EQ(scan.size(), 5u + 80 * 4 + 2);
    EXPECT_EQ(V(scan.begin() + 5, scan.begin() + 9),
              (V{"CYRF6936 8000", "wait 270", "CYRF6936 0500", "CYRF6936 1300"}));
}

TEST_F(Cyrf, FindBestChannelsPicksTheQuietestChannelsApart) {
    Band band;
    for (int c = 0; c < 80; c++)
        band.noise[c] = 20;
    band.noise[30] = 3;
    band.noise[31] = 1; // quietest, but next to the first pick's neighbour
    band.noise[33] = 1;
    band.noise[50] = 2;
    band.noise[52] = 2; // tie with 50: the lower channel wins
    band.noise[2] = 0;  // below the lowest channel searched
    band.noise[79] = 0; // at or above max
    RADIO_SetResponder(band_chip, &band);

    uint8_t list[4] = {9, 9, 9, 9};
    CYRF_FindBestChannels(list, 4, 3, 10, 79);
    // 31 first (ties with 33, lower wins), which excludes 28..33; 50 (ties with 52), excluding
    // 47..52; then the start of the range, 10, excluding 7..12; then the lowest channel left.
    EXPECT_EQ(std::vector<int>(list, list + 4), (std::vector<int>{31, 50, 10, 13}));
}

TEST_F(Cyrf, FindBestChannelsClampsTheRangeTo4To79) {
    // With every channel equally quiet and spacing 1, picks walk up from the lowest channel; once
    // all are used the pick falls back to the start of the range.
    uint8_t list[80];
    CYRF_FindBestChannels(list, 80, 1, 2, 90);
    for (int i = 0; i < 76; i++)
        EXPECT_EQ(list[i], 4 + i) << i;
    for (int i = 76; i < 80; i++)
        EXPECT_EQ(list[i], 4) << i;
}

TEST_F(Cyrf, FindBestChannelsSpacingExcludesBelowAndAbove) {
    Band band;
    for (int c = 0; c < 80; c++)
        band.noise[c] = 10;
    band.noise[10] = 0;
    band.noise[7] = 1;  // excluded by the pick of 10 (7..12)
    band.noise[12] = 1; // excluded
    band.noise[13] = 2; // the first channel above the exclusion
    band.noise[6] = 3;  // the first channel below it
    RADIO_SetResponder(band_chip, &band);
    uint8_t list[3];
    CYRF_FindBestChannels(list, 3, 3, 0, 80);
    EXPECT_EQ(std::vector<int>(list, list + 3), (std::vector<int>{10, 13, 6}));
}

} // namespace
