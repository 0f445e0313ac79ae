// The transmitter configuration page driven by the navigation keys: every row's steps, limits and
// texts, the dimmer target following the dimmer time, the backlight and contrast taking effect at
// once, the language list (shipped languages, choosing one, Exit, a tree without languages) and
// Exit back to the menu. The calibration screen runs its own loop and is a scenario.
#include <cstring>
#include <string>
#include <unistd.h>

#include "../gui/gui_screen.h"
#include "firmware/config/language.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/pages/pages.h"

namespace {

// The row numbers of the page's list in display order. go(), select() and shown() pass them
// straight on as list row indexes, so a row added to, removed from or moved on the page needs the
// same change here, or every later name points at the wrong setting. LANGUAGE is 0, the row
// selected when the page opens.
enum Row : unsigned {
    LANGUAGE,
    MODE,
    CALIBRATE,
    VOLUME,
    VIBRATION,
    POWER_ALARM,
    BATT_ALARM,
    BATT_INTERVAL,
    MUSIC_SHUTDOWN,
    BACKLIGHT,
    CONTRAST,
    DIMMER_TIME,
    DIMMER_TARGET,
    PREALERT_TIME,
    PREALERT_INTERVAL,
    TIMEUP_INTERVAL,
    TEMPERATURE,
    LENGTH
};

// Fixture that opens the page on freshly loaded settings for each test. Tests move with go(),
// change values with real key presses, then check both the global Transmitter and the text from
// shown(). select() and shown() only see rows that are on screen, so go() normally comes first.
class TxPage : public guitest::Screen {
  protected:
    TxConfigObjs &o = gui_objs.txcfg;
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        CONFIG_LoadTx();                   // the bundled tx.ini: the shipped defaults
        Display.metrics = {10, 9, 10, 10}; // header, header widgets, line height, line spacing
        PAGE_Init();
        PAGE_ChangeByID(PAGEID_TXCFG, -1);
        GUI_RefreshScreen();
    }
    // Shows and selects a row's value widget.
    void go(unsigned row) {
        // Scrolls the row into view before selecting it. Asking for the widget without scrolling
        // gives nothing to select when the row is off screen.
        GUI_SetSelected(GUI_ShowScrollableRowCol(&o.scrollable, static_cast<int>(row), 0));
        GUI_RefreshScreen();
    }
    // Looks the widget up and, despite the name, does not move the selection. The result is null
    // while the row is off screen, and the cast holds only for rows whose first widget is a text
    // selector.
    guiTextSelect *select(unsigned row) {
        return reinterpret_cast<guiTextSelect *>(
            GUI_GetScrollableObj(&o.scrollable, static_cast<int>(row), 0));
    }
    std::string shown(unsigned row) {
        guiTextSelect *s = select(row);
        if (!s) return "(not on screen)";
        // Direction 0 asks the value callback for its text without stepping the value, so reading
        // a row does not change the setting.
        return s->ValueCB(&s->header, 0, s->cb_data);
    }
};

TEST_F(TxPage, OpensOnLanguageWithTheShippedValues) {
    // Language has a button instead of a text selector, which is why it is checked here and left
    // out of the table below, as is the calibration row.
    EXPECT_EQ(GUI_GetSelected(), &o.value[0].button.header);
    const std::pair<unsigned, const char *> expected[] = {
        {MODE, "Mode 2"},          {VOLUME, "10"},          {VIBRATION, "Off"},
        {POWER_ALARM, "Off"},      {BATT_ALARM, " 4.10V"},  {BATT_INTERVAL, "00:30"},
        {MUSIC_SHUTDOWN, "Off"},   {BACKLIGHT, "5"},        {CONTRAST, "5"},
        {DIMMER_TIME, "00:20"},    {DIMMER_TARGET, "Off"},  {PREALERT_TIME, "00:30"},
        {PREALERT_INTERVAL, "10"}, {TIMEUP_INTERVAL, "10"}, {TEMPERATURE, "Celsius"},
        {LENGTH, "Meter"},
    };
    for (const auto &[row, text] : expected) {
        go(row);
        EXPECT_EQ(shown(row), text) << row;
    }
}

