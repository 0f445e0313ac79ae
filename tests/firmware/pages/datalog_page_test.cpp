// The data log page over a log file in a scratch tree: which value each row stands for in every
// telemetry layout, choosing values (refused while logging), erasing the file by keys (and not
// erasing a missing or read-only one), and how often the room left is shown again.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../gui/gui_screen.h"
#include "emulator/stubs.h"
#include "firmware/config/model.h"
#include "firmware/datalog.h"
#include "firmware/pages/pages.h"
#include "firmware/telemetry.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned LOG_SIZE = 1024;
constexpr uint8_t ALWAYS_ON = 0x80; // "!None": an inverted source that is never at its low end

std::vector<uint8_t> logged_run() {
    std::vector<uint8_t> bytes(LOG_SIZE, 0);
    const uint8_t head[] = {3, 126, 0, 0x01}; // timer 1 chosen
    memcpy(bytes.data(), head, sizeof head);
    bytes[20] = 0xFF; // one record: its marker and two bytes of seconds
    bytes[21] = 7;
    return bytes;
}

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::string text_of(guiLabel &l) {
    return l.strCallback ? l.strCallback(&l.header, l.cb_data) : static_cast<const char *>(l.cb_data);
}

std::string dialog_text() {
    auto *d = reinterpret_cast<guiDialog *>(objDIALOG);
    if (!d) return "";
    return d->string_cb ? d->string_cb(objDIALOG, d->cbData) : static_cast<const char *>(d->cbData);
}

