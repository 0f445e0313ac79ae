// The spectrum scanner on the desktop's CYRF6936 model: the model's protocol stopped while it
// scans and started again after, every channel read in each sweep and drawn as a column of the
// level the chip reports there, the peak and average modes, and the attenuator reaching the chip
// at the next retune.
#include <cstring>
#include <string>

#include "../gui/gui_screen.h"
#include "emulator/chips.h"
#include "emulator/radio.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/protocol.h"
#include "firmware/protocol/spi/cyrf6936.h"

namespace {

constexpr unsigned TOP = 20;                // header and button line
constexpr unsigned AREA = LCD_HEIGHT - TOP; // the columns' area
constexpr unsigned column(unsigned channel) { return 24 + channel; }
constexpr unsigned height(unsigned level) { return level * AREA / 31; }

class Scanner : public guitest::Screen {
  protected:
    ScannerObjs &o = gui_objs.scanner;
    void SetUp() override {
        Screen::SetUp();
        CLOCK_Init();
        Display.metrics.header_height = 10;
        Display.metrics.line_height = 10;
        Display.xygraph.column_color = 0xFFFF;
        Transmitter.module_enable[0] = {1, 1 << 12};
        Transmitter.module_has_pa = 1;
        clear_model(1);
        Model.protocol = PROTOCOL_ZARO;
        Model.num_channels = 8;
        MIXER_Init();
        RadioCaptureOptions opt;
        opt.keep_events = true;
        RADIO_CaptureStart(opt);
        PAGE_Init();
        PROTOCOL_Init(false);
        ASSERT_FALSE(PROTOCOL_WaitingForSafe());
        PAGE_ChangeByID(PAGEID_SCANNER, 0);
        GUI_RefreshScreen();
    }
    void push(guiButton &b) {
        GUI_SetSelected(&b.header);
        press(BUT_ENTER);
    }
    // Lets `ticks` event ticks pass, 100 ms apart, as the event loop runs them.
    void ticks(unsigned n) {
        for (unsigned i = 0; i < n; i++) {
            run(100);
            PAGE_Event();
            GUI_RefreshScreen();
        }
    }
    static unsigned lit_column(unsigned x) { return guitest::lit_in(x, TOP, 1, AREA); }
    static bool transmitted() { return RADIO_TakeEvents().find(" tx ") != std::string::npos; }
    static std::string label(guiButton &b) { return b.strCallback(&b.header, b.cb_data); }
};

TEST_F(Scanner, OnStopsTheModelsProtocolAndOffOrExitStartsItAgain) {
    EXPECT_EQ(label(o.enable), "Off");
    EXPECT_EQ(label(o.mode), "Peak");
    EXPECT_EQ(label(o.attenuator), "0dB");
    ticks(30);
    EXPECT_TRUE(transmitted()) << "the page opens with the protocol running";

    push(o.enable);
    EXPECT_EQ(label(o.enable), "On");
    RADIO_TakeEvents();
    ticks(30);
    EXPECT_FALSE(transmitted()) << "nothing is sent while scanning";

    push(o.enable);
    EXPECT_EQ(label(o.enable), "Off");
    ticks(30);
    EXPECT_TRUE(transmitted());

    push(o.enable);
    ticks(30);
    RADIO_TakeEvents();
    press(BUT_EXIT);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MENU);
    ticks(30);
    EXPECT_TRUE(transmitted()) << "leaving the page while scanning restarts the protocol";
}

TEST_F(Scanner, EverySweepReadsEveryChannelAndDrawsItsLevel) {
    CHIPS_SetCyrfNoise(10, 25);
    CHIPS_SetCyrfNoise(50, 31);
    CHIPS_SetCyrfNoise(51, 12);
    CHIPS_SetCyrfNoise(79, 7);
    push(o.enable);
    ticks(SCANNER_CHANNELS + 2);
    for (unsigned c = 0; c < SCANNER_CHANNELS; c++) {
        const unsigned level = c == 10   ? 25
                               : c == 50 ? 31
                               : c == 51 ? 12
                               : c == 79 ? 7
                                         : CHIPS_CYRF_NOISE_FLOOR;
        EXPECT_EQ(lit_column(column(c)), height(level)) << "channel " << c;
    }
    EXPECT_EQ(lit_column(column(0) - 1), 0u);
    EXPECT_EQ(lit_column(column(SCANNER_CHANNELS)), 0u);

    // A peak that went away is gone from its column at the next sweep.
    CHIPS_ClearCyrfNoise();
    ticks(SCANNER_CHANNELS);
    EXPECT_EQ(lit_column(column(50)), height(CHIPS_CYRF_NOISE_FLOOR));
}

TEST_F(Scanner, AverageModeSettlesBelowThePeak) {
    CHIPS_SetCyrfNoise(40, 31);
    push(o.mode);
    EXPECT_EQ(label(o.mode), "Average");
    push(o.enable);
    ticks(SCANNER_CHANNELS + 2);
    // Halving the distance to the reading each time stops one short of it.
    EXPECT_EQ(lit_column(column(40)), height(30));
    EXPECT_EQ(lit_column(column(41)), height(CHIPS_CYRF_NOISE_FLOOR - 1));
}

TEST_F(Scanner, TheAttenuatorReachesTheChipAtTheNextRetune) {
    using namespace cyrf6936;
    push(o.enable);
    ticks(2);
    EXPECT_EQ(CYRF_ReadRegister(RX_CFG_ADR), LNA | FAST_TURN_EN | RXOW_EN);
    push(o.attenuator);
    EXPECT_EQ(label(o.attenuator), "-20dB");
    EXPECT_EQ(CYRF_ReadRegister(RX_CFG_ADR), LNA | FAST_TURN_EN | RXOW_EN) << "not before the retune";
    ticks(2);
    EXPECT_EQ(CYRF_ReadRegister(RX_CFG_ADR), FAST_TURN_EN | RXOW_EN) << "the amplifier is off";
}

} // namespace
