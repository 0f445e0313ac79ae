// AVR in-system programming against a small emulated AVR on the SPI bus.
#include "spi_capture.h"

#include <array>

#include "firmware/protocol/spi/avr.h"

namespace {

using V = std::vector<std::string>;

// Answers the serial programming instructions like an AVR with 256 bytes of flash.
struct FakeAvr {
    // Counted down once per enable attempt: with 2, the first two attempts fail and the third
    // succeeds.
    int enable_after = 0; // programming enable fails this many times first
    bool enabled = false;
    bool write_protected = false;
    uint8_t fuse_low = 0x62;
    std::array<uint8_t, 256> flash{};
    std::array<uint8_t, 64> page{};
    // Marks the page bytes filled since the last page write, so that a partly filled page leaves
    // the other flash bytes alone.
    std::array<bool, 64> loaded{};
    uint8_t in[4] = {};
    unsigned pos = 0;
    unsigned instructions = 0;

    static uint8_t answer(void *self, int module, uint8_t byte, const uint8_t *, unsigned, bool) {
        EXPECT_EQ(module, -1) << "the AVR has no chip select";
        return static_cast<FakeAvr *>(self)->clock(byte);
    }
    uint8_t clock(uint8_t byte) {
        // Stored before anything is answered, because execute() needs the fourth byte when it
        // runs.
        in[pos] = byte;
        uint8_t out = 0;
        // The enable sequence is confirmed by returning 0x53 during the third byte. The countdown
        // comes last in the condition, so other instructions do not use up an attempt.
        if (pos == 2 && in[0] == 0xAC && in[1] == 0x53 && enable_after-- <= 0) {
            enabled = true;
            out = 0x53;
        }
        if (pos == 3 && enabled) out = execute();
        // Instructions are always four bytes long, and one counts as done when the position wraps
        // to 0.
        pos = (pos + 1) % 4;
        instructions += pos == 0;
        return out;
    }
    uint8_t execute() {
        // Addresses count 16-bit words. Opcodes 0x20 and 0x40 take the low byte at word * 2, 0x28
        // and 0x48 the high byte after it.
        const unsigned word = in[1] << 8 | in[2];
        const uint8_t signature[3] = {0x1E, 0x93, 0x0B};
        switch (in[0]) {
        case 0x30:
            return signature[in[2] % 3];
        case 0x20:
        case 0x28:
            return flash[(word * 2 + (in[0] == 0x28)) % flash.size()];
        case 0x40:
        case 0x48: {
            const unsigned p = (word * 2 + (in[0] == 0x48)) % page.size();
            page[p] = in[3];
            loaded[p] = true;
            return 0;
        }
        case 0x4C:
            // The word address gives the base: word 0x10 puts page byte 0 at flash 0x20. Under
            // write protection the loaded bytes are dropped, but their marks are still cleared.
            for (unsigned p = 0; p < page.size(); p++)
                if (loaded[p] && !write_protected) flash[(word * 2 + p) % flash.size()] = page[p];
            loaded.fill(false);
            return 0;
        case 0x50:
            return fuse_low;
        case 0xAC:
            if (in[1] == 0x80 && !write_protected) flash.fill(0xFF);
            if (in[1] == 0xA0) fuse_low = in[3];
            return 0;
        }
        return 0;
    }
};

class Avr : public SpiCapture {
  protected:
    void SetUp() override {
        SpiCapture::SetUp();
        RADIO_SetResponder(FakeAvr::answer, &avr);
    }
    // gtest builds a new fixture for every test, so each one begins with zeroed flash and
    // programming not enabled.
    FakeAvr avr;
};

TEST_F(Avr, StartProgramRetriesThenReadsTheSignature) {
    avr.enable_after = 2;
    uint32_t r = 0;
    EXPECT_EQ(run([&] { r = AVR_StartProgram(); }),
              (V{"wait 10000", "wait 30000", "wait 10000", "wait 30000", "wait 10000", "wait 30000"}));
    // The enable answer 0x53 is the lowest byte, and the signature bytes 0x1E, 0x93 and 0x0B
    // follow upward.
    EXPECT_EQ(r, 0x0B931E53u);
    EXPECT_EQ(avr.instructions, 3u + 3u);
}

TEST_F(Avr, StartProgramGivesUpAfterFiveTries) {
    // A sixth attempt would succeed, so a result of 0 shows that the driver stops at five. Each
    // attempt accounts for two waits.
    avr.enable_after = 5;
    EXPECT_EQ(AVR_StartProgram(), 0u);
    EXPECT_EQ(avr.instructions, 5u);
    EXPECT_EQ(take().size(), 10u);
    // The countdown has now reached 0, so the fake would accept the next attempt; removing it
    // leaves only the echo.
    RADIO_SetResponder(nullptr, nullptr);
    EXPECT_EQ(AVR_StartProgram(), 0u) << "the desktop's echo never answers";
}

TEST_F(Avr, EraseChecksTheFirst64Bytes) {
    avr.enabled = true;
    avr.flash.fill(0x12);
    int r = 0;
    EXPECT_EQ(run([&] { r = AVR_Erase(); }), V{"wait 20000"});
    EXPECT_EQ(r, 1);
    // One erase instruction, then one read for each byte checked.
    EXPECT_EQ(avr.instructions, 1u + 64u);
    avr.write_protected = true;
    // The protected chip ignores the erase, so this byte stays 0x00 and the check fails on the
    // last byte it covers.
    avr.flash[63] = 0x00;
    EXPECT_EQ(AVR_Erase(), 0);
    avr.flash[63] = 0xFF;
    avr.flash[64] = 0x00; // beyond the bytes checked
    EXPECT_EQ(AVR_Erase(), 1);
}

TEST_F(Avr, ProgramWritesAPageAndReadsItBack) {
    avr.enabled = true;
    const uint8_t data[5] = {0x0C, 0x94, 0x5C, 0x00, 0xFF};
    int r = 0;
    EXPECT_EQ(run([&] { r = AVR_Program(0x10, data, 5); }), V{"wait 4500"});
    EXPECT_EQ(r, 1);
    EXPECT_EQ(std::vector<int>(avr.flash.begin() + 0x20, avr.flash.begin() + 0x25),
              (std::vector<int>{0x0C, 0x94, 0x5C, 0x00, 0xFF}));
    // Five byte loads, one page write and five reads to compare.
    EXPECT_EQ(avr.instructions, 5u + 1u + 5u);
    EXPECT_EQ(AVR_Verify(data, 5), 0) << "word 0 holds something else";
    EXPECT_EQ(AVR_Program(0, data, 5), 1);
    EXPECT_EQ(AVR_Verify(data, 5), 1);

    avr.write_protected = true;
    const uint8_t other[2] = {0x01, 0x02};
    // The loads are accepted but the page write changes nothing, so reading back finds 0x0C
    // instead of 0x01.
    EXPECT_EQ(AVR_Program(0, other, 2), 0);
}

TEST_F(Avr, Fuses) {
    avr.enabled = true;
    avr.fuse_low = 0xE2;
    EXPECT_EQ(run([] { EXPECT_EQ(AVR_ResetFuses(), 1); }), V{"wait 4500"});
    EXPECT_EQ(avr.fuse_low, 0x62);
    // Verification expects 0xE2, the value SetFuses writes, and not the 0x62 left by the reset.
    EXPECT_EQ(AVR_VerifyFuses(), 0);

    EXPECT_EQ(AVR_SetFuses(), 1);
    EXPECT_EQ(avr.fuse_low, 0xE2);
    EXPECT_EQ(AVR_VerifyFuses(), 1);

    const unsigned before = avr.instructions;
    EXPECT_EQ(AVR_SetFuses(), 1) << "already set";
    EXPECT_EQ(avr.instructions, before + 1) << "only the read";

    avr.fuse_low = 0x55;
    EXPECT_EQ(AVR_SetFuses(), 0) << "an unknown fuse is left alone";
    EXPECT_EQ(avr.fuse_low, 0x55);
}

} // namespace
