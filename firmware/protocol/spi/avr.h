// In-system programming of an AVR microcontroller over the radio SPI bus, with the AVR serial
// programming instructions (four bytes each, the answer of interest in the third or fourth byte).
#pragma once
#include <cstdint>

namespace avr {
// First instruction bytes.
constexpr uint8_t PROGRAMMING_ENABLE = 0xAC; // 0xAC 0x53 0x00 0x00; the 0x53 comes back third
constexpr uint8_t ENABLE_ECHO = 0x53;
constexpr uint8_t CHIP_ERASE = 0x80;       // second byte after 0xAC
constexpr uint8_t WRITE_FUSE_LOW = 0xA0;   // second byte after 0xAC: 0xAC 0xA0 0x00 value
constexpr uint8_t READ_SIGNATURE = 0x30;   // 0x30 0x00 index 0x00
constexpr uint8_t READ_PROGRAM_LOW = 0x20; // 0x20 addr_hi addr_lo 0x00: low byte of a word
constexpr uint8_t READ_PROGRAM_HIGH = 0x28;
constexpr uint8_t LOAD_PAGE_LOW = 0x40; // 0x40 addr_hi addr_lo data
constexpr uint8_t LOAD_PAGE_HIGH = 0x48;
constexpr uint8_t WRITE_PAGE = 0x4C;    // 0x4C addr_hi addr_lo 0x00
constexpr uint8_t READ_FUSE_LOW = 0x50; // 0x50 0x00 0x00 0x00
// Low fuse values: the factory setting, and the one the programmer sets.
constexpr uint8_t FUSE_LOW_FACTORY = 0x62;
constexpr uint8_t FUSE_LOW_PROGRAMMED = 0xE2;
} // namespace avr

// Enters programming mode (up to 5 tries); the three signature bytes packed above the 0x53 echo
// (signature byte i in bits 8(i+1)..8(i+1)+7), or 0 when the chip never answered.
uint32_t AVR_StartProgram();
// Erases the chip; 1 when the first 64 bytes of program memory then read 0xFF.
int AVR_Erase();
// Programs `length` bytes at word address `address` as one page and reads them back; 1 when all
// match.
int AVR_Program(uint32_t address, const uint8_t *data, int length);
// 1 when program memory from word 0 holds `data`.
int AVR_Verify(const uint8_t *data, int length);
// Writes the factory low fuse; 1 when it reads back.
int AVR_ResetFuses();
// Writes the programmer's low fuse over the factory one; 1 when set (or already set).
int AVR_SetFuses();
// 1 when the low fuse holds the programmer's value.
int AVR_VerifyFuses();
