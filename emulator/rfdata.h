// What the receiver would output: decoders that turn a protocol's data packets, as written to the
// radio chip's transmit buffer, back into channel values. The RF capture runs the decoder of the
// model's protocol after each `tx` event of its chip and adds a line
//
//   MS CHIP data PROTO v1 v2 ... vN
//
// with the N channels the receiver outputs, in percent with two decimals (the channel scale,
// 10000 = 100.00), each the last value received for that channel ('-' until one was). A protocol
// that spreads its channels over several packets thus shows every channel after each packet.
//
// Adding a protocol: a decode function in emulator/rfdata_NAME.cpp, declared below, and one row
// in the table of emulator/rfdata.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The channels the receiver has: values on the channel scale and which of them arrived.
struct RfChannels {
    static constexpr unsigned MAX = 16;
    int32_t value[MAX];
    bool known[MAX];
    unsigned count; // channels the receiver outputs (at most MAX)

    void set(unsigned channel, int32_t v) {
        if (channel >= MAX) return;
        value[channel] = v;
        known[channel] = true;
    }
};

// Reads one packet written to the transmit buffer; false when it is not a data packet (a bind or
// failsafe packet, say), which gives no line. Otherwise sets the channels it carries and `count`.
using RfDataDecode = bool (*)(const uint8_t *packet, size_t length, RfChannels &channels);

struct RfDataDecoder {
    uint8_t protocol; // the protocol id of the model (firmware/protocol/protocol.h)
    uint8_t module;   // the chip whose transmissions it reads: 0 CYRF6936, 1 A7105, 2 CC2500, 3 NRF24L01
    RfDataDecode decode;
};

// The decoders, one per protocol (emulator/rfdata_NAME.cpp).
bool rfdata_flysky(const uint8_t *packet, size_t length, RfChannels &channels);

// The decoder of `protocol` for transmissions of `module`, or null.
const RfDataDecoder *RFDATA_Find(unsigned protocol, unsigned module);
// Tests: use `table` instead of the built-in one (an empty span restores it).
void RFDATA_UseTable(std::span<const RfDataDecoder> table);
// The value as the data line shows it: "-100.00", "0.00", "12.34" (truncated toward zero).
void RFDATA_FormatPercent(int32_t value, char *buffer, size_t size);

// The decoders, one per protocol.
bool rfdata_j6pro(const uint8_t *packet, size_t length, RfChannels &channels);
// S-FHSS (CC2500): the four pulse widths of a data packet, lower or upper four of eight channels.
bool rfdata_sfhss(const uint8_t *packet, size_t length, RfChannels &channels);
// Skyartec (CC2500): the 20-byte data packet, seven channels of 0..1280 with 640 at the centre.
bool rfdata_skyartec(const uint8_t *packet, size_t length, RfChannels &channels);
// Corona (CC2500): the 18-byte channel packet of every format, eight 12-bit widths in µs.
bool rfdata_corona(const uint8_t *packet, size_t length, RfChannels &channels);
// FrSky D8 (CC2500): the 18-byte data packet, eight 12-bit channels with 2250 at the centre.
bool rfdata_frsky(const uint8_t *packet, size_t length, RfChannels &channels);
// FrSky V8 (CC2500): the 15-byte data packet, four of eight 16-bit channels by its marker.
bool rfdata_frsky_v8(const uint8_t *packet, size_t length, RfChannels &channels);
// DSM2 and DSMX (CYRF6936): the 16-byte data packet, seven 10- or 11-bit channels after the id.
bool rfdata_dsm2(const uint8_t *packet, size_t length, RfChannels &channels);
bool rfdata_dsmx(const uint8_t *packet, size_t length, RfChannels &channels);
// FrSky X (CC2500): a data frame of either format, eight of sixteen 12-bit channels.
bool rfdata_frskyx(const uint8_t *packet, size_t length, RfChannels &channels);
// Hubsan4 (A7105): the four sticks of a 16-byte stick packet, 0..255 with 128 at the centre.
bool rfdata_hubsan(const uint8_t *packet, size_t length, RfChannels &channels);
// AFHDS-2A (A7105): the 38-byte channel packet, fourteen widths in µs with 1500 at the centre.
bool rfdata_afhds2a(const uint8_t *packet, size_t length, RfChannels &channels);
// V202 (NRF24L01): the four sticks of a 16-byte data packet, throttle 0..255 and the others
// sign-and-magnitude, 128 at the centre.
bool rfdata_v202(const uint8_t *packet, size_t length, RfChannels &channels);
// SymaX (NRF24L01): the sticks and switch flags of a standard (10-byte) or X5C (16-byte) data packet.
bool rfdata_symax(const uint8_t *packet, size_t length, RfChannels &channels);
// Bayang (NRF24L01, XN297 frames): the four sticks of a data packet, 10 bits each.
bool rfdata_bayang(const uint8_t *packet, size_t length, RfChannels &channels);