class DatalogPage : public guitest::Screen {
  protected:
    DatalogObjs &o = gui_objs.datalog;
    std::string dir;
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        memset(&Telemetry, 0, sizeof Telemetry);
        Display.metrics.header_height = 10;
        Display.metrics.line_height = 10;
        Display.metrics.line_space = 11;
        TELEMETRY_SetType(1); // ZARO: 9 telemetry values
        PAGE_Init();
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        // The log lives in a scratch directory, the fonts stay open from the bundled tree.
        dir = testing::TempDir() + "/datalog_page_" + std::to_string(getpid());
        fs::create_directories(dir);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        STUBS_SetReadOnlyStorage(false);
        fs::remove_all(dir);
    }
    void write_log(const std::vector<uint8_t> &bytes) {
        std::ofstream(dir + "/datalog.bin", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void open() {
        DATALOG_Init();
        PAGE_ChangeByID(PAGEID_DATALOG, 0);
    }
    std::string top_line() { return text_of(o.remaining); }
    // Shows list row `row` and gives its widget and the index of its objects.
    guiObject *row(int r, unsigned *rel = nullptr) {
        guiObject *w = GUI_ShowScrollableRowCol(&o.list, r, 0);
        if (rel) *rel = static_cast<unsigned>(r - GUI_ScrollableCurrentRow(&o.list));
        return w;
    }
    void press_row(int r) {
        GUI_SetSelected(row(r));
        press(BUT_ENTER);
    }
};

TEST_F(DatalogPage, RowsFollowTheTelemetryLayout) {
    struct Case {
        int layout;
        unsigned rows;
    } cases[] = {{1, 85}, {2, 134}, {0, 99}};
    for (const Case &c : cases) {
        TELEMETRY_SetType(c.layout);
        open();
        const unsigned t = TELEMETRY_GetNumTelemSrc();
        EXPECT_EQ(o.list.item_count, c.rows);
        // Row 4 is timer 1, the last telemetry value of the layout is followed by source 1, and
        // the last row is the GPS time.
        const struct {
            unsigned row, value;
        } rows[] = {
            {4, 0}, {7 + t, 3 + t}, {8 + t, DATALOG_FIRST_SOURCE}, {c.rows - 1, NUM_DATALOG_SOURCES - 1}};
        for (const auto &r : rows) {
            unsigned rel;
            ASSERT_NE(row(static_cast<int>(r.row), &rel), nullptr) << r.row;
            char want[DATALOG_NAME_LEN];
            EXPECT_STREQ(o.name[rel], DATALOG_Source(want, r.value)) << c.layout << " row " << r.row;
        }
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    }
}

TEST_F(DatalogPage, ChoosingValuesIsRefusedWhileLogging) {
    open();
    const unsigned t = TELEMETRY_GetNumTelemSrc();
    const int source1_row = static_cast<int>(8 + t);
    press_row(source1_row);
    EXPECT_EQ(Model.datalog.source[DATALOG_FIRST_SOURCE / 8], 1u << (DATALOG_FIRST_SOURCE % 8));
    press_row(source1_row);
    EXPECT_EQ(Model.datalog.source[DATALOG_FIRST_SOURCE / 8], 0);

    // "All" on the Select row sets every byte, the six bits past the last value too.
    GUI_SetSelected(row(3));
    press(BUT_RIGHT);
    press(BUT_ENTER);
    for (uint8_t b : Model.datalog.source)
        EXPECT_EQ(b, 0xFF);

    Model.datalog.enable = ALWAYS_ON;
    GUI_SetSelected(row(3));
    press(BUT_LEFT);
    press(BUT_ENTER);
    press_row(4);
    for (uint8_t b : Model.datalog.source)
        EXPECT_EQ(b, 0xFF);
    // The interval stays available.
    GUI_SetSelected(row(2));
    press(BUT_RIGHT);
    EXPECT_EQ(Model.datalog.rate, 1);

    // Opened again, the Select row reads "None".
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_ChangeByID(PAGEID_DATALOG, 0);
    auto *select = reinterpret_cast<guiTextSelect *>(row(3));
    EXPECT_STREQ(select->ValueCB(&select->header, 0, select->cb_data), "None");
}

TEST_F(DatalogPage, ResetErasesTheLogByKeys) {
    write_log(logged_run());
    open();
    EXPECT_EQ(top_line(), "1001 bytes left"); // a 20-byte header and a 3-byte record
    GUI_SetSelected(row(0));
    press(BUT_DOWN);
    press(BUT_ENTER); // Reset
    EXPECT_EQ(read_file(dir + "/datalog.bin"), std::vector<uint8_t>(LOG_SIZE, 0));
    EXPECT_EQ(top_line(), "1024 bytes left");
    EXPECT_FALSE(PAGE_DialogVisible());
}

TEST_F(DatalogPage, ResetWithoutAWritableLogSaysSoAndKeepsIt) {
    struct Case {
        bool file, read_only;
        const char *says;
    } cases[] = {
        {false, false, "No datalog.bin:\nnothing to erase."},
        {true, true, "datalog.bin is\nread-only:\nnot erased."},
    };
    for (const Case &c : cases) {
        fs::remove(dir + "/datalog.bin");
        if (c.file) write_log(logged_run());
        STUBS_SetReadOnlyStorage(c.read_only);
        open();
        EXPECT_EQ(top_line(), "0 bytes left");
        press_row(1);
        ASSERT_TRUE(PAGE_DialogVisible());
        EXPECT_EQ(dialog_text(), c.says);
        if (c.file)
            EXPECT_EQ(read_file(dir + "/datalog.bin"), logged_run());
        else
            EXPECT_FALSE(fs::exists(dir + "/datalog.bin"));
        press(BUT_ENTER); // Ok
        EXPECT_FALSE(PAGE_DialogVisible());
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    }
}

TEST_F(DatalogPage, RoomLeftShowsAtOnceThenAtMostEvery5s) {
    write_log(std::vector<uint8_t>(LOG_SIZE, 0));
    DATALOG_ApplyMask(0, true); // timer 1: a record of 3 bytes
    Model.datalog.enable = ALWAYS_ON;
    open();
    DATALOG_UpdateState();
    // Records every second from 4 s on (the first with its header); the page looks every 100 ms.
    std::vector<std::string> shown;
    for (int tick = 0; tick < 120; tick++) {
        run(100);
        DATALOG_Update();
        PAGE_DatalogEvent();
        if (shown.empty() || shown.back() != top_line()) shown.push_back(top_line());
    }
    // 1024, then 1001 at once (header and first record), then at most every 5 s.
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown[0], "1024 bytes left");
    EXPECT_EQ(shown[1], "1001 bytes left");
    EXPECT_EQ(shown[2], "986 bytes left"); // five more records 5 s later
}

} // namespace
