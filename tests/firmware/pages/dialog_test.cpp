// The system dialogs over a screen: the safety dialog's text, its entry-by-entry dismissal and the
// forced start, the binding text and its Ok, warnings and the missing-module report (also from the
// real start-up probe), and the two confirmations with Ok and Cancel. The texts are read from the
// dialog object the GUI shows; keys go through the GUI's own key handlers.
#include <cstring>
#include <string>

#include "../gui/gui_screen.h"
#include "emulator/radio.h"
#include "firmware/config/hardware.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/protocol.h"
#include "firmware/protocol/spi/spi.h"

namespace {

// The message of the dialog on screen, as its drawing fetches it; empty when none is shown.
std::string dialog_text() {
    if (!objDIALOG) return "";
    auto *d = reinterpret_cast<guiDialog *>(objDIALOG);
    const char *text =
        d->string_cb ? d->string_cb(objDIALOG, d->cbData) : static_cast<const char *>(d->cbData);
    return text ? text : "";
}

// Stick positions 0..10 (5 is the centre); with stick mode 2 throttle is the left stick's vertical.
void throttle(int32_t step) { gui.analog[SLOT_LEFT_V] = step; }
void rudder(int32_t step) { gui.analog[SLOT_LEFT_H] = step; }

class Dialogs : public guitest::Screen {
  protected:
    void SetUp() override {
        guitest::Screen::SetUp();
        memset(&Model, 0, sizeof Model);
        memset(&Transmitter, 0, sizeof Transmitter);
        Transmitter.mode = MODE_2;
        for (auto &a : gui.analog)
            a = 5;
        throttle(0);
        strcpy(Model.name, "Zaro");
    }
    // What the event loop does on every 100 ms tick while the protocol waits.
    static void tick() {
        PROTOCOL_CheckDialogs();
        GUI_RefreshScreen();
    }
};

TEST_F(Dialogs, SafetyTextNamesTheFirstFailingSourceAndItsSafeValue) {
    struct Case {
        unsigned entry; // safety entry = source number (0: the protocol's throttle channel)
        SafetyCheck setting;
        void (*move)(int32_t);
        int32_t step;
        const char *text;
    } cases[] = {
        {SOURCE_THR, SAFE_MIN, throttle, 10, "THR is 100%,\nsafe value = -100%"},
        {SOURCE_THR, SAFE_MAX, throttle, 0, "THR is -100%,\nsafe value = 100%"},
        {SOURCE_RUD, SAFE_ZERO, rudder, 6, "RUD is 20%,\nsafe value = 0%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Model.safety[c.entry] = c.setting;
        c.move(c.step);
        PROTOCOL_Init(false);
        ASSERT_TRUE(PROTOCOL_WaitingForSafe());
        tick();
        ASSERT_TRUE(PAGE_DialogVisible());
        EXPECT_EQ(dialog_text(), c.text);
        // Exit dismisses the only failing entry, which starts the protocol regardless.
        press(BUT_EXIT);
        EXPECT_FALSE(PAGE_DialogVisible());
        EXPECT_FALSE(PROTOCOL_WaitingForSafe());
        Model.safety[c.entry] = SAFE_NONE;
        c.move(5);
        throttle(0);
    }
}

TEST_F(Dialogs, OkDismissesOneEntryAtATimeUntilTheProtocolStarts) {
    Model.safety[SOURCE_THR] = SAFE_MIN;
    Model.safety[SOURCE_RUD] = SAFE_ZERO;
    throttle(10);
    rudder(0);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        PROTOCOL_Init(false);
        tick();
        EXPECT_EQ(dialog_text(), "THR is 100%,\nsafe value = -100%");
        press(BUT_ENTER);
        EXPECT_FALSE(PAGE_DialogVisible());
        EXPECT_TRUE(PROTOCOL_WaitingForSafe()) << "the rudder still fails";
        tick(); // opens again for the next entry
        EXPECT_EQ(dialog_text(), "RUD is -100%,\nsafe value = 0%");
        press(BUT_ENTER);
        EXPECT_FALSE(PAGE_DialogVisible());
        EXPECT_FALSE(PROTOCOL_WaitingForSafe());
        // The next start checks every entry again (the second round).
    }
}

TEST_F(Dialogs, SafetyTextFollowsTheControlsAndTheDialogClosesOnceSafe) {
    Model.safety[SOURCE_THR] = SAFE_MIN;
    throttle(10);
    PROTOCOL_Init(false);
    tick();
    ASSERT_EQ(dialog_text(), "THR is 100%,\nsafe value = -100%");
    tick(); // the first refresh remembers the text
    PROTOCOL_CheckDialogs();
    EXPECT_FALSE(GUI_ObjectNeedsRedraw(objDIALOG)) << "redrawn with an unchanged text";
    throttle(7);
    PROTOCOL_CheckDialogs();
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(objDIALOG));
    EXPECT_EQ(dialog_text(), "THR is 40%,\nsafe value = -100%");
    GUI_RefreshScreen();
    throttle(0);
    tick();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(objDIALOG, nullptr);
}

