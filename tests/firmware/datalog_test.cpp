// The data logger against real files: the bytes of runs and records, the switch and the interval,
// the end of an existing log, the full file, files that are not what they should be, and a write
// that fails part-way.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "config/file_tree.h"
#include "emulator/host.h"
#include "firmware/config/model.h"
#include "firmware/datalog.h"
#include "firmware/mixer.h"
#include "firmware/telemetry.h"

namespace {

uint32_t now;
uint32_t now_ms() { return now; }
std::vector<std::string> failures; // "PATH: REASON" of every failed write reported
void save_failed(const char *path, const char *reason) {
    failures.push_back(std::string(path) + ": " + reason);
}
HostFrontEnd front_end() {
    HostFrontEnd fe{};
    fe.now_ms = now_ms;
    fe.save_failed = save_failed;
    return fe;
}
const HostFrontEnd test_front_end = front_end();

constexpr unsigned TIMER1 = 0, INPUT1 = 62, GPS_COORDS = 126, GPS_TIME = 129;
constexpr uint8_t LOG_SWITCH = 25; // a switch-position input as the logging switch

using Bytes = std::vector<uint8_t>;
Bytes operator+(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes zeros(size_t n) { return Bytes(n, 0); }
std::string text(const Bytes &b) { return std::string(b.begin(), b.end()); }
Bytes bytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

class Datalog : public ::testing::Test {
  protected:
    FileTree tree;
    void SetUp() override {
        HOST_Install(&test_front_end);
        HOST_ClearFailures();
        failures.clear();
        now = 0;
        clear_model(1);
        MIXER_Init();
        memset(&Telemetry, 0, sizeof Telemetry);
        Model.datalog.enable = LOG_SWITCH;
        set_switch(false);
    }
    static int32_t *raw() { return MIXER_GetInputs(); }
    static void set_switch(bool on) { raw()[LOG_SWITCH] = on ? 10000 : -10000; }
    static void choose(std::initializer_list<unsigned> values) {
        memset(Model.datalog.source, 0, sizeof Model.datalog.source);
        for (unsigned v : values)
            DATALOG_ApplyMask(v, true);
    }
    // Runs the 100 ms updates from the current time up to and including `until`.
    static void run_until(uint32_t until) {
        for (; now <= until; now += 100)
            DATALOG_Update();
        now -= 100;
    }
    static Bytes file() { return bytes(FileTree::read("datalog.bin")); }
};

// The chosen set of the first test: timer 1, inputs 1..3, GPS coordinates and GPS time.
const Bytes HEADER_A = {3, 126, 0, 0x01, 0, 0, 0, 0, 0, 0, 0xC0, 0x01, 0, 0, 0, 0, 0, 0, 0x40, 0x02};

TEST_F(Datalog, RecordsWhileTheSwitchIsOnAtTheInterval) {
    FileTree::write("datalog.bin", text(zeros(1024)));
    choose({TIMER1, INPUT1, INPUT1 + 1, INPUT1 + 2, GPS_COORDS, GPS_TIME});
    raw()[1] = 10000;  // full deflection: 100 %
    raw()[2] = 15000;  // beyond it: held at 127
    raw()[3] = -15000; // held at -128
    Telemetry.gps.latitude = -163830000;
    Telemetry.gps.longitude = 500000;
    Telemetry.gps.time = (19u << 26) | (8u << 22) | (26u << 17) | (14u << 12) | (5u << 6) | 9u;
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Remaining(), 1024u);

    run_until(200); // switch off: nothing
    EXPECT_EQ(file(), zeros(1024));
    set_switch(true);
    now = 300;
    run_until(1200); // a record at 300, the next one due at 1300
    raw()[1] = -5050;
    run_until(1300);
    set_switch(false);
    run_until(4900);
    set_switch(true);
    run_until(5000); // the same run goes on: no new header

    const Bytes gps = {0x10, 0x27, 0x3C, 0xF6, 0x20, 0xA1, 0x07, 0x00, 0x49, 0xE1, 0x34, 0x4E};
    const Bytes logged = HEADER_A + Bytes{0xFF, 0, 0, 100, 127, 0x80} + gps +
                         Bytes{0xFF, 0, 0, 0xCE, 127, 0x80} + gps + Bytes{0xFF, 0, 0, 0xCE, 127, 0x80} + gps;
    ASSERT_EQ(logged.size(), 20u + 3 * 18);
    EXPECT_EQ(file(), logged + zeros(1024 - logged.size()));
    EXPECT_EQ(DATALOG_Remaining(), 1024 - logged.size());
    EXPECT_TRUE(failures.empty());
}

TEST_F(Datalog, TimerAndInputGiveTheSmallestRecord) {
    FileTree::write("datalog.bin", text(zeros(1024)));
    choose({TIMER1, INPUT1});
    EXPECT_EQ(DATALOG_GetSize(Model.datalog.source), 3u);
    EXPECT_EQ(DATALOG_GetSize(nullptr), 4u * 2 + 58 * 2 + 64 + 8 + 3 * 4);
    set_switch(true);
    DATALOG_Init();
    run_until(0);
    const Bytes header = {3, 126, 0, 0x01, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(file(), (header + Bytes{0xFF, 0, 0, 0} + zeros(1000)));
    DATALOG_Init(); // reopened: the end is found after that record
    EXPECT_EQ(DATALOG_Remaining(), 1000u);
}

TEST_F(Datalog, NewSettingsStartANewRunThatAReopenedLogContinuesAfter) {
    FileTree::write("datalog.bin", text(zeros(256)));
    choose({INPUT1});
    Model.datalog.rate = 1; // 5 s
    set_switch(true);
    raw()[1] = 2000;
    DATALOG_Init();
    run_until(5000); // records at 0 and 5000
    choose({INPUT1, INPUT1 + 1});
    raw()[2] = -3000;
    DATALOG_UpdateState(); // at 5000: the next record at 9000 with a header of its own
    run_until(8900);
    EXPECT_EQ(DATALOG_Remaining(), 256u - 24);
    run_until(9000);

    const Bytes run1 = {3, 126, 1, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 20, 0xFF, 20};
    const Bytes run2 = {3, 126, 1, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 20, 0xE2};
    EXPECT_EQ(file(), run1 + run2 + zeros(256 - 47));

    // Reopened with other settings again, the log goes on after the last record of the second run.
    choose({INPUT1 + 2});
    raw()[3] = 10000;
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Remaining(), 256u - 47);
    run_until(9000);
    const Bytes run3 = {3, 126, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 100};
    EXPECT_EQ(file(), run1 + run2 + run3 + zeros(256 - 69));
}

// A record of input 1 is 2 bytes, its run header 20: a file holds what fits whole and never grows.
TEST_F(Datalog, StopsWhenTheFileIsFull) {
    struct Case {
        size_t size;
        size_t records;
    };
    for (const Case c : {Case{0, 0}, Case{21, 0}, Case{22, 1}, Case{23, 1}, Case{24, 2}, Case{31, 5}}) {
        SCOPED_TRACE("file of " + std::to_string(c.size) + " bytes");
        FileTree::write("datalog.bin", text(zeros(c.size)));
        choose({INPUT1});
        raw()[1] = -10000;
        set_switch(true);
        now = 0;
        DATALOG_Init();
        run_until(20000);
        Bytes expected;
        if (c.records) expected = Bytes{3, 126, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (size_t i = 0; i < c.records; i++)
            expected = expected + Bytes{0xFF, 0x9C};
        expected = expected + zeros(c.size - expected.size());
        EXPECT_EQ(file(), expected);
        EXPECT_EQ(DATALOG_Remaining(), c.size - (c.records ? 20 + 2 * c.records : 0));
    }
    EXPECT_TRUE(failures.empty());
}

// Files that are not a log made for this: nothing is written, and only that file is ever opened.
TEST_F(Datalog, LeavesFilesThatAreNotAFreshLogAlone) {
    const Bytes text_file = bytes("current_model=1\n");
    struct Case {
        const char *name;
        Bytes content; // of datalog.bin
        uint32_t remaining;
    };
    const Case cases[] = {
        // A header that promises records longer than the rest of the file: the log is full.
        {"header of a long record at the end",
         Bytes{3, 126, 0} + Bytes(17, 0xFF) + Bytes{0xFF, 1, 2} + zeros(40), 0},
        {"bytes that are no log", Bytes(300, 0x55), 0},
        {"header cut by the end", Bytes{3, 126, 0, 0x01}, 0},
        {"records filling it",
         Bytes{3, 126, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 1}, 0},
    };
    choose({INPUT1});
    set_switch(true);
    FileTree::write("tx.ini", text(text_file));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileTree::write("datalog.bin", text(c.content));
        now = 0;
        DATALOG_Init();
        EXPECT_EQ(DATALOG_Remaining(), c.remaining);
        run_until(3000);
        EXPECT_EQ(file(), c.content);
    }

    // No file, a folder, a link to another file: logging is off and nothing is created or written.
    unlink("datalog.bin");
    DATALOG_Init();
    run_until(6000);
    EXPECT_FALSE(FileTree::exists("datalog.bin"));
    ASSERT_EQ(mkdir("datalog.bin", 0755), 0);
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Remaining(), 0u);
    run_until(9000);
    ASSERT_EQ(rmdir("datalog.bin"), 0);
    FileTree::write("spare.bin", text(zeros(100)));
    ASSERT_EQ(symlink("spare.bin", "datalog.bin"), 0);
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Remaining(), 0u);
    run_until(12000);
    EXPECT_EQ(FileTree::read("spare.bin"), text(zeros(100)));
    EXPECT_EQ(FileTree::read("tx.ini"), text(text_file));
    EXPECT_TRUE(failures.empty());
}

