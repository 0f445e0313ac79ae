// Reference XN297 and HS6200 frames for the frame builder tests, worked out bit by bit: each frame
// is a stream of bits in air order, whitened by XOR with the whitening sequence's bits, its CRC
// taken one bit at a time and appended, then packed into bytes (the last one padded with zeros).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ref {

// The chips' whitening sequences and the XN297 CRC end masks (by address length - 3 + payload
// length), as the chips fix them.
inline const uint8_t XN_WHITE[35] = {0xE3, 0xB1, 0x4B, 0xEA, 0x85, 0xBC, 0xE5, 0x66, 0x0D, 0xAE, 0x8C, 0x88,
                                     0x12, 0x69, 0xEE, 0x1F, 0xC7, 0x62, 0x97, 0xD5, 0x0B, 0x79, 0xCA, 0xCC,
                                     0x1B, 0x5D, 0x19, 0x10, 0x24, 0xD3, 0xDC, 0x3F, 0x8E, 0xC5, 0x2F};
inline const uint16_t XN_MASK_WHITE[28] = {0x0000, 0x3448, 0x9BA7, 0x8BBB, 0x85E1, 0x3E8C, 0x451E,
                                           0x18E6, 0x6B24, 0xE7AB, 0x3828, 0x814B, 0xD461, 0xF494,
                                           0x2503, 0x691D, 0xFE8B, 0x9BA7, 0x8B17, 0x2920, 0x8B5F,
                                           0x61B1, 0xD391, 0x7401, 0x2138, 0x129F, 0xB3A0, 0x2988};
inline const uint16_t XN_MASK_PLAIN[28] = {0x0000, 0x3D5F, 0xA6F1, 0x3A23, 0xAA16, 0x1CAF, 0x62B2,
                                           0xE0EB, 0x0821, 0xBE07, 0x5F1A, 0xAF15, 0x4F0A, 0xAD24,
                                           0x5E48, 0xED34, 0x068C, 0xF2C9, 0x1852, 0xDF36, 0x129D,
                                           0xB17C, 0xD5F5, 0x70D7, 0xB798, 0x5133, 0x67DB, 0xD94E};
inline const uint8_t HS_WHITE[15] = {0x80, 0xF5, 0x3B, 0x0D, 0x6D, 0x2A, 0xF9, 0xBC,
                                     0x51, 0x8E, 0x4C, 0xFD, 0xC1, 0x65, 0xD0};

struct Bits {
    std::vector<int> b;
    // `width` bits of v, most significant first.
    void msb(unsigned v, int width) {
        for (int i = width - 1; i >= 0; i--)
            b.push_back((v >> i) & 1);
    }
    // The 8 bits of v, least significant first.
    void lsb(uint8_t v) {
        for (int i = 0; i < 8; i++)
            b.push_back((v >> i) & 1);
    }
    // XOR bits [from, end) with the sequence's bits, most significant first.
    void whiten(size_t from, const uint8_t *seq) {
        for (size_t i = from; i < b.size(); i++)
            b[i] ^= (seq[(i - from) / 8] >> (7 - (i - from) % 8)) & 1;
    }
    // CRC-16 (polynomial 0x1021) over bits [from, end), one bit at a time.
    uint16_t crc(uint16_t c, size_t from) const {
        for (size_t i = from; i < b.size(); i++) {
            const int feedback = ((c >> 15) & 1) ^ b[i];
            c = static_cast<uint16_t>(c << 1);
            if (feedback) c ^= 0x1021;
        }
        return c;
    }
    std::vector<uint8_t> pack() const {
        std::vector<uint8_t> out((b.size() + 7) / 8, 0);
        for (size_t i = 0; i < b.size(); i++)
            out[i / 8] |= static_cast<uint8_t>(b[i] << (7 - i % 8));
        return out;
    }
};

// An XN297 frame to `addr` (alen bytes, 3 to 5): the address last byte first, then either the
// payload or (enhanced) a 10-bit packet control field (7-bit length, 2-bit id, no-ack) and the
// payload, each payload byte least significant bit first; whitened, then the CRC. A 3-byte
// address is preceded by 0x55.
inline std::vector<uint8_t> xn297(const uint8_t *addr, unsigned alen, const std::vector<uint8_t> &data,
                                  bool white, bool crc, bool enhanced = false, unsigned pid = 0,
                                  bool noack = false, uint16_t xorout = 0) {
    Bits s;
    for (unsigned j = 0; j < alen; j++)
        s.msb(addr[alen - 1 - j], 8);
    if (enhanced) {
        s.msb(static_cast<unsigned>(data.size()), 7);
        s.msb(pid, 2);
        s.msb(noack, 1);
    }
    for (uint8_t d : data)
        s.lsb(d);
    if (white) s.whiten(0, XN_WHITE);
    if (crc) {
        uint16_t c = s.crc(0xB5D2, 0);
        c ^= enhanced ? xorout : (white ? XN_MASK_WHITE : XN_MASK_PLAIN)[alen - 3 + data.size()];
        s.msb(c, 16);
    }
    std::vector<uint8_t> out = s.pack();
    if (alen == 3) out.insert(out.begin(), 0x55);
    return out;
}

// An HS6200 frame to `addr` (alen bytes): the address last byte first and its first byte twice
// more, a 9-bit packet control field (6-bit length, 2-bit id, no-ack set), the whitened payload
// most significant bit first, and the CRC over the address (without the repeats) and the rest.
inline std::vector<uint8_t> hs6200(const uint8_t *addr, unsigned alen, const std::vector<uint8_t> &data,
                                   unsigned pid, bool crc) {
    Bits a;
    for (unsigned j = 0; j < alen; j++)
        a.msb(addr[alen - 1 - j], 8);
    const uint16_t init = a.crc(0xFFFF, 0);
    Bits s;
    s.b = a.b;
    s.msb(addr[0], 8);
    s.msb(addr[0], 8);
    const size_t control = s.b.size();
    s.msb(static_cast<unsigned>(data.size()), 6);
    s.msb(pid & 3, 2);
    s.msb(1, 1);
    const size_t payload = s.b.size();
    for (uint8_t d : data)
        s.msb(d, 8);
    s.whiten(payload, HS_WHITE);
    if (crc) s.msb(s.crc(init, control), 16);
    return s.pack();
}

inline std::string hex(const std::vector<uint8_t> &v) {
    std::string s;
    char buf[3];
    for (uint8_t x : v) {
        snprintf(buf, sizeof buf, "%02x", x);
        s += buf;
    }
    return s;
}

inline std::vector<uint8_t> unhex(const std::string &s) {
    std::vector<uint8_t> v;
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        v.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return v;
}

} // namespace ref
