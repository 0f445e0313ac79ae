// The data log read back as CSV: runs with different value sets in one table, every kind of value,
// and logs that are cut off or damaged (the whole rows still come out, and the fault is named).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "emulator/tools/datalog_csv.h"
#include "firmware/config/model.h"

namespace {

using Bytes = std::vector<uint8_t>;
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A run header choosing `values`, at interval index 0.
Bytes header(std::initializer_list<unsigned> values) {
    Bytes h = {3, 126, 0};
    h.resize(20);
    for (unsigned v : values)
        h[3 + v / 8] |= static_cast<uint8_t>(1u << (v % 8));
    return h;
}

struct Result {
    bool whole;
    std::string csv, why;
};
Result convert(const Bytes &log) {
    char *text = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&text, &length);
    Result r;
    r.whole = DATALOG_WriteCsv(log, out, &r.why);
    fclose(out);
    r.csv = text;
    free(text);
    return r;
}

class DatalogCsv : public ::testing::Test {
  protected:
    void SetUp() override { clear_model(1); }
};

// Timer 1, Ch1 (source 31), Ch2; then a run of Ch1, GPS coordinates, altitude, speed and time.
const Bytes RUN1 =
    header({0, 92, 93}) + Bytes{0xFF, 0x2C, 0x01, 100, 0x9C} + Bytes{0xFF, 0xFF, 0xFF, 0, 0x80};
const Bytes RUN2 = header({92, 126, 127, 128, 129}) + Bytes{0xFF, 50,   0x10, 0x27, 0x3C, 0xF6, 0x20, 0xA1,
                                                            0x07, 0x00, 0x18, 0xFC, 0xFF, 0xFF, 0xE8, 0x03,
                                                            0x00, 0x00, 0x49, 0xE1, 0x34, 0x4E};

TEST_F(DatalogCsv, OneColumnPerLoggedValueAndOneRowPerRecord) {
    const Result r = convert(RUN1 + RUN2 + Bytes(40, 0));
    EXPECT_TRUE(r.whole) << r.why;
    EXPECT_EQ(r.csv, "run,Timer1,Ch1,Ch2,GPS Coords lat,GPS Coords long,GPS Alt.,GPS Speed,GPS Time\n"
                     "1,300,100,-100,,,,,\n"
                     "1,-1,0,-128,,,,,\n"
                     "2,,50,,-163830000,500000,-1000,1000,2019-08-26 14:05:09\n");
}

TEST_F(DatalogCsv, EmptyAndFullLogs) {
    EXPECT_EQ(convert(Bytes(64, 0)).csv, "run\n");
    EXPECT_EQ(convert(Bytes{}).csv, "run\n");
    const Result full = convert(RUN1); // no free space left
    EXPECT_TRUE(full.whole);
    EXPECT_EQ(full.csv, "run,Timer1,Ch1,Ch2\n1,300,100,-100\n1,-1,0,-128\n");
    // A run without values still counts its records.
    EXPECT_EQ(convert(header({}) + Bytes{0xFF, 0xFF, 0}).csv, "run\n1\n1\n");
}

TEST_F(DatalogCsv, DamagedLogsGiveTheWholeRowsAndTheFault) {
    struct Case {
        const char *name;
        Bytes log;
        std::string rows; // after the header row
        std::string why;
    };
    const Case cases[] = {
        {"record cut off", RUN1 + Bytes{0xFF, 7}, "1,300,100,-100\n1,-1,0,-128\n",
         "the record at offset 30 is cut off (2 of 5 bytes)"},
        {"header cut off", RUN1 + Bytes{3, 126, 0}, "1,300,100,-100\n1,-1,0,-128\n",
         "the run header at offset 30 is cut off (3 of 20 bytes)"},
        {"unknown byte", RUN1 + Bytes{0x42, 0, 0}, "1,300,100,-100\n1,-1,0,-128\n",
         "byte 0x42 at offset 30 starts neither a record nor a run header"},
        {"broken header", Bytes{3, 7} + Bytes(30, 0), "",
         "byte 0x03 at offset 0 starts neither a record nor a run header"},
        {"record before any header", Bytes{0xFF, 1, 0}, "", "a record before any run header at offset 0"},
        {"data after the end", RUN1 + Bytes{0, 0, 0xFF, 1, 0}, "1,300,100,-100\n1,-1,0,-128\n",
         "byte 0xFF at offset 32 after the end of the log at offset 30"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = convert(c.log);
        EXPECT_FALSE(r.whole);
        EXPECT_EQ(r.csv.substr(r.csv.find('\n') + 1), c.rows);
        EXPECT_EQ(r.why, c.why);
    }
}

} // namespace