TEST_F(Datalog, ResetErasesTheLogAndStartsANewRun) {
    FileTree::write("datalog.bin",
                    text(Bytes{3, 126, 0} + Bytes(17, 0) + Bytes{0xFF, 0xFF, 0xFF} + zeros(77)));
    choose({INPUT1});
    raw()[1] = 5000;
    set_switch(true);
    DATALOG_Init();
    EXPECT_EQ(DATALOG_Remaining(), 77u);
    now = 1000;
    DATALOG_Reset();
    EXPECT_EQ(DATALOG_Remaining(), 100u);
    EXPECT_EQ(file(), zeros(100));
    run_until(4900); // the next record 4 s after the change
    EXPECT_EQ(file(), zeros(100));
    run_until(5000);
    const Bytes logged = {3, 126, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 50};
    EXPECT_EQ(file(), logged + zeros(78));
}

// A write that fails part-way (here the file-size limit, as a full disk would) is reported once,
// the bytes of the failed record that got into the file are cleared, and logging stops.
TEST_F(Datalog, AFailedWriteIsReportedOnceAndLeavesTheLogWhole) {
    FileTree::write("datalog.bin", text(zeros(100)));
    choose({INPUT1, INPUT1 + 1, INPUT1 + 2}); // records of 4 bytes: 24, 28, then 32 passes the limit
    raw()[1] = raw()[2] = raw()[3] = 10000;
    set_switch(true);
    const int status = FileTree::run_limited(
        [] {
            DATALOG_Init();
            run_until(5000);
            if (failures.size() != 1) return 10 + static_cast<int>(failures.size());
            if (failures[0] != std::string("datalog.bin: ") + strerror(EFBIG)) return 20;
            if (!HOST_Failed()) return 30;
            return DATALOG_Remaining() == 0 ? 0 : 40;
        },
        30, false);
    EXPECT_EQ(status, 0);
    const Bytes header = {3, 126, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(file(), (header + Bytes{0xFF, 100, 100, 100, 0xFF, 100, 100, 100} + zeros(72)));
}

} // namespace
