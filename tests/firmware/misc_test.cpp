// The shared utilities: CRC-32, UTF-8 decoding, bounded copy, the number readers, the
// shift-register generator and the file-exists test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "firmware/misc.h"

TEST(Crc, StandardCheckValues) {
    EXPECT_EQ(Crc("123456789", 9), 0xCBF43926u); // the published CRC-32 check value
    EXPECT_EQ(Crc("", 0), 0u);
    const uint8_t zeros[4] = {};
    EXPECT_EQ(Crc(zeros, 4), 0x2144DF1Cu);
    const uint8_t one = 0x80;
    EXPECT_NE(Crc(&one, 1), Crc(zeros, 1)); // a single changed bit changes the value
}

TEST(Utf8, DecodesEachSequenceLength) {
    struct Case {
        const char *text;
        uint32_t code;
        int length;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xF8\x88\x80\x80\x80", 0x200000, 5},
        {"\xFC\x84\x80\x80\x80\x80", 0x4000000, 6},
    };
    for (const Case &c : cases) {
        uint32_t code = 0;
        const char *next = utf8_to_u32(c.text, &code);
        ASSERT_NE(next, nullptr) << c.text;
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(next - c.text, c.length) << c.text;
    }
}

TEST(Utf8, RejectsBytesThatCannotLead) {
    uint32_t code = 77;
    for (const char *text : {"\x80", "\xBF", "\xFE", "\xFF"}) {
        EXPECT_EQ(utf8_to_u32(text, &code), nullptr);
        EXPECT_EQ(code, 77u);
    }
}

TEST(Utf8, ShortSequenceStopsAtTheTerminator) {
    const char text[] = "\xE2\x82"; // cut off after two of three bytes
    uint32_t code;
    const char *next = utf8_to_u32(text, &code);
    EXPECT_EQ(next, text + 2);
    EXPECT_EQ(*next, '\0');
}

TEST(Strlcpy, CopiesBoundedAndReturnsSourceLength) {
    char buf[6];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(strlcpy(buf, "abcdefgh", sizeof buf), 8u);
    EXPECT_STREQ(buf, "abcde");
    EXPECT_EQ(strlcpy(buf, "ab", sizeof buf), 2u);
    EXPECT_STREQ(buf, "ab");
    buf[0] = 'q';
    EXPECT_EQ(strlcpy(buf, "zzz", 0), 3u);
    EXPECT_EQ(buf[0], 'q');
}

// Every number reader over the same texts: a number that does not fit is refused (0) as a
// malformed one is, never wrapped. exact_atoi wants the whole text; the others take the leading
// number; lead_atou takes any 32-bit number; lead_hextou reads hexadecimal.
TEST(NumberReaders, MalformedAndOutOfRangeReadAsZero) {
    struct Case {
        const char *text;
        int exact, lead;
        uint32_t u, hex;
    } cases[] = {
        {"12", 12, 12, 12, 0x12},
        {"12a", 0, 12, 12, 0x12A},
        {"  -7", -7, -7, 0xFFFFFFF9u, 0},
        {"+5", 5, 5, 5, 0},
        {"", 0, 0, 0, 0},
        {"-", 0, 0, 0, 0},
        {"3 ", 0, 3, 3, 3},
        {"x", 0, 0, 0, 0},
        {"2147483647", 2147483647, 2147483647, 2147483647u, 0},
        {"2147483648", 0, 0, 2147483648u, 0},
        {"-2147483648", INT32_MIN, INT32_MIN, 0x80000000u, 0},
        {"-2147483649", 0, 0, 0, 0},
        {"4294967295", 0, 0, 4294967295u, 0},
        {"4294967296", 0, 0, 0, 0},
        {"99999999999999999999999", 0, 0, 0, 0},
        {"ffffffff", 0, 0, 0, 0xFFFFFFFFu},
        {"0x1A2b", 0, 0, 0, 0x1A2Bu},
        {"123456789", 123456789, 123456789, 123456789u, 0}, // nine hex digits: more than 32 bits
        {"0000000012345678", 12345678, 12345678, 12345678u, 0x12345678u},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(exact_atoi(c.text), c.exact) << '"' << c.text << '"';
        EXPECT_EQ(lead_atoi(c.text), c.lead) << '"' << c.text << '"';
        EXPECT_EQ(lead_atou(c.text), c.u) << '"' << c.text << '"';
        EXPECT_EQ(lead_hextou(c.text), c.hex) << '"' << c.text << '"';
    }
}

TEST(Rand32, SharedSequenceStartsFromTheFixedSeed) {
    // Values of the generator as its step is defined, computed independently.
    EXPECT_EQ(rand32(), 0x9DBF054Au);
    EXPECT_EQ(rand32(), 0x8A95BF05u);
    EXPECT_EQ(rand32(), 0x9384D5BFu);
}

TEST(Rand32, StateArgumentLeavesTheSharedSeedAlone) {
    uint32_t state = RAND_SEED_INIT;
    EXPECT_EQ(rand32_r(&state, 0), 0x9DBF054Au);
    EXPECT_EQ(state, 0x9DBF054Au);
    EXPECT_EQ(rand32(), 0x9DBF054Au); // the shared seed did not move
    uint32_t a = 1, b = 1;
    EXPECT_NE(rand32_r(&a, 0x01), rand32_r(&b, 0x00)); // the input bits enter the state
}

TEST(Fexists, ChecksReadability) {
    char dir[] = "/tmp/qv_misc_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/a.ini";
    EXPECT_FALSE(fexists(file.c_str()));
    FILE *f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(fexists(file.c_str()));
    unlink(file.c_str());
    rmdir(dir);
}

TEST(Tempstring, CopyIsBounded) {
    std::string longtext(1000, 'k');
    char *t = tempstring_cpy(longtext.c_str());
    EXPECT_EQ(t, tempstring);
    EXPECT_EQ(strlen(tempstring), TEMPSTRING_LEN - 1u);
}