TEST_F(Dialogs, BindingTextAndItsOkEndsBinding) {
    struct Case {
        const char *name;
        uint32_t ms;
        const char *text;
    } cases[] = {
        {"Zaro", 12000, "Binding Zaro...\nPress ENT to stop\n12 seconds left"},
        {"Helicopter450", PROTO_BIND_FOREVER, "Binding Helicopte...\nPress ENT to stop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        strcpy(Model.name, c.name);
        PAGE_ShowBindingDialog(true);
        EXPECT_FALSE(PAGE_DialogVisible()) << "an update opens nothing";
        PROTOCOL_SetBindState(c.ms);
        tick();
        ASSERT_TRUE(PAGE_DialogVisible());
        EXPECT_EQ(dialog_text(), c.text);
        press(BUT_ENTER);
        EXPECT_FALSE(PAGE_DialogVisible());
        EXPECT_EQ(PROTOCOL_Binding(), 0u);
        tick(); // the manager notices the end of binding
    }
}

TEST_F(Dialogs, BindingCountsDownAndClosesWithoutEndingBinding) {
    PROTOCOL_SetBindState(12000);
    tick();
    run(2100);
    PAGE_ShowBindingDialog(true);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(objDIALOG));
    EXPECT_EQ(dialog_text(), "Binding Zaro...\nPress ENT to stop\n9 seconds left");
    PAGE_CloseBindingDialog();
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_NE(PROTOCOL_Binding(), 0u);
}

