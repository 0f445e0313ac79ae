// The XN297 frame builder against frames worked out bit by bit, the NRF24L01 bytes it clocks out
// (through the chip model and the RF capture), its receive side, and the CC2500 form.
#include "frame_reference.h"
#include "spi_capture.h"

#include "emulator/chips.h"
#include "firmware/protocol/spi/nrf24l01.h"
#include "firmware/protocol/spi/xn297.h"

namespace {

using Xn = SpiCapture;
using V = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Frames carry it last byte first. A shorter address takes the leading bytes, so length 3 uses 6a
// 29 c3 and sends c3 29 6a.
const uint8_t ADDR[5] = {0x6A, 0x29, 0xC3, 0x5E, 0x91};

// Each byte is 37 above the one before, modulo 256, so neighbours differ and a swapped or shifted
// byte shows up. pattern(3, 0x42) gives 42 67 8c.
Bytes pattern(size_t n, uint8_t seed) {
    Bytes v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = static_cast<uint8_t>(seed + i * 37);
    return v;
}

// The payload of the one NRF24L01 payload write in `out`.
Bytes payload_of(const V &out) {
    // The prefix is 11 characters long, the chip name, a space and the write command a0, so
    // substr(11) leaves just the payload digits.
    for (const auto &line : out)
        if (line.rfind("NRF24L01 a0", 0) == 0) return ref::unhex(line.substr(11));
    // This failure does not stop the test: the caller goes on with an empty payload, so check the
    // size before indexing into the result.
    ADD_FAILURE() << "no payload written";
    return {};
}

// Bit 3 of the configuration value asks for the XN297 CRC (0x0E against 0x06).
// NRF24L01_Initialize() has to come first, because it turns whitening back on and would undo the
// mode set here.
void setup(unsigned alen, bool white, bool crc) {
    NRF24L01_Initialize();
    XN297_SetScrambledMode(white);
    XN297_SetTXAddr(ADDR, static_cast<uint8_t>(alen));
    XN297_Configure(crc ? 0x0E : 0x06);
}

TEST_F(Xn, PrimitivesReverseBitsAndStepTheCrc) {
    EXPECT_EQ(bit_reverse(0x01), 0x80);
    EXPECT_EQ(bit_reverse(0x3A), 0x5C);
    EXPECT_EQ(bit_reverse(0xF0), 0x0F);
    EXPECT_EQ(crc16_update(0x1234, 0xAB, 0), 0x1234 ^ 0xAB00) << "no bits: only the XOR into the high half";
    // 0x80 lands in the high half as 0x8000. The single step shifts that top bit out, leaving 0,
    // and XORs in the polynomial 0x1021.
    EXPECT_EQ(crc16_update(0x0000, 0x80, 1), 0x1021);
    EXPECT_EQ(crc16_update(0xFFFF, 0x31, 8), 0xC782) << "'1' through CRC-16/CCITT from 0xFFFF";
}

TEST_F(Xn, SetAddressesWriteThePreambleAndTheWhitenedReceiveAddress) {
    // Register 3 gets the address length minus 2, after the length is held to 3..5. The chip sends
    // its address register last byte first, so lengths 4 and 5 end the preamble with 0c 71 0f 55.
    // With length 3 there is no room for the 55, and it travels as the first payload byte instead.
    const SpiCase cases[] = {
        {"5-byte tx", [] { XN297_SetTXAddr(ADDR, 5); }, {"NRF24L01 2303", "NRF24L01 30550f710c00"}},
        {"4-byte tx", [] { XN297_SetTXAddr(ADDR, 4); }, {"NRF24L01 2302", "NRF24L01 30550f710c00"}},
        {"3-byte tx", [] { XN297_SetTXAddr(ADDR, 3); }, {"NRF24L01 2301", "NRF24L01 300f710c0000"}},
        {"length 2 is 3", [] { XN297_SetTXAddr(ADDR, 2); }, {"NRF24L01 2301", "NRF24L01 300f710c0000"}},
        {"length 7 is 5", [] { XN297_SetTXAddr(ADDR, 7); }, {"NRF24L01 2303", "NRF24L01 30550f710c00"}},
        // byte i = ADDR[i] ^ whitening[4 - i]
        {"5-byte rx",
         [] { XN297_SetTXAddr(ADDR, 5), XN297_SetRXAddr(ADDR, 5); },
         {"NRF24L01 2303", "NRF24L01 30550f710c00", "NRF24L01 2303", "NRF24L01 2aefc388ef72"}},
        {"rx plain",
         [] { XN297_SetScrambledMode(false), XN297_SetTXAddr(ADDR, 5), XN297_SetRXAddr(ADDR, 5); },
         {"NRF24L01 2303", "NRF24L01 30550f710c00", "NRF24L01 2303", "NRF24L01 2a6a29c35e91"}},
        // byte i = ADDR[i] ^ whitening[2 - i], then zeros
        {"3-byte rx",
         [] { XN297_SetTXAddr(ADDR, 3), XN297_SetRXAddr(ADDR, 3); },
         {"NRF24L01 2301", "NRF24L01 300f710c0000", "NRF24L01 2301", "NRF24L01 2a2198200000"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the whitening back on between cases. Without it the "rx plain" case would leave it
        // off and the 3-byte case after it would see the bare address 6a 29 c3.
        NRF24L01_Initialize();
        EXPECT_EQ(run(c.op), c.expected);
    }
}

TEST_F(Xn, ConfigureTurnsTheChipsOwnCrcOff) {
    // Bits 3 and 2, the chip's CRC enable and CRC length, are cleared and the rest passes through:
    // 0x0E becomes 0x02, while 0x72 has neither bit and stays as it is.
    EXPECT_EQ(run([] { XN297_Configure(0x0E); }), V{"NRF24L01 2002"});
    EXPECT_EQ(run([] { XN297_Configure(0x0F); }), V{"NRF24L01 2003"});
    EXPECT_EQ(run([] { XN297_Configure(0x72); }), V{"NRF24L01 2072"});
}

TEST_F(Xn, NormalFramesMatchTheBitwiseReference) {
    struct Case {
        unsigned alen;
        size_t len;
        bool white, crc;
    };
    // The longest payloads fill the chip's 32 bytes: address, payload and CRC take 5 + 25 + 2 or 4
    // + 26 + 2, and with a 3-byte address 1 + 3 + 26 + 2, the extra byte being the 0x55.
    const Case cases[] = {
        {5, 1, true, true},   {5, 15, true, true},  {5, 25, true, true},  {4, 8, true, true},
        {4, 26, true, true},  {3, 6, true, true},   {3, 26, true, true},  {5, 15, false, true},
        {3, 10, false, true}, {4, 12, true, false}, {5, 9, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << c.alen << " payload " << c.len << " white "
                                        << c.white << " crc " << c.crc);
        setup(c.alen, c.white, c.crc);
        const Bytes data = pattern(c.len, static_cast<uint8_t>(c.alen * 11 + c.len));
        const Bytes sent =
            payload_of(run([&] { XN297_WritePayload(data.data(), static_cast<uint8_t>(c.len)); }));
        EXPECT_EQ(ref::hex(sent), ref::hex(ref::xn297(ADDR, c.alen, data, c.white, c.crc)));
    }
}

TEST_F(Xn, PlainFrameIsAddressReversedThenPayloadReversed) {
    const uint8_t addr[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    const uint8_t data[1] = {0x80};
    NRF24L01_Initialize();
    XN297_SetScrambledMode(false);
    XN297_SetTXAddr(addr, 5);
    XN297_Configure(0x0E);
    const Bytes sent = payload_of(run([&] { XN297_WritePayload(data, 1); }));
    ASSERT_EQ(sent.size(), 8u);
    // Written out by hand, not taken from the reference: 05 04 03 02 01 is the address backwards,
    // and the payload byte 0x80 with its bits reversed is 01. The two bytes left out are the CRC.
    EXPECT_EQ(ref::hex(Bytes(sent.begin(), sent.begin() + 6)), "050403020101");

    // A 3-byte address: the frame starts with 0x55, which the CRC leaves out.
    XN297_SetTXAddr(addr, 3);
    const Bytes three = payload_of(run([&] { XN297_WritePayload(data, 1); }));
    EXPECT_EQ(ref::hex(three), ref::hex(ref::xn297(addr, 3, {0x80}, false, true)));
    EXPECT_EQ(three[0], 0x55);
}

TEST_F(Xn, LongPayloadsAreCutToTheFrame) {
    const Bytes data = pattern(40, 3);
    struct Case {
        unsigned alen;
        size_t fits;
    };
    for (const Case c : {Case{5, 25}, Case{4, 26}, Case{3, 26}}) {
        SCOPED_TRACE(c.alen);
        setup(c.alen, true, true);
        const Bytes sent = payload_of(run([&] { XN297_WritePayload(data.data(), 40); }));
        EXPECT_EQ(sent.size(), 32u);
        // The reference is built from the cut payload, so the CRC must cover just the bytes that
        // go out and not the 40 asked for.
        EXPECT_EQ(ref::hex(sent),
                  ref::hex(ref::xn297(ADDR, c.alen, Bytes(data.begin(), data.begin() + c.fits), true, true)));
    }
}

TEST_F(Xn, EnhancedFramesCarryLengthIdAndNoAckBeforeTheShiftedPayload) {
    struct Case {
        unsigned alen;
        size_t len;
        bool white, crc, noack;
        uint16_t xorout;
    };
    // With the CRC on, an enhanced frame needs 4 bytes besides address and payload: 10 bits of
    // header, 16 of CRC and 6 of padding. Hence 5 + 23 + 4 and 1 + 3 + 24 + 4 are full frames.
    const Case cases[] = {
        {5, 1, true, true, false, 0x9BA7},   {5, 15, true, true, true, 0x1234},
        {5, 23, true, true, false, 0},       {4, 7, true, true, false, 0xFFFF},
        {3, 11, true, true, true, 0x8001},   {3, 24, true, true, false, 0x55AA},
        {5, 15, false, true, false, 0x3D5F}, {4, 9, true, false, true, 0},
        {3, 2, false, false, false, 0},
    };
    unsigned frames = 0; // the packet id runs 0, 1, 2, 3, 0 ... over every frame sent
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << c.alen << " payload " << c.len << " white "
                                        << c.white << " crc " << c.crc << " noack " << c.noack);
        setup(c.alen, c.white, c.crc);
        const Bytes data = pattern(c.len, static_cast<uint8_t>(c.len * 5 + 1));
        // Five frames per case make the id wrap inside each one. setup() must not reset it: the
        // first case ends on id 0 (frame 4) and the second starts on id 1 (frame 5).
        for (int k = 0; k < 5; k++, frames++) {
            const unsigned pid = frames % 4;
            SCOPED_TRACE(pid);
            const Bytes sent = payload_of(run([&] {
                XN297_WriteEnhancedPayload(data.data(), static_cast<uint8_t>(c.len), c.noack, c.xorout);
            }));
            EXPECT_EQ(ref::hex(sent),
                      ref::hex(ref::xn297(ADDR, c.alen, data, c.white, c.crc, true, pid, c.noack, c.xorout)));
        }
    }
}

TEST_F(Xn, EnhancedPayloadsAreCutToTheFrameAndAnEmptyOneSendsNothing) {
    const Bytes data = pattern(40, 9);
    setup(5, true, true);
    const Bytes sent = payload_of(run([&] { XN297_WriteEnhancedPayload(data.data(), 40, false, 0x1111); }));
    EXPECT_EQ(sent.size(), 32u);
    // The header must give the cut length, 23, and not the requested 40.
    EXPECT_EQ(ref::hex(sent), ref::hex(ref::xn297(ADDR, 5, Bytes(data.begin(), data.begin() + 23), true, true,
                                                  true, 0, false, 0x1111)));
    // The only byte clocked out is ff, the chip's no-operation command, so there is no payload
    // write for payload_of() to find.
    EXPECT_EQ(run([&] { XN297_WriteEnhancedPayload(data.data(), 0, false, 0); }), V{"NRF24L01 ff"});
    // The empty call did not use up a packet id.
    const Bytes next = payload_of(run([&] { XN297_WriteEnhancedPayload(data.data(), 2, false, 0); }));
    EXPECT_EQ(ref::hex(next),
              ref::hex(ref::xn297(ADDR, 5, {data[0], data[1]}, true, true, true, 1, false, 0)));
}

// A frame sent by a transmitter with the same XN297 settings, as the NRF24L01 receives it.
class XnReceive : public SpiCapture {
  protected:
    // Sends with `send`, checks that the on-air address is the receive address the chip matches on,
    // and hands the rest of the frame to the chip model as received.
    template <typename Send> Bytes loop_back(unsigned alen, Send send) {
        // Call setup() first: the receive address is whitened or left plain according to the mode
        // in force at this moment.
        XN297_SetTXAddr(ADDR, static_cast<uint8_t>(alen));
        const V rx = run([&] { XN297_SetRXAddr(ADDR, static_cast<uint8_t>(alen)); });
        // The last transaction is the address register write. Its first 11 characters are the chip
        // name and the command 2a, the rest the register bytes.
        const Bytes reg = ref::unhex(rx.back().substr(11));
        const Bytes frame = payload_of(run(send));
        // A frame with a 3-byte address starts with the preamble's 0x55, which is not part of the
        // address.
        const size_t lead = alen == 3 ? 1 : 0;
        // The register holds the lowest address byte first and the air carries the highest first,
        // so the two are compared in opposite directions.
        for (unsigned i = 0; i < alen; i++)
            EXPECT_EQ(frame[lead + i], reg[alen - 1 - i]) << "address byte " << i;
        // What is left, the payload and CRC still in their on-air form, is what a chip hands over
        // after matching the address.
        return Bytes(frame.begin() + static_cast<long>(lead + alen), frame.end());
    }
    // Queues `bytes` and powers the chip up as a receiver, so it lands in the receive FIFO.
    void receive(const Bytes &bytes) {
        // A failed ASSERT here leaves this helper only; the calling test carries on.
        ASSERT_TRUE(CHIPS_QueueReceived(3, bytes.data(), bytes.size()));
        // 0x03 sets the power-up and receive bits. The CRC enable bit stays clear, as the CRC
        // travels inside the payload and is checked in software.
        NRF24L01_WriteReg(nrf24l01::CONFIG, 0x03);
        ASSERT_FALSE(NRF24L01_ReadReg(nrf24l01::FIFO_STATUS) & nrf24l01::RX_EMPTY) << "the frame arrived";
    }
};

TEST_F(XnReceive, NormalFramesDecodeAndASingleFlippedBitIsRejected) {
    struct Case {
        unsigned alen;
        size_t len;
        bool white;
    };
    for (const Case c : {Case{5, 15, true}, Case{4, 1, true}, Case{3, 12, true}, Case{5, 8, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "address " << c.alen << " payload " << c.len << " white " << c.white);
        setup(c.alen, c.white, true);
        const Bytes data = pattern(c.len, 0x42);
        const uint8_t n = static_cast<uint8_t>(c.len);
        const Bytes air = loop_back(c.alen, [&] { XN297_WritePayload(data.data(), n); });
        // The payload plus the two CRC bytes.
        ASSERT_EQ(air.size(), c.len + 2);

        Bytes buf(c.len, 0);
        receive(air);
        XN297_ReadPayload(buf.data(), n);
        EXPECT_EQ(buf, data) << "unchecked read";

        // Cleared so that the match below cannot be left over from the unchecked read. The frame
        // is queued again because a read takes it out of the FIFO.
        buf.assign(c.len, 0);
        receive(air);
        EXPECT_TRUE(XN297_ReadPayloadChecked(buf.data(), n));
        EXPECT_EQ(buf, data);

        for (size_t bit = 0; bit < air.size() * 8; bit++) {
            Bytes bad = air;
            // Bits are counted from the top of each byte: bit 10 is mask 0x20 in byte 1. A 16-bit
            // CRC catches every single-bit error, wherever it falls, in the payload or in the CRC
            // itself.
            bad[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            receive(bad);
            // The filler shows whether a rejected frame wrote anything into the caller's buffer.
            buf.assign(c.len, 0xEE);
            EXPECT_FALSE(XN297_ReadPayloadChecked(buf.data(), n)) << "bit " << bit;
            EXPECT_EQ(buf, Bytes(c.len, 0xEE)) << "a rejected frame leaves the buffer";
        }
    }
}

TEST_F(XnReceive, EnhancedFramesDecodeWithTheirLengthAndAFlippedBitIsRejected) {
    struct Case {
        unsigned alen;
        size_t len;
        bool white;
        uint16_t xorout;
    };
    for (const Case c : {Case{5, 15, true, 0x1B5D}, Case{3, 5, true, 0}, Case{4, 10, false, 0xA6F1}}) {
        SCOPED_TRACE(testing::Message()
                     << "address " << c.alen << " payload " << c.len << " white " << c.white);
        setup(c.alen, c.white, true);
        const Bytes data = pattern(c.len, 0x17);
        const uint8_t n = static_cast<uint8_t>(c.len);
        const Bytes air =
            loop_back(c.alen, [&] { XN297_WriteEnhancedPayload(data.data(), n, true, c.xorout); });
        // For 15 payload bytes this is 19 bytes or 152 bits, of which 10 + 120 + 16 = 146 carry
        // header, payload and CRC.
        ASSERT_EQ(air.size(), c.len + 4);

        Bytes buf(c.len, 0);
        receive(air);
        EXPECT_EQ(XN297_ReadEnhancedPayload(buf.data(), n), c.len);
        EXPECT_EQ(buf, data) << "unchecked read";

        buf.assign(c.len, 0);
        receive(air);
        // The result is the payload length on success and -1 on a bad frame. The same xorout must
        // be given as at sending, since it is folded into the CRC.
        EXPECT_EQ(XN297_ReadEnhancedPayloadChecked(buf.data(), n, c.xorout), static_cast<int>(c.len));
        EXPECT_EQ(buf, data);

        // The bits after the CRC are padding; every other bit counts.
        for (size_t bit = 0; bit < (c.len + 3) * 8 + 2; bit++) {
            Bytes bad = air;
            bad[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
            receive(bad);
            buf.assign(c.len, 0xEE);
            // The first 10 flips hit the header, so a damaged length, id or no-ack bit has to be
            // refused just like damaged payload.
            EXPECT_EQ(XN297_ReadEnhancedPayloadChecked(buf.data(), n, c.xorout), -1) << "bit " << bit;
            EXPECT_EQ(buf, Bytes(c.len, 0xEE));
        }
    }
}

TEST_F(Xn, FramesGoThroughTheChipModelAndShowInTheCapture) {
    RadioCaptureOptions o;
    o.keep_events = o.keep_transactions = true;
    // The fixture's SetUp() asked for transactions only; this restart adds the events read below.
    RADIO_CaptureStart(o);
    const Bytes data = pattern(15, 0x20);
    setup(5, true, true);
    // Auto-acknowledge goes off because with it on the chip reports TX_DS only once an
    // acknowledgement has come back, and nobody answers here.
    NRF24L01_WriteReg(nrf24l01::EN_AA, 0x00);
    // Drops the events of the set-up so that the next take holds the transmission alone.
    RADIO_TakeEvents();
    XN297_WritePayload(data.data(), 15);
    EXPECT_EQ(RADIO_TakeEvents(), "0 NRF24L01 tx " + ref::hex(ref::xn297(ADDR, 5, data, true, true)) + "\n");
    const uint8_t status = NRF24L01_ReadReg(nrf24l01::STATUS);
    EXPECT_TRUE(status & nrf24l01::TX_DS) << "the powered-up transmitter sent it";
    EXPECT_TRUE(NRF24L01_ReadReg(nrf24l01::FIFO_STATUS) & nrf24l01::TX_EMPTY);
}

TEST_F(Xn, Cc2500FormIsAlwaysWhitenedWithItsCrcBehindThePreamble) {
    struct Case {
        uint8_t alen;
        unsigned used;
        size_t len, fits;
    };
    const Bytes data = pattern(40, 0x61);
    // `used` is the address length after it is held to 3..5, `fits` the payload after the cut: 40
    // bytes behind a 5-byte address become 25.
    for (const Case c : {Case{5, 5, 16, 16}, Case{4, 4, 9, 9}, Case{2, 3, 16, 16}, Case{7, 5, 40, 25}}) {
        SCOPED_TRACE(testing::Message() << "address " << int(c.alen) << " payload " << c.len);
        XN297_SetScrambledMode(false); // the NRF24L01's setting does not matter here
        XN297L_SetTXAddr(ADDR, c.alen);
        Bytes frame = ref::xn297(ADDR, c.used, Bytes(data.begin(), data.begin() + c.fits), true, true);
        if (c.used == 3) frame.erase(frame.begin()); // no 0x55 ahead of a 3-byte address here
        // The first byte counts what follows it. With a 5-byte address and 16 payload bytes the
        // frame is 5 + 16 + 2 = 23, plus the 3 preamble bytes makes 26, or 1a.
        const std::string burst = ref::hex({static_cast<uint8_t>(frame.size() + 3), 0x71, 0x0F, 0x55});
        // The order matters to the chip: go idle (36), flush the transmit FIFO (3b), which is only
        // allowed there, fill it in one burst (7f), then start sending (35).
        EXPECT_EQ(run([&] { XN297L_WritePayload(data.data(), static_cast<uint8_t>(c.len)); }),
                  (V{"CC2500 36", "CC2500 3b", "CC2500 7f" + burst + ref::hex(frame), "CC2500 35"}));
    }
}

} // namespace
