// The hardware placeholders that give results: SPI echo, pin names, the serial number, the
// directory listing (in name order) and fempty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "firmware/config/tx.h"
#include "firmware/target.h"

TEST(Stubs, FixedResults) {
    EXPECT_EQ(PROTOSPI_xfer(0x55), 0x55);
    EXPECT_EQ(PROTOSPI_xfer(0xA0), 0xA0);
    EXPECT_EQ(PROTOSPI_read3wire(), 0);
    EXPECT_EQ(SPI_ConfigSwitch(0x0F, 0x0E), 1);
    EXPECT_EQ(SPI_ProtoGetPinConfig(1, 0), 0);
    EXPECT_EQ(PWR_ReadVoltage(), 5100u);
    const int8_t report[9] = {};
    EXPECT_EQ(HID_Write(report, 9), 9);
}

TEST(McuSetPin, PinNames) {
    struct Case {
        const char *text;
        bool ok;
        uint32_t port, pin; // record after the call (started as {1, 2})
    } cases[] = {
        {"b12", true, 0xBBBBBBBB, 0x1000},
        {"A0", true, 0xAAAAAAAA, 0x1},
        {"E15", true, 0xEEEEEEEE, 0x8000},
        {"g3", true, 0xABCDEFAB, 0x8},
        {"S0F", true, 0xFFFFFFFF, 0x0F},
        {"f8000", true, 0xFFFFFFFF, 0x8000},
        {"none", true, 0, 0},
        {"NONE", true, 0, 0},
        {"B16", false, 1, 2},
        {"H1", false, 1, 2},
        {"", false, 1, 2},
        {"B", false, 1, 2},
        {"B1x", false, 1, 2},
        {"Sxyz", false, 1, 2},
        {"B99999999999", false, 1, 2},
    };
    for (const Case &c : cases) {
        Transmitter.module_enable[1] = {1, 2};
        EXPECT_EQ(MCU_SetPin(&Transmitter.module_enable[1], c.text), c.ok) << c.text;
        EXPECT_EQ(Transmitter.module_enable[1].port, c.port) << c.text;
        EXPECT_EQ(Transmitter.module_enable[1].pin, c.pin) << c.text;
    }
}

TEST(McuSetPin, OnlyTheFirstFourModulesAreValid) {
    EXPECT_TRUE(MCU_SetPin(&Transmitter.module_enable[3], "C2"));
    // The fifth module's record is filled but the call reports failure.
    EXPECT_FALSE(MCU_SetPin(&Transmitter.module_enable[4], "C2"));
    EXPECT_EQ(Transmitter.module_enable[4].port, 0xCCCCCCCCu);
    ModulePin other{};
    EXPECT_FALSE(MCU_SetPin(&other, "C2"));
}

TEST(McuSerialNumber, FixedWithoutTxidDerivedWithIt) {
    uint8_t buf[16];
    memset(buf, 0, sizeof buf);
    Transmitter.txid = 0;
    MCU_SerialNumber(buf, 4);
    const uint8_t first[5] = {0xAA, 0xBB, 0xCC, 0xDD, 0};
    EXPECT_EQ(memcmp(buf, first, 5), 0);
    memset(buf, 0, sizeof buf);
    MCU_SerialNumber(buf, 16); // at most 12 bytes
    EXPECT_EQ(buf[11], 0x66);
    EXPECT_EQ(buf[12], 0);

    // Derived through the generator from txid (computed independently from its definition).
    Transmitter.txid = 0x12345678;
    const uint8_t want[12] = {0x1c, 0x83, 0xb8, 0xb7, 0x80, 0x38, 0x95, 0x20, 0x38, 0x15, 0x23, 0xa4};
    memset(buf, 0, sizeof buf);
    MCU_SerialNumber(buf, 12);
    EXPECT_EQ(memcmp(buf, want, 12), 0);
    Transmitter.txid = 0;
}

namespace {
struct TempDir {
    char path[32] = "/tmp/qv_stubs_XXXXXX";
    TempDir() { EXPECT_NE(mkdtemp(path), nullptr); }
    ~TempDir() { EXPECT_EQ(system(("rm -rf " + std::string(path)).c_str()), 0); }
    std::string file(const char *name) const { return std::string(path) + "/" + name; }
};
} // namespace

TEST(FsDir, ListsEveryEntryWithNamesCutTo12) {
    TempDir dir;
    fclose(fopen(dir.file("abcdefghijklmnopqrst").c_str(), "w"));
    fclose(fopen(dir.file("model1.ini").c_str(), "w"));
    ASSERT_EQ(FS_OpenDir(dir.path), 1);
    char name[13];
    int count = 0;
    bool saw_long = false, saw_model = false;
    while (FS_ReadDir(name)) {
        count++;
        saw_long |= strcmp(name, "abcdefghijkl") == 0;
        saw_model |= strcmp(name, "model1.ini") == 0;
    }
    FS_CloseDir();
    EXPECT_EQ(count, 4); // "." and ".." count
    EXPECT_TRUE(saw_long);
    EXPECT_TRUE(saw_model);
    EXPECT_EQ(FS_ReadDir(name), 0); // closed
    EXPECT_EQ(FS_OpenDir(dir.file("missing").c_str()), 0);
}

// The host lists a directory in its own order (hash order on ext4, newest first on tmpfs); the
// listing comes sorted by name, byte by byte (upper case before lower case), for every caller, and
// a name cut to 12 characters keeps the place of its full name.
TEST(FsDir, ListsInNameOrderWhateverTheHostsOrder) {
    TempDir dir;
    std::vector<std::string> created;
    for (int i = 0; i < 16; i++)
        created.push_back("lang" + std::to_string(10 + i) + ".txt");
    created.insert(created.end(), {"LANGZ.TXT", "Lang_x.txt", "langabcdefghijkl2", "langabcdefghijkl1"});
    for (const std::string &name : created)
        fclose(fopen(dir.file(name.c_str()).c_str(), "w"));

    std::vector<std::string> raw, sorted;
    DIR *d = opendir(dir.path);
    ASSERT_NE(d, nullptr);
    while (const dirent *e = readdir(d))
        raw.push_back(e->d_name);
    closedir(d);
    sorted = raw;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_NE(raw, sorted) << "the host listed this directory sorted already: the test shows nothing";

    std::vector<std::string> expected;
    for (const std::string &name : sorted)
        expected.push_back(name.substr(0, 12));
    ASSERT_EQ(expected[0], ".");
    ASSERT_EQ(expected[2], "LANGZ.TXT");
    ASSERT_EQ(expected[3], "Lang_x.txt");
    for (int pass = 0; pass < 2; pass++) { // the same order again when listed anew
        std::vector<std::string> listed;
        ASSERT_EQ(FS_OpenDir(dir.path), 1);
        char name[13];
        while (FS_ReadDir(name))
            listed.push_back(name);
        FS_CloseDir();
        EXPECT_EQ(listed, expected);
    }
}

TEST(Fempty, ZeroesKeepingTheSize) {
    TempDir dir;
    FILE *f = fopen(dir.file("log.bin").c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    fputs("old data here", f);
    fempty(f);
    EXPECT_EQ(ftell(f), 0);
    char buf[32];
    const size_t n = fread(buf, 1, sizeof buf, f);
    EXPECT_EQ(n, 13u);
    for (size_t i = 0; i < n; i++)
        EXPECT_EQ(buf[i], 0);
    fclose(f);
}