TEST_F(Dialogs, MissingModuleReports) {
    const char *cyrf = MODULE_NAME[MODULE_CYRF6936], *a7105 = MODULE_NAME[MODULE_A7105],
               *cc2500 = MODULE_NAME[MODULE_CC2500], *multimod = MODULE_NAME[MODULE_MULTIMOD];
    struct Case {
        const char *modules[NUM_TX_MODULES];
        const char *text;
    } cases[] = {
        {{cyrf, nullptr, nullptr, nullptr, nullptr}, "Missing Modules:\n CYRF6936"},
        {{nullptr, a7105, cc2500, nullptr, nullptr}, "Missing Modules:\n A7105 ..."},
        {{cyrf, nullptr, nullptr, nullptr, multimod}, "Missing Modules:\nMultiMod"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        PAGE_ShowModuleDialog(c.modules);
        EXPECT_EQ(dialog_text(), c.text);
        press(BUT_ENTER);
        EXPECT_FALSE(PAGE_DialogVisible());
    }
}

TEST_F(Dialogs, AModuleFailingItsProbeHoldsTheStartUntilTheWarningIsGone) {
    Transmitter.module_enable[MODULE_CYRF6936] = {1, 1 << 12};
    Model.protocol = PROTOCOL_ZARO;
    RADIO_SetPresence(MODULE_CYRF6936, RADIO_CHIP_ABSENT);
    PROTOCOL_InitModules();
    GUI_RefreshScreen();
    EXPECT_EQ(dialog_text(), "Missing Modules:\n CYRF6936");
    EXPECT_EQ(Transmitter.module_enable[MODULE_CYRF6936].port, 0u);
    tick();
    EXPECT_TRUE(PAGE_DialogVisible()) << "the manager waits for the warning";
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    press(BUT_ENTER);
    tick();
    // Started as far as it can be: without its module ZARO has no command function.
    EXPECT_EQ(PROTO_Cmds, nullptr);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(Model.protocol, PROTOCOL_ZARO);
}

TEST_F(Dialogs, AWarningWaitsForNoOtherDialogAndIsCut) {
    PAGE_ShowLowBattDialog();
    EXPECT_EQ(dialog_text(), "Battery too low,\ncan't save!");
    PAGE_ShowInvalidModule();
    PAGE_ShowResetPermTimerDialog(nullptr, 0);
    EXPECT_EQ(dialog_text(), "Battery too low,\ncan't save!") << "a second dialog is dropped";
    press(BUT_EXIT);
    EXPECT_FALSE(PAGE_DialogVisible());
    PAGE_ShowInvalidModule();
    EXPECT_EQ(dialog_text(), "Bad/missing\nprotocol modules!");
    press(BUT_ENTER);
    const std::string longer(80, 'x');
    PAGE_ShowWarning(nullptr, longer.c_str());
    EXPECT_EQ(dialog_text(), std::string(63, 'x'));
}

TEST_F(Dialogs, ConfirmationsActOnlyOnOk) {
    // Cancel is selected when a confirmation opens; Up moves to Ok.
    Model.timers[1].val = 5000;
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    EXPECT_EQ(dialog_text(), "Do you really want\nto reset the\n permanent timer 2?");
    press(BUT_ENTER);
    EXPECT_EQ(Model.timers[1].val, 5000);
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    press(BUT_EXIT);
    EXPECT_EQ(Model.timers[1].val, 5000);
    PAGE_ShowResetPermTimerDialog(nullptr, 1);
    press(BUT_UP);
    press(BUT_ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.timers[1].val, 0);

    // The mixer mode selector stands in as the object to redraw.
    guiLabel selector{};
    GUI_CreateLabelBox(&selector, 0, 0, 60, 10, &Display.font[DEFAULT_FONT], nullptr, nullptr, "Advanced");
    Model.mixers[0].src = SOURCE_AIL;
    Model.mixers[0].dest = 5;
    Model.limits[5].subtrim = 50;
    Model.limits[5].flags = LIMIT_REVERSE;
    PAGE_ShowInvalidStandardMixerDialog(&selector.header);
    EXPECT_EQ(dialog_text(), "Model needs reset\nfor standard mixer");
    press(BUT_ENTER);
    EXPECT_EQ(Model.mixers[0].src, SOURCE_AIL) << "Cancel keeps the model";
    GUI_RefreshScreen();
    PAGE_ShowInvalidStandardMixerDialog(&selector.header);
    press(BUT_UP);
    press(BUT_ENTER);
    EXPECT_FALSE(PAGE_DialogVisible());
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    // The helicopter template's first rule: throttle on Ch3; the limits are back to their defaults.
    EXPECT_EQ(Model.mixers[0].src, SOURCE_THR);
    EXPECT_EQ(Model.mixers[0].dest, 2);
    Limit fresh{};
    MIXER_SetDefaultLimit(&fresh);
    EXPECT_EQ(memcmp(&Model.limits[5], &fresh, sizeof fresh), 0);
    EXPECT_TRUE(GUI_ObjectNeedsRedraw(&selector.header));
}

} // namespace