TEST_F(TxPage, KeysStepEachRowWithinItsLimits) {
    struct Case {
        const char *what;
        unsigned row;
        std::vector<Button> keys;
        unsigned repeat; // the keys this many times
        const char *text;
        // A plain function pointer is enough because the lambdas capture nothing and read the
        // global Transmitter.
        bool (*check)();
    } cases[] = {
        {"mode up", MODE, {BUT_RIGHT}, 1, "Mode 3", [] { return Transmitter.mode == MODE_3; }},
        {"mode stops at 1", MODE, {BUT_LEFT}, 3, "Mode 1", [] { return Transmitter.mode == MODE_1; }},
        {"mode stops at 4", MODE, {BUT_RIGHT}, 5, "Mode 4", [] { return Transmitter.mode == MODE_4; }},
        {"volume off", VOLUME, {BUT_LEFT}, 12, "Off", [] { return Transmitter.volume == 0; }},
        {"volume stops at 10", VOLUME, {BUT_RIGHT}, 1, "10", [] { return Transmitter.volume == 10; }},
        {"vibration on", VIBRATION, {BUT_RIGHT}, 1, "On", [] { return Transmitter.vibration == 1; }},
        {"inactivity alarm 5 minutes",
         POWER_ALARM,
         {BUT_RIGHT},
         5,
         " 5mn",
         [] { return Transmitter.power_alarm == 5; }},
        {"inactivity alarm stops at 60",
         POWER_ALARM,
         {BUT_RIGHT},
         61,
         "60mn",
         [] { return Transmitter.power_alarm == 60; }},
        {"battery alarm 10 mV",
         BATT_ALARM,
         {BUT_RIGHT},
         1,
         " 4.11V",
         [] { return Transmitter.batt_alarm == 4110; }},
        {"battery alarm floor 3.30 V",
         BATT_ALARM,
         {BUT_LEFT},
         81,
         " 3.30V",
         [] { return Transmitter.batt_alarm == 3300; }},
        {"alarm interval 5 s",
         BATT_INTERVAL,
         {BUT_RIGHT},
         1,
         "00:35",
         [] { return Transmitter.batt_warning_interval == 35; }},
        {"alarm interval off",
         BATT_INTERVAL,
         {BUT_LEFT},
         6,
         "Off",
         [] { return Transmitter.batt_warning_interval == 0; }},
        {"shutdown sound",
         MUSIC_SHUTDOWN,
         {BUT_RIGHT},
         1,
         "On",
         [] { return Transmitter.music_shutdown == 1; }},
        {"dimmer 2 minutes at most",
         DIMMER_TIME,
         {BUT_RIGHT},
         30,
         "02:00",
         [] { return Transmitter.autodimmer.timer == 120000; }},
        {"dimmer target",
         DIMMER_TARGET,
         {BUT_RIGHT},
         3,
         "3",
         [] { return Transmitter.autodimmer.dimvalue == 3; }},
        {"prealert time 5 s steps, stored in ms",
         PREALERT_TIME,
         {BUT_LEFT},
         1,
         "00:25",
         [] { return Transmitter.countdowntimer.prealerttime == 25000; }},
        {"prealert interval 1 s steps",
         PREALERT_INTERVAL,
         {BUT_RIGHT},
         1,
         "11",
         [] { return Transmitter.countdowntimer.prealertinterval == 11000; }},
        {"timeup interval off",
         TIMEUP_INTERVAL,
         {BUT_LEFT},
         10,
         "Off",
         [] { return Transmitter.countdowntimer.timeupinterval == 0; }},
        {"fahrenheit", TEMPERATURE, {BUT_RIGHT}, 1, "Fahren", [] { return Transmitter.telem_units == 0x80; }},
        {"feet", LENGTH, {BUT_RIGHT}, 1, "Foot", [] { return Transmitter.telem_units == 0x40; }},
        {"feet and back",
         LENGTH,
         {BUT_RIGHT, BUT_LEFT},
         1,
         "Meter",
         [] { return Transmitter.telem_units == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reloading puts every case back on the shipped values, so cases do not build on each
        // other and their press counts can be worked out from the defaults. The 4.10 V alarm less
        // 81 steps of 10 mV would be 3.29 V, one step past the 3.30 V floor; the 30 s interval
        // reaches "Off" after exactly 6 steps of 5 s. It also clears telem_units, where
        // temperature (0x80) and length (0x40) share one field.
        CONFIG_LoadTx();
        go(c.row);
        for (unsigned i = 0; i < c.repeat; i++)
            for (Button k : c.keys)
                press(k);
        EXPECT_TRUE(c.check());
        EXPECT_EQ(shown(c.row), c.text);
    }
}

TEST_F(TxPage, LongPressesTakeTheBigSteps) {
    go(BATT_ALARM);
    press(BUT_RIGHT, 700);
    EXPECT_GT(Transmitter.batt_alarm, 4100);
    // How often the key repeats in 700 ms is left open; the value only has to be a whole number of
    // 500 mV steps above 4100, such as 4600 or 5100.
    EXPECT_EQ((Transmitter.batt_alarm - 4100) % 500, 0);
    press(BUT_RIGHT, 3000);
    // The ceiling is off the 500 mV grid: from 4100 the steps reach 8600, and the next would be
    // 9100, so the value is cut to 9000.
    EXPECT_EQ(Transmitter.batt_alarm, 9000);
    EXPECT_EQ(shown(BATT_ALARM), " 9.00V");
    go(BATT_INTERVAL);
    press(BUT_RIGHT, 600); // 30 s on, snapped to the 5 s grid
    EXPECT_EQ(Transmitter.batt_warning_interval, 60);
}

TEST_F(TxPage, DimmerTargetFollowsTheDimmerTime) {
    // Stored in milliseconds, so this is one 5 s step above "Off" and a single Left reaches 0.
    Transmitter.autodimmer.timer = 5000;
    go(DIMMER_TIME);
    press(BUT_LEFT);
    EXPECT_EQ(Transmitter.autodimmer.timer, 0u);
    EXPECT_EQ(shown(DIMMER_TIME), "Off");
    go(DIMMER_TARGET);
    EXPECT_FALSE(GUI_IsTextSelectEnabled(select(DIMMER_TARGET)));
    // The key goes to a disabled selector and must leave the target at 0.
    press(BUT_RIGHT);
    EXPECT_EQ(Transmitter.autodimmer.dimvalue, 0);
    go(DIMMER_TIME);
    press(BUT_RIGHT);
    EXPECT_EQ(shown(DIMMER_TIME), "00:05");
    // Looked up without go(), so the target row has to be on screen together with the time row
    // above it.
    EXPECT_TRUE(GUI_IsTextSelectEnabled(select(DIMMER_TARGET)));
    go(DIMMER_TARGET);
    press(BUT_RIGHT);
    EXPECT_EQ(Transmitter.autodimmer.dimvalue, 1);
}

TEST_F(TxPage, ContrastChangesThePictureAtOnce) {
    unsigned x = 0; // a background pixel of the top line
    while (LCD_PixelLit(x, 0))
        x++;
    // Fetches the frame anew on each call, so it sees the current contrast. The index counts two
    // output pixels per LCD pixel and three bytes per output pixel: x = 4 reads byte 24.
    auto background = [x] { return LCD_ScaleFrame()[2 * x * 3]; };
    const uint8_t before = background();
    go(CONTRAST);
    press(BUT_RIGHT);
    EXPECT_EQ(Transmitter.contrast, 6);
    // A higher contrast gives a darker background, hence a smaller byte.
    EXPECT_LT(background(), before);
    press(BUT_LEFT);
    EXPECT_EQ(background(), before);
}

TEST_F(TxPage, ExitGoesBackToTheMenuAndTheRowIsRemembered) {
    go(VOLUME);
    press(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    PAGE_ChangeByID(PAGEID_TXCFG, -1);
    // Also shows that the remembered row was scrolled into view, as select() finds it without
    // go().
    EXPECT_EQ(GUI_GetSelected(), &select(VOLUME)->header);
}

TEST_F(TxPage, LanguageListChoosesAShippedTranslation) {
    press(BUT_ENTER); // "Change"
    EXPECT_EQ(PAGE_GetModal(), 1);
    LanguageObjs &l = gui_objs.language;
    ASSERT_EQ(l.scrollable.item_count, 3);
    auto name = [&](int row) {
        guiLabel *label = reinterpret_cast<guiLabel *>(GUI_GetScrollableObj(&l.scrollable, row, 0));
        return std::string(label->strCallback(&label->header, label->cb_data));
    };
    EXPECT_EQ(name(0), "English");
    EXPECT_EQ(name(1), "Deutsch");
    EXPECT_EQ(name(2), "Français");
    EXPECT_EQ(GUI_GetSelected(), GUI_GetScrollableObj(&l.scrollable, 0, 0)); // the current language
    press(BUT_DOWN);
    press(BUT_ENTER);
    EXPECT_EQ(Transmitter.language, 1);
    EXPECT_EQ(PAGE_GetModal(), 0);
    // The label's text is held in cb_data. A German label proves that the page was rebuilt with
    // the new strings after the list closed; a null pointer becomes "" and fails the comparison.
    EXPECT_STREQ(o.label[0].cb_data ? static_cast<const char *>(o.label[0].cb_data) : "", "Sprache");
    // Opening again starts at the language in use; Exit keeps it.
    press(BUT_ENTER);
    EXPECT_EQ(GUI_GetSelected(), GUI_GetScrollableObj(&gui_objs.language.scrollable, 1, 0));
    press(BUT_EXIT);
    EXPECT_EQ(Transmitter.language, 1);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
    // Puts the English strings back, since other tests in the same process compare English texts
    // such as "Off" and "Celsius".
    CONFIG_ReadLang(0);
}

TEST_F(TxPage, WithoutLanguageFilesTheListHasOnlyEnglish) {
    // Changes directory after SetUp() has already opened the page with the bundled files, so only
    // the opening of the list meets the empty tree.
    ASSERT_EQ(chdir((guitest::source_dir() + "/tests/fixtures/empty_tree").c_str()), 0);
    press(BUT_ENTER);
    EXPECT_EQ(gui_objs.language.scrollable.item_count, 1);
    // English is the sole row, so Enter chooses language 0 and closes the list.
    press(BUT_ENTER);
    EXPECT_EQ(Transmitter.language, 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_TXCFG);
}

} // namespace
