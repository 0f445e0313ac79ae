// The range test page: when a test is possible, what the page says, the power dropped to the
// lowest step and given back by Enter, by Exit and by the power-off path, and a held Enter.
#include <cstring>
#include <string>

#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/protocol.h"

namespace {

class Range : public guitest::Screen {
  protected:
    void SetUp() override {
        Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        Display.metrics.header_height = 10;
        Model.protocol = PROTOCOL_DSMX; // on the CYRF6936, module 0
        Model.tx_power = TXPOWER_150mW;
        Transmitter.module_has_pa = 1;
        PAGE_Init();
    }
    void open() {
        PAGE_ChangeByID(PAGEID_RANGE, 0);
        GUI_RefreshScreen();
    }
    static std::string text() {
        const guiLabel &l = gui_objs.range.text;
        return l.strCallback(nullptr, l.cb_data);
    }
};

TEST_F(Range, ATestNeedsAnAmplifierAndAPowerAboveTheLowest) {
    struct Case {
        uint32_t has_pa;
        TxPower power;
        const char *text;
    } const cases[] = {
        {1, TXPOWER_150mW, "Press ENT to start test."},   {1, TXPOWER_300uW, "Press ENT to start test."},
        {1, TXPOWER_100uW, "No range test possible."},    {0, TXPOWER_150mW, "No range test possible."},
        {0x0E, TXPOWER_150mW, "No range test possible."}, // amplifiers on the other modules only
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Transmitter.module_has_pa = c.has_pa;
        Model.tx_power = c.power;
        open();
        EXPECT_EQ(text(), c.text);
        press(BUT_ENTER);
        const bool possible = std::string(c.text) == "Press ENT to start test.";
        EXPECT_EQ(Model.tx_power, possible ? TXPOWER_100uW : c.power);
        press(BUT_ENTER);
        EXPECT_EQ(Model.tx_power, c.power);
    }
}

TEST_F(Range, EnterDropsThePowerToTheLowestStepAndEnterGivesItBack) {
    open();
    press(BUT_ENTER);
    EXPECT_EQ(Model.tx_power, TXPOWER_100uW);
    EXPECT_EQ(text(), "Power reduced to 100uW\nfrom 150mW\nPress ENT to stop test.");
    press(BUT_ENTER);
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);
    EXPECT_EQ(text(), "Press ENT to start test.");
}

TEST_F(Range, LeavingThePageOrPoweringOffEndsTheTest) {
    open();
    press(BUT_ENTER);
    ASSERT_EQ(Model.tx_power, TXPOWER_100uW);
    press(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);

    Model.tx_power = TXPOWER_10mW;
    open();
    press(BUT_ENTER);
    ASSERT_EQ(Model.tx_power, TXPOWER_100uW);
    PAGE_Test(); // before the settings are saved at power-off
    EXPECT_EQ(Model.tx_power, TXPOWER_10mW);
    EXPECT_EQ(PAGE_GetID(), PAGEID_RANGE);
    EXPECT_EQ(text(), "Press ENT to start test.");
}

TEST_F(Range, AHeldEnterTogglesWithEveryLongPressRepetition) {
    // The press starts the test, the first long press (500 ms) stops it, each repetition (every
    // 100 ms) toggles again.
    struct Case {
        uint32_t hold;
        TxPower power;
    } const cases[] = {{300, TXPOWER_100uW}, {560, TXPOWER_150mW}, {660, TXPOWER_100uW}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hold);
        open();
        press(BUT_ENTER, c.hold);
        EXPECT_EQ(Model.tx_power, c.power);
        RANGE_test(0);
    }
}

} // namespace
