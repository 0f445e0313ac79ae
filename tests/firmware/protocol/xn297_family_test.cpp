// The XN297-family members without packets of their own: each sets up the NRF24L01 with its frame
// emulation, whitening, bit rate and bind address by format, and sends nothing.
#include "protocol_fixture.h"

#include "firmware/protocol/spi/nrf24l01.h"
#include "firmware/protocol/spi/spi.h"
#include "firmware/protocol/spi/xn297.h"

namespace {

using XN297Family = ProtocolBench;

TEST_F(XN297Family, EachMemberSetsUpItsChipByFormatAndSendsNothing) {
    enum Kind { XN297, XN297_PLAIN_WHITENING_OFF, PLAIN, HS6200 };
    struct Case {
        unsigned id;
        int16_t format;
        Kind kind;
        std::string addr; // the bind address, byte 0 first; for HS6200 the preamble the chip sends
        bool slow;
    };
    const Case cases[] = {
        {34, 0, XN297, "cccccccccc", false},
        {35, 0, XN297, "26a86735cc", false},
        {36, 0, XN297, "d2b599b34a", false},
        {36, 1, PLAIN, "d2b599b34a", false},
        {39, 0, XN297, "c457096521", false},
        {39, 1, XN297, "eeddccbb11", false},
        {40, 0, XN297, "6d6a777777", false},
        {40, 2, XN297, "6d6a737373", false},
        {40, 3, PLAIN, "6d6a777777", false},
        {40, 5, XN297, "6d6a777777", true},
        {41, 2, XN297_PLAIN_WHITENING_OFF, "cccccccccc", true},
        {41, 1, XN297, "cccccccccc", false},
        {45, 0, XN297_PLAIN_WHITENING_OFF, "cccccccccc", true},
        {45, 1, XN297, "cccccccccc", false},
        {48, 0, XN297, "6d6a785243", false},
        {49, 0, HS6200, "5555555555", false},
        {50, 0, HS6200, "aaaaaaaaaa", false},
        {52, 0, XN297, "4b4e424e44", true},
        {53, 0, XN297, "cccccccccc", true},
        {55, 0, XN297, "5a53463031", false},
        {56, 0, XN297, "34431010", false},
        // A format beyond the masks is set up as format 0.
        {40, 99, XN297, "6d6a777777", false},
    };
    Transmitter.module_enable[MODULE_NRF24L01] = {1, 1 << 14};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << ProtocolNames[c.id] << " format " << c.format);
        Model.protocol = c.id;
        Model.proto_opts[0] = c.format;
        PROTOCOL_Init(false);
        run_ms(3000);
        EXPECT_TRUE(only(events(), "tx").empty());
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        EXPECT_EQ(NRF24L01_ReadReg(nrf24l01::EN_AA), 0);
        EXPECT_EQ(NRF24L01_ReadReg(nrf24l01::EN_RXADDR), 1);
        EXPECT_EQ(NRF24L01_ReadReg(nrf24l01::RF_SETUP) & 0x28, c.slow ? 0x20 : 0x00);
        const auto want = bytes(c.addr);
        uint8_t reg[5] = {};
        NRF24L01_ReadRegisterMulti(nrf24l01::TX_ADDR, reg, 5);
        if (c.kind == PLAIN || c.kind == HS6200) {
            EXPECT_EQ(hex(reg, want.size()), c.addr);
            EXPECT_EQ(NRF24L01_ReadReg(nrf24l01::SETUP_AW), want.size() - 2);
        } else {
            // The XN297 address leads the frame, last byte first, whitened unless switched off.
            const uint8_t one = 0x42;
            XN297_WritePayload(&one, 1);
            const auto tx = only(events(), "tx");
            ASSERT_EQ(tx.size(), 1u);
            const auto frame = bytes(tx[0].args);
            ASSERT_GE(frame.size(), want.size());
            std::vector<uint8_t> addr;
            for (size_t j = 0; j < want.size(); j++)
                addr.push_back(frame[want.size() - 1 - j] ^
                               (c.kind == XN297 ? xn297::SCRAMBLE[want.size() - 1 - j] : 0));
            EXPECT_EQ(hex(addr.data(), addr.size()), c.addr);
        }
        PROTOCOL_DeInit();
        events();
    }
}

} // namespace
