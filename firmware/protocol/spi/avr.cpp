// AVR in-system programming over the radio SPI bus. Nothing in this build calls it; it is kept with
// the drivers because it shares their transfer primitive.
#include "avr.h"

#include "target.h"

using namespace avr;

namespace {

constexpr int ENABLE_TRIES = 5;
constexpr unsigned FLASH_CHECK_BYTES = 64;
constexpr uint32_t WRITE_WAIT_US = 4500;

// Sends one instruction; returns its answer bytes packed, the first in bits 24-31.
uint32_t instruction(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    uint32_t answer = PROTOSPI_xfer(a);
    answer = answer << 8 | PROTOSPI_xfer(b);
    answer = answer << 8 | PROTOSPI_xfer(c);
    return answer << 8 | PROTOSPI_xfer(d);
}

uint8_t hi(uint32_t word) { return static_cast<uint8_t>(word >> 8); }
uint8_t lo(uint32_t word) { return static_cast<uint8_t>(word); }

// Byte i of program memory from word address `base`: even bytes are the low halves of the words.
uint8_t read_program(uint32_t base, unsigned i) {
    const uint32_t word = base + i / 2;
    return static_cast<uint8_t>(
        instruction(i & 1 ? READ_PROGRAM_HIGH : READ_PROGRAM_LOW, hi(word), lo(word), 0));
}

uint8_t read_fuse_low() { return static_cast<uint8_t>(instruction(READ_FUSE_LOW, 0, 0, 0)); }

int write_fuse_low(uint8_t value) {
    instruction(PROGRAMMING_ENABLE, WRITE_FUSE_LOW, 0, value);
    _usleep(WRITE_WAIT_US);
    return read_fuse_low() == value;
}

} // namespace

uint32_t AVR_StartProgram() {
    for (int t = 0; t < ENABLE_TRIES; t++) {
        _usleep(10000);
        _usleep(30000);
        if (static_cast<uint8_t>(instruction(PROGRAMMING_ENABLE, ENABLE_ECHO, 0, 0) >> 8) != ENABLE_ECHO)
            continue;
        uint32_t result = ENABLE_ECHO;
        for (unsigned i = 0; i < 3; i++)
            result |= (instruction(READ_SIGNATURE, 0, static_cast<uint8_t>(i), 0) & 0xFF) << (8 * (i + 1));
        return result;
    }
    return 0;
}

int AVR_Erase() {
    instruction(PROGRAMMING_ENABLE, CHIP_ERASE, 0, 0);
    _usleep(20000);
    for (unsigned i = 0; i < FLASH_CHECK_BYTES; i++)
        if (read_program(0, i) != 0xFF) return 0;
    return 1;
}

int AVR_Program(uint32_t address, const uint8_t *data, int length) {
    for (int i = 0; i < length; i++) {
        const uint32_t word = static_cast<uint32_t>(i) / 2;
        instruction(i & 1 ? LOAD_PAGE_HIGH : LOAD_PAGE_LOW, hi(word), lo(word), data[i]);
    }
    instruction(WRITE_PAGE, hi(address), lo(address), 0);
    _usleep(WRITE_WAIT_US);
    for (int i = 0; i < length; i++)
        if (read_program(address, static_cast<unsigned>(i)) != data[i]) return 0;
    return 1;
}

int AVR_Verify(const uint8_t *data, int length) {
    for (int i = 0; i < length; i++)
        if (read_program(0, static_cast<unsigned>(i)) != data[i]) return 0;
    return 1;
}

int AVR_ResetFuses() { return write_fuse_low(FUSE_LOW_FACTORY); }

int AVR_SetFuses() {
    const uint8_t fuse = read_fuse_low();
    if (fuse == FUSE_LOW_PROGRAMMED) return 1;
    if (fuse != FUSE_LOW_FACTORY) return 0;
    return write_fuse_low(FUSE_LOW_PROGRAMMED);
}

int AVR_VerifyFuses() { return read_fuse_low() == FUSE_LOW_PROGRAMMED; }
