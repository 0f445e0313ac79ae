// The range test: Enter drops the model's transmit power to the lowest step while the user walks
// away from the model, and Enter again (or leaving the page) gives the model its power back.
#include "misc.h"
#include "pages.h"
#include "target.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "config/model.h"
#include "protocol/protocol.h"
#include "protocol/spi/spi.h"

namespace {

RangeState &rp = pagemem.range;
RangeObjs &obj = gui_objs.range;

constexpr uint16_t TEXT_Y = 15, TEXT_H = 49;

// A test needs a power amplifier and a power above the lowest step; while testing the model's
// power is the lowest step, so the power it had is asked.
bool test_possible() { return PROTOCOL_HasPowerAmp(Model.protocol) && rp.saved_power != TXPOWER_100uW; }

const char *power_name(unsigned power) { return RADIO_TX_POWER_VAL[power <= TXPOWER_LAST ? power : 0]; }

const char *text_cb(guiObject *, const void *) {
    if (!test_possible()) return tempstring_cpy(_tr("No range test possible."));
    if (!rp.testing) return tempstring_cpy(_tr("Press ENT to start test."));
    tfp_snprintf(tempstring, sizeof tempstring, "%s %s\n%s %s\n%s", _tr("Power reduced to"),
                 power_name(Model.tx_power), _tr("from"), power_name(static_cast<unsigned>(rp.saved_power)),
                 _tr("Press ENT to stop test."));
    return tempstring;
}

// Every key event is taken; only Exit and (when a test is possible) Enter act, on a press and on
// each long-press repetition.
unsigned range_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (!(flags & (BUTTON_PRESS | BUTTON_LONGPRESS))) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT))
        PAGE_ChangeByID(PAGEID_MENU, 0);
    else if ((buttons & CHAN_ButtonMask(BUT_ENTER)) && test_possible())
        RANGE_test(!rp.testing);
    return 1;
}

void _draw_page() {
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_RANGE));
    GUI_CreateLabelBox(&obj.text, 0, TEXT_Y, LCD_WIDTH, TEXT_H, &Display.font[DEFAULT_FONT], text_cb, nullptr,
                       nullptr);
}

} // namespace

void PAGE_RangeInit(int8_t) {
    PAGE_SetModal(0);
    PAGE_SetActionCB(range_action_cb);
    rp.testing = 0;
    rp.saved_power = static_cast<int32_t>(Model.tx_power);
    _draw_page();
}

void RANGE_test(int on) {
    if ((on != 0) == (rp.testing != 0)) return;
    if (on) {
        rp.saved_power = static_cast<int32_t>(Model.tx_power);
        Model.tx_power = TXPOWER_100uW;
    } else {
        Model.tx_power = static_cast<TxPower>(rp.saved_power);
    }
    rp.testing = on != 0;
    // Only the text changes: the page is not built anew, so a held Enter goes on repeating.
    _GUI_Redraw(&obj.text.header);
}

void PAGE_RangeExit() { RANGE_test(0); }
