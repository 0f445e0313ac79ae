// The firmware's printf-style formatter and its front ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "firmware/tfp_printf.h"

// Some cases below pass formats the C printf checker does not know the same way (an f conversion
// that takes no argument): they are the point of those tests.
#pragma clang diagnostic ignored "-Wformat"
#pragma clang diagnostic ignored "-Wformat-extra-args"
#pragma clang diagnostic ignored "-Wformat-invalid-specifier"

TEST(Tfp, Conversions) {
    char buf[64];
    struct Case {
        std::string got, want;
    } cases[] = {
        {(tfp_sprintf(buf, "%03d", 7), buf), "007"},
        {(tfp_sprintf(buf, "%5s", "ab"), buf), "   ab"},
        {(tfp_sprintf(buf, "%05s", "ab"), buf), "   ab"}, // strings never pad with zeros
        {(tfp_sprintf(buf, "%d|%d|%d", 0, -42, -2147483647 - 1), buf), "0|-42|-2147483648"},
        {(tfp_sprintf(buf, "%u", 4294967295u), buf), "4294967295"},
        {(tfp_sprintf(buf, "%x %X %04x", 0xbeefu, 0xbeefu, 0xau), buf), "beef BEEF 000a"},
        {(tfp_sprintf(buf, "%ld %lu", 123456789L, 7ul), buf), "123456789 7"},
        {(tfp_sprintf(buf, "%c%c", 'o', 'k'), buf), "ok"},
        {(tfp_sprintf(buf, "100%%"), buf), "100%"},
        {(tfp_sprintf(buf, "%4d|%04d", -7, -7), buf), "  -7|-007"},
        {(tfp_sprintf(buf, "%2d", 12345), buf), "12345"}, // width is a minimum
        {(tfp_sprintf(buf, "a%fb%d", 9), buf), "ab9"},    // f dropped, takes no argument
        {(tfp_sprintf(buf, "ab%"), buf), "ab"},           // a format ending after '%'
        {(tfp_sprintf(buf, "ab%05"), buf), "ab"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(Tfp, SnprintfTruncatesAndTerminates) {
    char buf[8];
    memset(buf, 'x', sizeof buf);
    EXPECT_EQ(tfp_snprintf(buf, 5, "%s=%d", "name", 12), 7);
    EXPECT_STREQ(buf, "name");
    EXPECT_EQ(buf[5], 'x'); // nothing past the limit
    buf[0] = 'q';
    tfp_snprintf(buf, 0, "%d", 1);
    EXPECT_EQ(buf[0], 'q');
    tfp_snprintf(buf, 1, "%d", 1);
    EXPECT_EQ(buf[0], '\0');
}

TEST(Tfp, FprintfWritesToTheStream) {
    char *data = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&data, &size);
    ASSERT_NE(f, nullptr);
    tfp_fprintf(f, "[%s%d]\n  %s=%d\n", "calibrate", 1, "max", -3);
    fclose(f);
    EXPECT_EQ(std::string(data, size), "[calibrate1]\n  max=-3\n");
    free(data);
}

TEST(Tfp, HugeWidthIsBounded) {
    static char buf[4096];
    tfp_sprintf(buf, "%99999999999d", 1);
    EXPECT_LT(strlen(buf), sizeof buf);
    EXPECT_EQ(buf[strlen(buf) - 1], '1');
}
