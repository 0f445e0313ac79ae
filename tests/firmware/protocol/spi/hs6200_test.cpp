// The HS6200 frame builder against frames worked out bit by bit, and the NRF24L01 bytes it
// clocks out.
#include "frame_reference.h"
#include "spi_capture.h"

#include "firmware/protocol/spi/hs6200.h"
#include "firmware/protocol/spi/nrf24l01.h"

namespace {

using Hs = SpiCapture;
using V = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

const uint8_t ADDR_LOW[5] = {0x55, 0x42, 0x9C, 0x8F, 0x49};  // last byte's top bit clear
const uint8_t ADDR_HIGH[5] = {0x62, 0x54, 0x79, 0x38, 0xC9}; // last byte's top bit set

// The step of 29 is odd, so bytes repeat only after 256 entries and a swapped or dropped byte
// shows up. Seed 3 gives 3, 32, 61.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<uint8_t>(seed + i * 29);
    return v;
}

// Returns the first payload write as bytes. The 11 characters skipped are the chip name, the space
// and the two digits of the a0 command. With no such line it records a failure and returns an
// empty vector, so the caller's comparison still runs.
Bytes payload_of(const V &out) {
    for (const auto &line : out)
        if (line.rfind("NRF24L01 a0", 0) == 0) return ref::unhex(line.substr(11));
    ADD_FAILURE() << "no payload written";
    return {};
}

TEST_F(Hs, AddressPicksThePreambleByItsLastByte) {
    // The register is given five identical bytes whatever the address length. ADDR_LOW ends in
    // 0x49 at five bytes, giving aa, but in 0x8F at four, giving 55. ADDR_HIGH has 0x38 at byte 3,
    // so 55 for length 9 shows that byte 4 was used.
    const SpiCase cases[] = {
        {"top bit clear", [] { HS6200_SetTXAddr(ADDR_LOW, 5); }, {"NRF24L01 30aaaaaaaaaa"}},
        {"top bit set", [] { HS6200_SetTXAddr(ADDR_HIGH, 5); }, {"NRF24L01 305555555555"}},
        {"4 bytes: byte 3 counts", [] { HS6200_SetTXAddr(ADDR_LOW, 4); }, {"NRF24L01 305555555555"}},
        {"length 3 is 4", [] { HS6200_SetTXAddr(ADDR_LOW, 3); }, {"NRF24L01 305555555555"}},
        {"length 9 is 5", [] { HS6200_SetTXAddr(ADDR_HIGH, 9); }, {"NRF24L01 305555555555"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.op), c.expected);
    }
    // Only bit 0x02 of the 0x0E reaches the chip: the CRC bits are held back because the frame
    // builder appends its own CRC to the payload.
    EXPECT_EQ(run([] { HS6200_Configure(0x0E); }), V{"NRF24L01 2002"});
}

TEST_F(Hs, FramesMatchTheBitwiseReference) {
    struct Case {
        const uint8_t *addr;
        uint8_t alen;
        unsigned used;
        size_t len;
        bool crc;
    };
    // alen is the length handed to the driver and used is the length it should settle on, which
    // the reference needs because it does not clamp: 3 becomes 4 and 9 becomes 5.
    const Case cases[] = {
        {ADDR_LOW, 5, 5, 15, true}, {ADDR_LOW, 5, 5, 1, true},   {ADDR_HIGH, 4, 4, 9, true},
        {ADDR_HIGH, 5, 5, 0, true}, {ADDR_LOW, 3, 4, 10, true},  {ADDR_HIGH, 5, 5, 7, false},
        {ADDR_LOW, 4, 4, 0, false}, {ADDR_HIGH, 9, 5, 12, true},
    };
    unsigned pid = 0; // runs on over every frame sent; its low two bits are sent
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "address " << int(c.alen) << " payload " << c.len << " crc " << c.crc);
        NRF24L01_Initialize();
        HS6200_SetTXAddr(c.addr, c.alen);
        // The two values differ in bit 0x08, which decides whether the builder appends a CRC.
        HS6200_Configure(c.crc ? 0x0E : 0x06);
        const Bytes data = pattern(c.len, static_cast<uint8_t>(c.len + 3));
        // Five frames take the two-bit id through a full wrap. pid is not reset between cases, so
        // the test also requires that initialising and setting an address leave the driver's
        // counter alone.
        for (int k = 0; k < 5; k++, pid++) {
            const Bytes sent =
                payload_of(run([&] { HS6200_WritePayload(data.data(), static_cast<uint8_t>(c.len)); }));
            EXPECT_EQ(ref::hex(sent), ref::hex(ref::hs6200(c.addr, c.used, data, pid, c.crc)))
                << "frame " << k;
        }
    }
}

TEST_F(Hs, LongPayloadsAreCutTo15) {
    const Bytes data = pattern(20, 1);
    HS6200_SetTXAddr(ADDR_LOW, 5);
    HS6200_Configure(0x0E);
    const Bytes sent = payload_of(run([&] { HS6200_WritePayload(data.data(), 20); }));
    EXPECT_EQ(ref::hex(sent),
              ref::hex(ref::hs6200(ADDR_LOW, 5, Bytes(data.begin(), data.begin() + 15), 0, true)));
    // Five address bytes and two repeats of the first fill indexes 0 to 6, so the control field
    // starts at index 7 with the length in its top six bits: 15 with id 0 gives 0x3C, and 0x3C >>
    // 2 is 15. The assertion keeps the index in range.
    ASSERT_GT(sent.size(), 7u);
    EXPECT_EQ(sent[7] >> 2, 15) << "the length field";
}

} // namespace
