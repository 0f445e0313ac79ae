// Small shared utilities: CRC-32, the shift-register generator, UTF-8 decoding, bounded copy,
// the exact integer parser, the scratch text buffer, waits on Enter, and the version text.
#pragma once
#include <cstddef>
#include <cstdint>

extern const char QuorvantaVersion[];

// Standard CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320, start all ones, result inverted).
uint32_t Crc(const void *data, size_t length);

// Decodes one UTF-8 sequence at `text` into `code` and returns the position after it, or nullptr
// when the lead byte cannot start a sequence (a continuation byte, 0xFE, 0xFF). Continuation bytes
// are not validated; the caller's text must be terminated so a short sequence stops at the 0.
const char *utf8_to_u32(const char *text, uint32_t *code);

// Copies at most size - 1 characters and terminates; returns the length of `src`. Size 0 writes
// nothing.
size_t strlcpy(char *dst, const char *src, size_t size);

// Decimal integer with optional leading white space and sign; 0 unless the whole text is a number
// that fits in an int.
int exact_atoi(const char *text);
// The decimal integer at the start of `text` as the file readers take it: leading white space, an
// optional sign and digits; what follows is ignored. 0 when there is no number or when it does not
// fit in an int (a number too large is refused like a malformed one, never wrapped).
int lead_atoi(const char *text);
// The same for fields written unsigned: any number that fits in 32 bits, negative ones from
// INT32_MIN taken modulo 2^32 as a signed reading stored in the field would be. 0 otherwise.
uint32_t lead_atou(const char *text);
// The hexadecimal number at the start of `text` (leading white space, an optional "0x"); 0 when
// there is none or when it has more than 32 bits.
uint32_t lead_hextou(const char *text);

// The generator: LFSR_FEEDBACK is the feedback mask, LFSR_INTAP the bit where input enters.
constexpr uint32_t LFSR_FEEDBACK = 0x80200003;
constexpr unsigned LFSR_INTAP = 31;
constexpr uint32_t RAND_SEED_INIT = 0xB2C54A2F;
// Feeds the 8 bits of `byte` into `*state` (or the shared seed when `state` is nullptr) and
// returns the new state.
uint32_t rand32_r(uint32_t *state, uint8_t byte);
// The next value of the shared generator (same sequence in every run).
uint32_t rand32();

// True if the file can be opened for reading.
bool fexists(const char *path);

// Loops until Enter is pressed (wait_press) or released (wait_release); the power key shuts down.
void wait_press();
void wait_release();
// Busy loop of `count` empty iterations.
void Delay(uint32_t count);

// The shared scratch text buffer: 400 characters and a terminator.
enum { TEMPSTRING_LEN = 401 };
extern char tempstring[TEMPSTRING_LEN];
// Copies `text` into tempstring (bounded) and returns tempstring.
char *tempstring_cpy(const char *text);
