// tx.ini and hardware.ini: defaults, tolerant reading, the exact text written, round trips,
// saving only on change, and writes that never leave a damaged file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "file_tree.h"
#include "firmware/config/hardware.h"
#include "firmware/config/tx.h"
#include "firmware/misc.h"
#include "firmware/mixer.h"

namespace {

// The exact text CONFIG_WriteTx must produce for a default record, compared byte for byte, so key
// order, section order and the two-space indent in the calibrate sections all count. Its length
// (578 bytes) also sets the range of limits in CrashOrFullDiskNeverDamagesTheOldFile, so a new key
// changes both tests.
constexpr char DEFAULT_TX_INI[] = "current_model=1\n"
                                  "language=0\n"
                                  "music_shutdown=0\n"
                                  "mode=2\n"
                                  "brightness=5\n"
                                  "contrast=5\n"
                                  "volume=10\n"
                                  "vibration=0\n"
                                  "power_alarm=0\n"
                                  "batt_alarm=4100\n"
                                  "batt_critical=3900\n"
                                  "batt_warning_interval=30\n"
                                  "splash_delay=35\n"
                                  "[calibrate1]\n  max=0\n  min=0\n  zero=0\n"
                                  "[calibrate2]\n  max=0\n  min=0\n  zero=0\n"
                                  "[calibrate3]\n  max=0\n  min=0\n  zero=0\n"
                                  "[calibrate4]\n  max=0\n  min=0\n  zero=0\n"
                                  "[calibrate5]\n  max=0\n  min=0\n  zero=0\n"
                                  "[calibrate6]\n  max=0\n  min=0\n  zero=0\n"
                                  "[autodimmer]\n"
                                  "timer=20000\n"
                                  "dimvalue=0\n"
                                  "[countdowntimersettings]\n"
                                  "prealerttime=30000\n"
                                  "prealertinterval=10000\n"
                                  "timeupinterval=10000\n"
                                  "[telemetry]\n"
                                  "temp=celcius\n"
                                  "length=meters\n";

// Loads an empty tx.ini and returns a copy of the global record, which later loads cannot change.
// It overwrites the tx.ini of the current tree and leaves Transmitter at the defaults, so call it
// before writing the file under test and only while a FileTree exists.
TransmitterRecord defaults() {
    FileTree::write("tx.ini", "");
    CONFIG_LoadTx();
    return Transmitter;
}

// Compares raw bytes, including any padding and fields a test does not mention, so an unexpected
// side effect anywhere in the record fails. This is why expected records start as a copy of a
// loaded one instead of being filled in field by field.
bool same(const TransmitterRecord &a, const TransmitterRecord &b) { return memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(TxIni, DefaultsAreWrittenExactly) {
    FileTree tree;
    CONFIG_LoadTx(); // no tx.ini, no hardware.ini
    // Bits 5, 6 and 11 to 30 are set. Bits 7 to 10 are clear here, and those are the ones nostock
    // has to set in SwitchesIdAndModules.
    EXPECT_EQ(Transmitter.ignored_inputs, 0x7FFFF860u);
    EXPECT_EQ(Transmitter.module_enable[0].port, 0xBBBBBBBBu);
    // 0x1000 is bit 12, so together with the port value above this is what the hardware.ini
    // notation B12 would mean.
    EXPECT_EQ(Transmitter.module_enable[0].pin, 0x1000u);
    EXPECT_EQ(Transmitter.module_has_pa, 1);
    EXPECT_EQ(CONFIG_WriteTx(), 1);
    EXPECT_EQ(FileTree::read("tx.ini"), DEFAULT_TX_INI);
    // After a successful write the temporary name must be gone, leaving tx.ini alone in its place.
    EXPECT_FALSE(FileTree::exists("tx.tmp"));
}

TEST(TxIni, OnlyModeChangesOnlyTheMode) {
    FileTree tree;
    // Taken before the one-line file is written, because defaults() replaces tx.ini with an empty
    // one.
    TransmitterRecord want = defaults();
    want.mode = MODE_1;
    FileTree::write("tx.ini", "mode=1\n");
    CONFIG_LoadTx();
    EXPECT_TRUE(same(Transmitter, want));
}

// Each row is loaded on its own and compared with the defaults plus the edits its lambda makes. An
// empty lambda therefore says that the text must be ignored completely, not merely that the load
// survives it.
TEST(TxIni, TolerantReading) {
    FileTree tree;
    const TransmitterRecord base = defaults();
    struct Case {
        const char *text;
        // A plain function pointer is enough because the lambdas capture nothing; they only edit
        // the record handed to them.
        void (*expect)(TransmitterRecord &want);
    } cases[] = {
        {"[calibrate0]\nmax=5\n", [](TransmitterRecord &) {}},
        {"[calibrate7]\nmax=5\n", [](TransmitterRecord &) {}},
        {"[Calibrate3]\nMAX=4000\nmin=-1\nzero=70000\n",
         [](TransmitterRecord &w) {
             // Section numbers count from 1, so [Calibrate3] fills index 2, and section and key
             // names match in any case. Values are cut to 16 bits: -1 becomes 65535 and 70000
             // becomes 70000 - 65536 = 4464.
             w.calibration[2] = {4000, 0xFFFF, static_cast<uint16_t>(70000)};
         }},
        {"[telemetry]\ntemp=Farenheit\nlength=FEET\n", [](TransmitterRecord &w) { w.telem_units = 0xC0; }},
        {"[telemetry]\ntemp=kelvin\nlength=yards\n", [](TransmitterRecord &) {}},
        {"VOLUME=3\nnonsense=1\n[other]\nvolume=9\n", [](TransmitterRecord &w) { w.volume = 3; }},
        {"brightness=abc\n", [](TransmitterRecord &w) { w.brightness = 0; }},
        {"current_model=258\n", [](TransmitterRecord &w) { w.current_model = 2; }}, // truncated to 8 bits
        {"mode=9\nmode=0\n", [](TransmitterRecord &w) { w.mode = StickMode(0); }},  // kept as read
        // Beyond 32 bits (or an int, for the keys written signed): refused as malformed, not wrapped.
        {"volume=4294967302\nbatt_alarm=2147483648\n",
         [](TransmitterRecord &w) {
             // 4294967302 is 2^32 + 6, so wrapping would give 6. A refused number is stored as 0
             // and does not leave the default of 10.
             w.volume = 0;
             // 2147483648 is one more than the largest int, the limit for a key written signed.
             w.batt_alarm = 0;
         }},
        {"[autodimmer]\ntimer=4294967295\n[countdowntimersettings]\nprealerttime=4294967296\n",
         [](TransmitterRecord &w) {
             // The largest value 32 bits can hold is still accepted; the next key goes one higher
             // and is refused.
             w.autodimmer.timer = 0xFFFFFFFF;
             w.countdowntimer.prealerttime = 0;
         }},
        {"[autodimmer]\ntimer=0\ndimvalue=3\n[countdowntimersettings]\nprealerttime=5\nprealertinterval=6\n"
         "timeupinterval=7\n",
         [](TransmitterRecord &w) {
             // An explicit 0 is a value like any other and must replace the default of 20000.
             w.autodimmer.timer = 0;
             w.autodimmer.dimvalue = 3;
             w.countdowntimer = {5, 6, 7};
         }},
    };
    for (const Case &c : cases) {
        // A fresh copy for each row keeps the edits of one lambda out of the next comparison.
        TransmitterRecord want = base;
        c.expect(want);
        FileTree::write("tx.ini", c.text);
        // The load has to begin from the defaults each time. If it only overlaid the file on the
        // old record, the volume of 3 from one row would still be there in the brightness row
        // after it.
        CONFIG_LoadTx();
        EXPECT_TRUE(same(Transmitter, want)) << c.text;
    }
}

TEST(TxIni, WrittenFileReadsBackToTheSameRecord) {
    FileTree tree;
    // Called for its effect on Transmitter; the returned copy is not needed.
    defaults();
    // All values set from here on differ from the defaults, so a key that the writer leaves out or
    // the reader misses falls back to its default and shows up in the comparison.
    Transmitter.current_model = 7;
    Transmitter.language = 2;
    Transmitter.music_shutdown = 1;
    Transmitter.mode = MODE_4;
    Transmitter.brightness = 9;
    Transmitter.contrast = 1;
    Transmitter.volume = 0;
    Transmitter.vibration = 1;
    Transmitter.power_alarm = 10;
    Transmitter.batt_alarm = 4300;
    Transmitter.batt_critical = 4000;
    Transmitter.batt_warning_interval = 60;
    Transmitter.splash_delay = 0;
    // Gives every calibration its own three numbers, so swapped sections or swapped keys are
    // noticed: index 0 gets 4000, 100, 2048 and index 5 gets 4005, 105, 2043.
    for (int i = 0; i < NUM_STICK_CALIBRATIONS; i++)
        Transmitter.calibration[i] = {static_cast<uint16_t>(4000 + i), static_cast<uint16_t>(100 + i),
                                      static_cast<uint16_t>(2048 - i)};
    // The third member has no key in the [autodimmer] section but is covered by the byte
    // comparison, so it is zeroed here.
    Transmitter.autodimmer = {60000, 2, {}};
    // 4000000000 does not fit a signed 32-bit int, so it only survives if it is both printed and
    // parsed as unsigned.
    Transmitter.countdowntimer = {4000000000u, 65535, 1};
    Transmitter.telem_units = 0xC0;
    // The copy must be made before CONFIG_LoadTx overwrites the global.
    const TransmitterRecord written = Transmitter;
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    CONFIG_LoadTx();
    EXPECT_TRUE(same(Transmitter, written));
    EXPECT_EQ(Crc(&Transmitter, sizeof Transmitter), Crc(&written, sizeof written));
}

TEST(TxIni, SavesOnlyWhenChanged) {
    FileTree tree;
    // A save writes out the full record, so finding this single line unchanged afterwards proves
    // that no write took place.
    FileTree::write("tx.ini", "volume=4\n");
    CONFIG_LoadTx();
    CONFIG_SaveTxIfNeeded();
    EXPECT_EQ(FileTree::read("tx.ini"), "volume=4\n"); // unchanged: not written
    Transmitter.volume = 6;
    CONFIG_SaveTxIfNeeded();
    const std::string text = FileTree::read("tx.ini");
    EXPECT_NE(text.find("volume=6\n"), std::string::npos);
    // The loaded file had no calibrate section; its presence shows that the whole record is
    // written and not just the changed key.
    EXPECT_NE(text.find("[calibrate6]\n"), std::string::npos);
    // Only the file changes here, not the record, so a needless second save would show by
    // replacing the marker.
    FileTree::write("tx.ini", "marker\n");
    CONFIG_SaveTxIfNeeded(); // the CRC was renewed by the save
    EXPECT_EQ(FileTree::read("tx.ini"), "marker\n");
}

// Any stick mode the record's 32-bit field carries is kept and written back as read; modes
// other than 1..4 remap no input.
TEST(TxIni, StickModeOutsideOneToFourIsKept) {
    FileTree tree;
    // The values just outside 1 to 4 on both sides, a negative one and the largest int.
    for (const char *mode : {"0", "5", "-3", "2147483647"}) {
        FileTree::write("tx.ini", std::string("mode=") + mode + "\n");
        CONFIG_LoadTx();
        EXPECT_EQ(static_cast<int>(Transmitter.mode), atoi(mode));
        for (unsigned i = 1; i <= 6; i++)
            EXPECT_EQ(MIXER_MapChannel(i), i) << "mode " << mode;
        // Changes the record so that the save really writes. Each pass reloads a file without a
        // volume key, which puts volume back to 10 first.
        Transmitter.volume = 3;
        CONFIG_SaveTxIfNeeded();
        const std::string text = FileTree::read("tx.ini");
        // The leading newline ties the match to the start of a line and the trailing one to the
        // end of the value, so mode=5 cannot match mode=50.
        EXPECT_NE(text.find(std::string("\nmode=") + mode + "\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\nvolume=3\n"), std::string::npos) << text;
    }
}

// A save that cannot write keeps the old checksum, so the next save tries again. The tree's
// directory is removed under the writer (permission bits do not stop root).
TEST(TxIni, FailedSaveIsRetriedAtTheNextSave) {
    FileTree tree;
    char root[4096];
    ASSERT_NE(getcwd(root, sizeof root), nullptr);
    // An absolute path, because relative names no longer resolve once the current directory has
    // been removed.
    const std::string sub = std::string(root) + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(chdir(sub.c_str()), 0);
    CONFIG_LoadTx();
    Transmitter.volume = 1;
    // rmdir succeeds only on an empty directory, so this also shows that the load created no file.
    ASSERT_EQ(rmdir(sub.c_str()), 0);
    EXPECT_EQ(CONFIG_WriteTx(), 0);
    CONFIG_SaveTxIfNeeded(); // fails: nothing stored
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    // The recreated directory is a new one under the old name. The process still sits in the
    // removed one and has to enter the new one before it can write.
    ASSERT_EQ(chdir(sub.c_str()), 0);
    CONFIG_SaveTxIfNeeded(); // the same unchanged record is written now
    EXPECT_NE(FileTree::read("tx.ini").find("\nvolume=1\n"), std::string::npos);
    FileTree::write("tx.ini", "marker\n");
    CONFIG_SaveTxIfNeeded(); // stored after the successful write
    EXPECT_EQ(FileTree::read("tx.ini"), "marker\n");
    // Goes back to the tree's own directory before the tree is destroyed.
    ASSERT_EQ(chdir(root), 0);
}

TEST(TxIni, CrashOrFullDiskNeverDamagesTheOldFile) {
    FileTree tree;
    FileTree::write("tx.ini", "volume=3\n");
    CONFIG_LoadTx();
    Transmitter.volume = 8;
    const std::string old_text = FileTree::read("tx.ini");
    // The text written here has volume=8 where the default text has volume=10, so it is 577 bytes,
    // one less than this. The limits run in steps of 7 up to 574 and so all stop the write short.
    const size_t full = strlen(DEFAULT_TX_INI);
    for (rlim_t limit = 0; limit < full; limit += 7) {
        // The killed run comes first and may leave tx.tmp behind. The failing run at the same
        // limit must cope with that leftover and, as checked below, remove it.
        for (bool kill : {true, false}) {
            const int status = FileTree::run_limited([] { return CONFIG_WriteTx(); }, limit, kill);
            // A killed run is reported as -1; otherwise the status is what CONFIG_WriteTx
            // returned, 0 for a failed write.
            EXPECT_EQ(status, kill ? -1 : 0) << limit;
            EXPECT_EQ(FileTree::read("tx.ini"), old_text)
                << "limit " << limit << (kill ? " killed" : " failed");
            if (!kill) EXPECT_FALSE(FileTree::exists("tx.tmp")) << limit;
        }
    }
    // Without a limit the same writer replaces the file.
    EXPECT_EQ(FileTree::run_limited([] { return CONFIG_WriteTx(); }, RLIM_INFINITY, false), 1);
    EXPECT_NE(FileTree::read("tx.ini").find("volume=8\n"), std::string::npos);
}

TEST(HardwareIni, SwitchesIdAndModules) {
    FileTree tree;
    // The file mixes what the reader must accept: a comment line, a repeated key whose effects add
    // up, both - and _ as separator, names in any case and hex digits without a prefix.
    FileTree::write("hardware.ini", "; this transmitter\n"
                                    "extra-switches=nostock\n"
                                    "extra-switches=2x8\n"
                                    "txid=1a2B3c4D\n"
                                    "unknown=1\n"
                                    "[Modules]\n"
                                    "enable-a7105=A13\n"
                                    "enable_CC2500=s0f\n"
                                    "has_pa-cyrf6936=0\n"
                                    "has_pa-NRF24L01=1\n"
                                    "config-cc2500=1F\n"
                                    "force=1\n");
    // 0 means that no line was faulty. An unknown key before the first section is passed over,
    // while one inside [modules] is reported, as ErrorsAreReportedAndSkipped shows.
    EXPECT_EQ(CONFIG_LoadHardware(), 0);
    EXPECT_EQ(Transmitter.txid, 0x1A2B3C4Du);
    // nostock removes HOLD and FMODE (inputs 7..10); 2x8 adds the eight two-position switches.
    EXPECT_EQ(Transmitter.ignored_inputs & (0xFu << 7), 0xFu << 7);
    EXPECT_EQ(Transmitter.module_enable[1].port, 0xAAAAAAAAu);
    EXPECT_EQ(Transmitter.module_enable[1].pin, 1u << 13);
    EXPECT_EQ(Transmitter.module_enable[2].port, 0xFFFFFFFFu);
    // With the s prefix the hex number is kept as it is, 0x0F. For a port letter the number
    // becomes a bit instead, as A13 does above.
    EXPECT_EQ(Transmitter.module_enable[2].pin, 0x0Fu);
    // Bit 0 belongs to cyrf6936 and must be cleared, bit 3 to NRF24L01 and must be set. The mask
    // leaves the other modules out of the check.
    EXPECT_EQ(Transmitter.module_has_pa & 0x09, 0x08);
    EXPECT_EQ(Transmitter.module_config[2], 0x1F);
    EXPECT_EQ(Transmitter.extra_hardware & 0x02, 0x02);
}

TEST(HardwareIni, HexValuesBeyond32BitsAreRefused) {
    FileTree tree;
    struct Case {
        const char *text;
        uint32_t txid;
        uint8_t config;
    } cases[] = {
        {"txid=ffffffff\n[modules]\nconfig-a7105=ff\n", 0xFFFFFFFFu, 0xFF},
        {"txid=123456789\n[modules]\nconfig-a7105=1000000ff\n", 0, 0}, // not cut to 23456789, ff
        {"txid=-1\n", 0, 0},
    };
    for (const Case &c : cases) {
        // The first row leaves 0xFFFFFFFF and 0xFF in the global record; clearing it keeps those
        // values from reaching the rows that expect 0.
        Transmitter = {};
        FileTree::write("hardware.ini", c.text);
        CONFIG_LoadHardware();
        EXPECT_EQ(Transmitter.txid, c.txid) << c.text;
        EXPECT_EQ(Transmitter.module_config[1], c.config) << c.text;
    }
}

TEST(HardwareIni, ErrorsAreReportedAndSkipped) {
    FileTree tree;
    struct Case {
        const char *text;
        // The line number CONFIG_LoadHardware returns, counted from 1. An unknown section is
        // reported at its first key, not at its header, so the [radio] row gives 2 as well.
        int line;
    } cases[] = {
        {"[modules]\nenable-cyrf6936=B16\n", 2}, // invalid pin
        {"[modules]\nenable-MultiMod=B3\n", 2},  // no pin record for the fifth module
        {"[modules]\nenable-xyz=B3\n", 2},
        {"[modules]\nenablecyrf6936=B3\n", 2}, // separator missing
        {"[modules]\nfoo=1\n", 2},
        {"[radio]\nx=1\n", 2},
    };
    for (const Case &c : cases) {
        FileTree::write("hardware.ini", c.text);
        EXPECT_EQ(CONFIG_LoadHardware(), c.line) << c.text;
    }
    // Index 4 is the fifth module, and the value is the port of B3. Four more loads that do not
    // name this module have run since the MultiMod row.
    EXPECT_EQ(Transmitter.module_enable[4].port, 0xBBBBBBBBu); // stored although reported
}

TEST(HardwareIni, ReadBeforeTxIni) {
    FileTree tree;
    FileTree::write("hardware.ini", "txid=ff\n[modules]\nhas_pa-cyrf6936=0\n");
    FileTree::write("tx.ini", "volume=2\n");
    // This one call has to read both files.
    CONFIG_LoadTx();
    EXPECT_EQ(Transmitter.txid, 0xFFu);
    // The default is 1, so 0 shows that hardware.ini is applied on top of the defaults and is not
    // reset when tx.ini is read afterwards.
    EXPECT_EQ(Transmitter.module_has_pa, 0);
    EXPECT_EQ(Transmitter.volume, 2);
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    EXPECT_EQ(FileTree::read("tx.ini").find("txid"), std::string::npos); // hardware fields stay out
}
