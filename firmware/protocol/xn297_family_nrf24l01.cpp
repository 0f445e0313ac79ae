// The XN297-family members on the NRF24L01 whose packets are not defined here: each one sets up
// its chip as the family does (frame emulation, whitening, bit rate and bind address by its
// "Format" option) and answers the manager from its table row, but sends nothing.
#include <initializer_list>

#include "target.h"
#include "config/model.h"
#include "protocol/modules.h"
#include "protocol/spi/hs6200.h"
#include "protocol/spi/nrf24l01.h"
#include "protocol/spi/xn297.h"

using namespace nrf24l01;

namespace {

enum class Frame : uint8_t { XN297, HS6200 };
constexpr uint16_t ALL = 0xFFFF;
constexpr uint16_t formats(std::initializer_list<unsigned> f) {
    uint16_t m = 0;
    for (unsigned v : f)
        m = static_cast<uint16_t>(m | 1u << v);
    return m;
}

// By format (bit f of each mask for format f): plain NRF24L01 frames, whitening off, 250 kbps,
// and the second bind address.
struct Member {
    uint8_t id;
    Frame frame;
    uint8_t addr_len;
    uint8_t addr[ADDR_LEN], alt_addr[ADDR_LEN];
    uint16_t plain, unwhitened, slow, alt;
};
constexpr Member MEMBERS[] = {
    {34, Frame::XN297, 5, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, {}, 0, 0, 0, 0},
    {35, Frame::XN297, 5, {0x26, 0xA8, 0x67, 0x35, 0xCC}, {}, 0, 0, 0, 0},
    {36,
     Frame::XN297,
     5,
     {0xD2, 0xB5, 0x99, 0xB3, 0x4A},
     {},
     static_cast<uint16_t>(~formats({0, 2})),
     0,
     0,
     0},
    {39,
     Frame::XN297,
     5,
     {0xC4, 0x57, 0x09, 0x65, 0x21},
     {0xEE, 0xDD, 0xCC, 0xBB, 0x11},
     0,
     0,
     0,
     formats({1})},
    {40,
     Frame::XN297,
     5,
     {0x6D, 0x6A, 0x77, 0x77, 0x77},
     {0x6D, 0x6A, 0x73, 0x73, 0x73},
     formats({3, 4}),
     0,
     formats({5, 6}),
     formats({1, 2})},
    {41, Frame::XN297, 5, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, {}, 0, formats({2}), formats({2}), 0},
    {45, Frame::XN297, 5, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, {}, 0, formats({0}), formats({0}), 0},
    {46, Frame::XN297, 5, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, {}, 0, 0, 0, 0},
    {47, Frame::XN297, 5, {0x26, 0xA8, 0x67, 0x35, 0xCC}, {}, 0, 0, 0, 0},
    {48, Frame::XN297, 5, {'m', 'j', 'x', 'R', 'C'}, {}, 0, 0, 0, 0},
    {49, Frame::HS6200, 5, {0x55, 0x42, 0x9C, 0x8F, 0xC9}, {}, 0, 0, 0, 0},
    {50, Frame::HS6200, 5, {'b', 'T', 'y', '8', 'S'}, {}, 0, 0, 0, 0},
    {52, Frame::XN297, 5, {'K', 'N', 'B', 'N', 'D'}, {}, 0, 0, ALL, 0},
    {53, Frame::XN297, 5, {0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, {}, 0, 0, ALL, 0},
    {55, Frame::XN297, 5, {'Z', 'S', 'F', '0', '1'}, {}, 0, 0, 0, 0},
    {56, Frame::XN297, 4, {0x34, 0x43, 0x10, 0x10}, {}, 0, 0, 0, 0},
};

struct RegValue {
    uint8_t reg, value;
};
constexpr RegValue SETUP_REGS[] = {
    {STATUS, RX_DR | TX_DS | MAX_RT}, // clear the interrupt flags
    {EN_AA, 0x00},                    // no automatic acknowledgement
    {EN_RXADDR, 0x01},                // pipe 0 only
};

const Member *member(unsigned id) {
    for (const Member &m : MEMBERS)
        if (m.id == id) return &m;
    return nullptr;
}

void set_up(const Member &m) {
    // A format beyond the 16 the masks hold (a damaged file) is set up as format 0.
    const int16_t option = Model.proto_opts[0];
    const unsigned f = option >= 0 && option < 16 ? static_cast<unsigned>(option) : 0;
    const auto has = [f](uint16_t mask) { return (mask >> f) & 1; };
    const uint8_t *addr = has(m.alt) ? m.alt_addr : m.addr;
    NRF24L01_Initialize();
    NRF24L01_SetTxRxMode(RADIO_MODE_TX);
    if (m.frame == Frame::HS6200) {
        HS6200_SetTXAddr(addr, m.addr_len);
    } else if (has(m.plain)) {
        NRF24L01_WriteReg(SETUP_AW, static_cast<uint8_t>(m.addr_len - 2));
        NRF24L01_WriteRegisterMulti(TX_ADDR, addr, m.addr_len);
    } else {
        XN297_SetScrambledMode(!has(m.unwhitened));
        XN297_SetTXAddr(addr, m.addr_len);
    }
    NRF24L01_FlushTx();
    NRF24L01_FlushRx();
    for (const RegValue &r : SETUP_REGS)
        NRF24L01_WriteReg(r.reg, r.value);
    NRF24L01_SetBitrate(has(m.slow) ? NRF24L01_BR_250K : NRF24L01_BR_1M);
    NRF24L01_SetPower(Model.tx_power);
}

intptr_t member_cmds(unsigned id, ProtoCmds cmd) {
    const protocol_modules::Row &row = protocol_modules::TABLE[id];
    switch (cmd) {
    case PCMD_INIT:
    case PCMD_BIND:
        CLOCK_StopTimer();
        if (const Member *m = member(id)) set_up(*m);
        return 0;
    case PCMD_DEINIT:
    case PCMD_MODULE_RESET:
        CLOCK_StopTimer();
        return NRF24L01_Reset() ? 1 : -1;
    default:
        return protocol_modules::answer(row, cmd);
    }
}

} // namespace

intptr_t CX10_Cmds(ProtoCmds cmd) { return member_cmds(34, cmd); }
intptr_t CG023_Cmds(ProtoCmds cmd) { return member_cmds(35, cmd); }
intptr_t HonTai_Cmds(ProtoCmds cmd) { return member_cmds(36, cmd); }
intptr_t H8_3D_Cmds(ProtoCmds cmd) { return member_cmds(39, cmd); }
intptr_t MJXq_Cmds(ProtoCmds cmd) { return member_cmds(40, cmd); }
intptr_t MT99XX_Cmds(ProtoCmds cmd) { return member_cmds(41, cmd); }
intptr_t Q303_Cmds(ProtoCmds cmd) { return member_cmds(45, cmd); }
intptr_t GW008_Cmds(ProtoCmds cmd) { return member_cmds(46, cmd); }
intptr_t DM002_Cmds(ProtoCmds cmd) { return member_cmds(47, cmd); }
intptr_t BUGS3MINI_Cmds(ProtoCmds cmd) { return member_cmds(48, cmd); }
intptr_t E012_Cmds(ProtoCmds cmd) { return member_cmds(49, cmd); }
intptr_t E015_Cmds(ProtoCmds cmd) { return member_cmds(50, cmd); }
intptr_t V911S_Cmds(ProtoCmds cmd) { return member_cmds(52, cmd); }
intptr_t GD00X_Cmds(ProtoCmds cmd) { return member_cmds(53, cmd); }
intptr_t E016H_Cmds(ProtoCmds cmd) { return member_cmds(55, cmd); }
intptr_t V761_Cmds(ProtoCmds cmd) { return member_cmds(56, cmd); }

// E010 is the family's CC2500 member: its row names the chip and the XN297L frame, but gives no chip
// set-up and no rule for its address, so it answers the manager from its row and sends nothing.
intptr_t E010_Cmds(ProtoCmds cmd) { return protocol_modules::pending(E010_Cmds, cmd); }
