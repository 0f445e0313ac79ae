// The telemetry monitor and the telemetry alarm editor over a stand-in protocol whose telemetry is
// on: where the monitor puts a value and how a value's look follows its freshness and alarm, the
// monitor's keys, when a sounding alarm brings the monitor up, and the editor's source, condition
// and limit stepping. The screens themselves are checked by the scenarios in tests/scenarios/pages/.
#include <cstring>
#include <string>
#include <vector>

#include "../gui/gui_screen.h"
#include "emulator/sound.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/protocol.h"
#include "firmware/telemetry.h"

namespace {

// The tests put fake_cmds in place of a protocol, write values into the global Telemetry and
// alarms into Model, and look at what the two pages make of them. layout is the telemetry type
// that fake_cmds reports; the same value goes to TELEMETRY_SetType, so that the pages and the
// telemetry code agree on which ids exist. Time passes only where a test calls run() or holds a
// key, and the tests call the monitor's update and the alarm step themselves. Widgets are read
// straight from gui_objs, by position on the monitor and by row in the editor.
int layout = TELEM_DSM;
std::vector<ProtoCmds> commands; // what the pages asked the protocol, beyond its telemetry state

// Answers the two telemetry questions and records the rest, so a test can check exactly which
// other commands a key press sent. Recorded commands are answered with 0.
intptr_t fake_cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_TELEMETRY_STATE:
        return PROTO_TELEM_ON;
    case PCMD_TELEMETRY_TYPE:
        return layout;
    default:
        commands.push_back(cmd);
        return 0;
    }
}

std::string text_of(guiLabel &label) {
    const char *t = label.strCallback ? label.strCallback(&label.header, label.cb_data)
                                      : static_cast<const char *>(label.cb_data);
    // A label without text gives "", since a std::string must not be built from a null pointer.
    return t ? t : "";
}

std::string tones() {
    char *buf = nullptr;
    size_t len = 0;
    FILE *f = open_memstream(&buf, &len);
    SOUND_PrintTones(f);
    // The buffer and its length are valid only after the stream is flushed or closed, so the close
    // comes before the copy. The buffer then belongs to the caller, hence the free().
    fclose(f);
    std::string s(buf, len);
    free(buf);
    return s;
}

class TelemetryPages : public guitest::Screen {
  protected:
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        memset(&Telemetry, 0, sizeof Telemetry);
        Display.metrics.header_height = 10;
        Display.metrics.line_height = 10;
        Display.metrics.line_space = 11;
        // The two box fonts have to differ, because inverted() and plain() tell a value's look by
        // comparing the whole font description.
        Display.font[NORMALBOX_FONT].style = LABEL_SQUAREBOX;
        Display.font[NORMALBOXNEG_FONT].style = LABEL_SQUAREBOX;
        Display.font[NORMALBOXNEG_FONT].font_color = 0;
        Display.font[NORMALBOXNEG_FONT].fill_color = 0xFFFF;
        // A protocol has to be selected: with PROTOCOL_NONE the pages show their "not supported"
        // text instead of values.
        Model.protocol = 1;
        // Installed before a page opens, since the pages ask it for the telemetry state.
        PROTO_Cmds = fake_cmds;
        TELEMETRY_SetType(layout);
        PAGE_Init();
        PAGE_ChangeByID(PAGEID_MAIN, 0);
    }
    // Writing the value is not enough: it must also be marked as updated, or the monitor would go
    // on showing it as not arrived.
    static void feed(unsigned id, int32_t value) {
        Telemetry.value[id] = value;
        TELEMETRY_SetUpdated(id);
    }
    // The monitor's label at (x, y), or null.
    static guiLabel *label_at(unsigned x, unsigned y) {
        for (auto &row : gui_objs.telemmon.entry)
            for (guiLabel &l : row)
                if ((l.header.flags & OBJ_USED) && l.header.box.x == x && l.header.box.y == y) return &l;
        return nullptr;
    }
    // Compares the label's own copy of the font description byte for byte. A label can be neither
    // inverted nor plain, so the two tests are not opposites.
    static bool inverted(const guiLabel *l) {
        return memcmp(&l->desc, &Display.font[NORMALBOXNEG_FONT], sizeof l->desc) == 0;
    }
    static bool plain(const guiLabel *l) {
        return memcmp(&l->desc, &Display.font[NORMALBOX_FONT], sizeof l->desc) == 0;
    }
    // Runs the alarm step until alarm `a` sounds (it is examined every 600 ms).
    static void sound_alarm(unsigned a, unsigned id, int32_t limit, int32_t value) {
        Model.telem_alarm[a] = static_cast<uint8_t>(id);
        Model.telem_alarm_val[a] = limit;
        for (int i = 0; i < 12 && !TELEMETRY_HasAlarm(id); i++) {
            feed(id, value);
            run(100);
            TELEMETRY_Alarm();
        }
        ASSERT_TRUE(TELEMETRY_HasAlarm(id));
    }
};

TEST_F(TelemetryPages, MonitorPlacesEachFamilysValues) {
    struct Case {
        int layout;
        unsigned id, x, row;
    } cases[] = {
        {TELEM_DSM, TELEM_DSM_FADESA, 7, 0},   {TELEM_DSM, TELEM_DSM_HOLDS, 93, 1},
        {TELEM_DSM, TELEM_DSM_VOLT1, 86, 2},   {TELEM_DSM, TELEM_DSM_RPM, 86, 3},
        {TELEM_ZARO, TELEM_ZARO_TEMP1, 8, 0},  {TELEM_ZARO, TELEM_ZARO_RPM2, 87, 1},
        {TELEM_ZARO, TELEM_ZARO_TEMP4, 8, 3},  {TELEM_FRSKY, TELEM_FRSKY_CELL1, 86, 0},
        {TELEM_FRSKY, TELEM_FRSKY_FUEL, 8, 4},
    };
    for (const Case &c : cases) {
        layout = c.layout;
        // Leaving the monitor before the type changes makes it lay out its labels anew for the
        // next family.
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        TELEMETRY_SetType(c.layout);
        PAGE_ChangeByID(PAGEID_TELEMMON, 0);
        // The rows start below the 10-pixel header and are 11 apart, so row 3 is at y = 43.
        guiLabel *l = label_at(c.x, 10 + 11 * c.row);
        ASSERT_NE(l, nullptr) << c.layout << " " << c.id;
        // The label's callback data is a byte record with the telemetry id at index 3.
        EXPECT_EQ(static_cast<const uint8_t *>(l->cb_data)[3], c.id) << c.layout;
    }
}

TEST_F(TelemetryPages, ValueLookFollowsFreshnessAndAlarm) {
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    // Rows 2 and 3 of the DSM layout: y = 10 + 2 * 11 = 32 and 10 + 3 * 11 = 43. The second value
    // gets no alarm and shows that the blinking stays with the first.
    guiLabel *rxv = label_at(86, 32), *bat = label_at(25, 43);
    ASSERT_TRUE(rxv && bat);
    PAGE_TelemtestEvent();
    EXPECT_TRUE(inverted(rxv)); // nothing has arrived
    sound_alarm(0, TELEM_DSM_VOLT1, 500, 600);
    feed(TELEM_DSM_VOLT2, 1100);
    std::string blink;
    for (int i = 0; i < 8; i++) {
        PAGE_TelemtestEvent();
        // '?' stands for a look that is neither font, which then fails the comparison below.
        blink += inverted(rxv) ? '#' : plain(rxv) ? '.' : '?';
        EXPECT_TRUE(plain(bat));
    }
    // The refresh count went to 1 above and runs 2..9 here: inverted where its low two bits are 3.
    EXPECT_EQ(blink, ".#...#..");
    // Enter silences the alarm: the value stays plain.
    press(BUT_ENTER);
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT1));
    // Four updates in a row pass through a whole blink period, so one of them would come out
    // inverted if the alarm were still sounding.
    for (int i = 0; i < 4; i++) {
        PAGE_TelemtestEvent();
        EXPECT_TRUE(plain(rxv));
    }
}

TEST_F(TelemetryPages, ChangedValueIsRedrawn) {
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    guiLabel *rxv = label_at(86, 32);
    ASSERT_TRUE(rxv);
    feed(TELEM_DSM_VOLT1, 600);
    PAGE_TelemtestEvent();
    // Drawing clears the redraw mark left by the first value; without it the check after the
    // second update would see the old mark.
    GUI_RefreshScreen();
    PAGE_TelemtestEvent(); // same value, same look: nothing to draw
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(&rxv->header));
    // 610 is as fresh as 600 was and keeps the same look, so the redraw comes from the changed
    // text alone.
    feed(TELEM_DSM_VOLT1, 610);
    PAGE_TelemtestEvent();
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&rxv->header));
}

TEST_F(TelemetryPages, MonitorKeys) {
    PAGE_ChangeByID(PAGEID_MENU, 0); // reached through the menus: no quick-page keys
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    // Joins the two header labels, so one comparison covers both the screen's name and its arrow.
    auto header = [] { return text_of(gui_objs.telemmon.header[0]) + text_of(gui_objs.telemmon.header[1]); };
    EXPECT_EQ(header(), "DSM->");
    press(BUT_LEFT); // already on the first screen
    EXPECT_EQ(header(), "DSM->");
    press(BUT_RIGHT);
    EXPECT_EQ(header(), "GPS<-");
    EXPECT_EQ(text_of(*label_at(0, 10)), "Latitude:");
    press(BUT_RIGHT);
    EXPECT_EQ(header(), "GPS<-");
    // The screen shown is kept when the page opens again.
    PAGE_ChangeByID(PAGEID_MENU, 0);
    PAGE_ChangeByID(PAGEID_TELEMMON, -1);
    EXPECT_EQ(header(), "GPS<-");
    press(BUT_LEFT);
    EXPECT_EQ(header(), "DSM->");

    // A long press of Up asks the protocol to clear its values and beeps once.
    Transmitter.volume = 10;
    // Called to take out the tones played so far, so that the comparison below sees the beep
    // alone.
    tones();
    commands.clear();
    press(BUT_UP, 700);
    // Compared as a whole list, so a second reset from a key that repeats would fail.
    EXPECT_EQ(commands, std::vector<ProtoCmds>{PCMD_TELEMETRY_RESET});
    EXPECT_EQ(tones(), "tone 3951 100 100\n");
    EXPECT_EQ(PAGE_GetID(), PAGEID_TELEMMON);

    press(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
}

// Calls the page change directly, without an alarm set, so what is tested is the choice by page
// and modal state.
TEST_F(TelemetryPages, SoundingAlarmBringsUpTheMonitor) {
    struct Case {
        unsigned page;
        bool modal;
        unsigned after;
    } cases[] = {
        {PAGEID_MAIN, false, PAGEID_TELEMMON},     {PAGEID_MIXER, false, PAGEID_TELEMMON},
        {PAGEID_TELEMCFG, false, PAGEID_TELEMCFG}, {PAGEID_TELEMMON, false, PAGEID_TELEMMON},
        {PAGEID_MIXER, true, PAGEID_MIXER}, // a sub-screen (a keyboard, say) is open
    };
    for (const Case &c : cases) {
        // Modal is cleared for the page change and set only after it, so the flag in force at the
        // call is the case's own.
        PAGE_SetModal(0);
        PAGE_ChangeByID(c.page, 0);
        PAGE_SetModal(c.modal);
        PAGE_ShowTelemetryAlarm();
        EXPECT_EQ(PAGE_GetID(), c.after) << c.page;
    }
}

class TelemetryConfig : public TelemetryPages {
  protected:
    TelemConfigObjs &o = gui_objs.telemcfg;
    void SetUp() override {
        TelemetryPages::SetUp();
        PAGE_ChangeByID(PAGEID_TELEMCFG, 0);
    }
    std::string limit_text(unsigned row) { return text_of_select(o.limit[row]); }
    static std::string text_of_select(guiTextSelect &s) { return s.ValueCB(&s.header, 0, s.cb_data); }
};

// From 29 and 31 the selector steps over 30 both ways, and from 35 it goes to 37. At 0 and 58 it
// stays where it is.
TEST_F(TelemetryConfig, SourceSkipsValuesWithoutRange) {
    struct Case {
        unsigned from;
        Button key;
        unsigned to;
    } cases[] = {
        {0, BUT_LEFT, 0},    {0, BUT_RIGHT, 1},   {29, BUT_RIGHT, 31}, {31, BUT_LEFT, 29},
        {35, BUT_RIGHT, 37}, {58, BUT_RIGHT, 58}, {1, BUT_LEFT, 0},
    };
    GUI_SetSelected(&o.source[0].header);
    for (const Case &c : cases) {
        // The source is written behind the widget's back; the key press has to start from the
        // model's value, not from a remembered one.
        Model.telem_alarm[0] = static_cast<uint8_t>(c.from);
        press(c.key);
        EXPECT_EQ(Model.telem_alarm[0], c.to) << c.from;
    }
    EXPECT_EQ(text_of_select(o.source[0]), "None");
    Model.telem_alarm[0] = TELEM_DSM_RXPCAP_AMPS;
    EXPECT_EQ(text_of_select(o.source[0]), "RxCap.A");
}

TEST_F(TelemetryConfig, LimitSteps) {
    // The step grows with the value and depends on the direction at a boundary: from 1000 a press
    // goes up by 10 but down by 1, and from 10000 up by 100. A long press takes ten times the
    // step, so 500 becomes 510 and 2000 becomes 2100. Results are held within the value's range,
    // as at 15000.
    struct Case {
        unsigned id; // DSM ids
        int32_t from;
        Button key;
        uint32_t hold; // 50 a press, 550 one long-press step
        int32_t to;
    } cases[] = {
        {TELEM_DSM_ESC_AMPS1, 1000, BUT_RIGHT, 50, 1010}, // range 0..15000
        {TELEM_DSM_ESC_AMPS1, 1000, BUT_LEFT, 50, 999},
        {TELEM_DSM_ESC_AMPS1, 500, BUT_RIGHT, 550, 510},
        {TELEM_DSM_ESC_AMPS1, 2000, BUT_RIGHT, 550, 2100},
        {TELEM_DSM_ESC_AMPS1, 10000, BUT_RIGHT, 50, 10100},
        {TELEM_DSM_ESC_AMPS1, 10000, BUT_RIGHT, 550, 11000},
        {TELEM_DSM_ESC_AMPS1, 15000, BUT_RIGHT, 50, 15000},
        {TELEM_DSM_VOLT2, 0, BUT_RIGHT, 50, 10}, // range 0..6000
        {TELEM_DSM_VOLT2, 0, BUT_RIGHT, 550, 100},
        {TELEM_DSM_RPM, 200, BUT_RIGHT, 50, 250}, // range 200..65500
        {TELEM_DSM_RPM, 200, BUT_RIGHT, 550, 700},
        {TELEM_DSM_FADESA, 5, BUT_RIGHT, 550, 15}, // range 0..999
        {TELEM_DSM_FADESA, 0, BUT_LEFT, 50, 0},
    };
    Model.telem_alarm[0] = TELEM_DSM_FADESA;
    GUI_SetSelected(&o.limit[0].header);
    for (const Case &c : cases) {
        Model.telem_alarm[0] = static_cast<uint8_t>(c.id);
        Model.telem_alarm_val[0] = c.from;
        press(c.key, c.hold);
        EXPECT_EQ(Model.telem_alarm_val[0], c.to) << c.id << " " << c.from << " " << c.hold;
    }
    Model.telem_alarm[0] = TELEM_DSM_VOLT2;
    // Voltages are stored in hundredths: 1180 reads 11.8V.
    Model.telem_alarm_val[0] = 1180;
    EXPECT_EQ(limit_text(0), "11.8V");
    Model.telem_alarm[0] = 0;
    EXPECT_EQ(limit_text(0), "----");
}

TEST_F(TelemetryConfig, ConditionResetsTheAlarmAndSoundsOnPress) {
    sound_alarm(1, TELEM_DSM_VOLT1, 500, 600);
    GUI_SetSelected(&o.cond[1].header);
    press(BUT_RIGHT); // already ">": the alarm sounds on
    EXPECT_TRUE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT1));
    press(BUT_LEFT);
    // Alarm 1 owns bit 1, hence 0x02; a set bit means "<=" and a clear one ">".
    EXPECT_EQ(Model.telem_alarm_above, 0x02);
    EXPECT_EQ(text_of_select(o.cond[1]), "<=");
    EXPECT_FALSE(TELEMETRY_HasAlarm(TELEM_DSM_VOLT1));
    press(BUT_RIGHT);
    EXPECT_EQ(Model.telem_alarm_above, 0x00);
    tones();
    press(BUT_ENTER);
    run(200);
    // telem_alarm2 of the bundled sounds starts on c2.
    EXPECT_EQ(tones().substr(0, 10), "tone 1047 ");
}

TEST_F(TelemetryConfig, RowIsRememberedAndUnavailableTelemetryExplains) {
    for (int i = 0; i < 4; i++)
        press(BUT_DOWN);
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_ChangeByID(PAGEID_TELEMCFG, -1);
    // The four Down presses had ended on the second row's condition; opening with -1 brings that
    // selection back.
    EXPECT_EQ(GUI_GetSelected(), &o.cond[1].header);

    Model.protocol = PROTOCOL_NONE; // no protocol answers: unsupported
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    PAGE_ChangeByID(PAGEID_TELEMCFG, 0);
    EXPECT_EQ(text_of(o.msg), "Telemetry\nis not supported");
    // The alarm list must not exist beside the message.
    EXPECT_FALSE(o.list.header.flags & OBJ_USED);
    PAGE_ChangeByID(PAGEID_TELEMMON, 0);
    EXPECT_EQ(text_of(gui_objs.telemmon.msg), "Telemetry\nis not supported");
}

} // namespace
