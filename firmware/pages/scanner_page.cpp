// The spectrum scanner: with the model's protocol stopped, the CYRF6936 listens on its 80 channels
// one after the other and the noise level found on each is drawn as a column.
#include <cstring>

#include "misc.h"
#include "pages.h"
#include "target.h"
#include "config/language.h"
#include "lcd/lcd.h"
#include "protocol/modules.h"
#include "protocol/protocol.h"
#include "protocol/spi/cyrf6936.h"

namespace {

ScannerState &sp = pagemem.scanner;
ScannerObjs &obj = gui_objs.scanner;

// The sampling cycle on the protocol timer, which counts milliseconds here: the first tune a
// moment after "On", then four readings READ_DELAY apart and a pause. A cycle takes far less than
// the page's 100 ms step from one channel to the next, so every channel, from the first sweep on,
// is read several times while the page stays on it.
constexpr uint16_t START_DELAY = 5;
constexpr uint16_t READ_DELAY = 5;
constexpr uint16_t CYCLE_PAUSE = 5;
constexpr uint8_t READINGS = 4;

// Receive settings: the low-noise amplifier off gives the 20 dB attenuation.
constexpr uint8_t RX_CFG_ATTENUATED = cyrf6936::FAST_TURN_EN | cyrf6936::RXOW_EN;
constexpr uint8_t RX_CFG_FULL = cyrf6936::LNA | RX_CFG_ATTENUATED;

constexpr uint16_t FIRST_COLUMN = 24;
constexpr unsigned LEVEL_SPAN = 31; // a level of 31 fills the whole area

enum Mode : uint8_t { MODE_PEAK = 0, MODE_AVERAGE = 1 };

void _scan_next() {
    CYRF_ConfigRFChannel(sp.channel);
    CYRF_WriteRegister(cyrf6936::RX_CFG_ADR, sp.attenuator ? RX_CFG_ATTENUATED : RX_CFG_FULL);
}

// The noise level the chip reports on the channel it is tuned to, with its receiver running.
uint8_t _scan_rssi() {
    using namespace cyrf6936;
    if (!(CYRF_ReadRegister(RX_CTRL_ADR) & RX_GO)) {
        CYRF_WriteRegister(RX_CTRL_ADR, RX_GO);
        Delay(10);
        CYRF_ReadRegister(RSSI_ADR);
        Delay(15);
    }
    return CYRF_ReadRegister(RSSI_ADR) & RSSI_LVL_MASK;
}

// On the protocol timer. Whenever the page has moved on to another channel the chip is tuned to
// it first, so no reading of the channel before is counted for the new one.
uint16_t scan_cb() {
    if (!sp.tuned) {
        _scan_next();
        sp.tuned = 1;
        sp.sample = 1;
        return READ_DELAY;
    }
    if (sp.sample == 0) {
        sp.sample = 1;
        return READ_DELAY;
    }
    const uint8_t reading = _scan_rssi();
    uint8_t &level = sp.level[sp.channel];
    if (sp.mode == MODE_AVERAGE)
        level = static_cast<uint8_t>((reading + level) / 2);
    else if (reading > level)
        level = reading;
    if (++sp.sample > READINGS) {
        sp.sample = 0;
        return CYCLE_PAUSE;
    }
    return READ_DELAY;
}

void _scan_enable(int enable) {
    if (!enable) {
        PROTOCOL_Init(false); // the model's protocol takes the timer back
        return;
    }
    PROTOCOL_DeInit();
    ZARO_Cmds(PCMD_INIT); // resets the chip and loads a receive-capable register set
    PROTOCOL_SetBindState(0);
    CLOCK_StopTimer();
    CYRF_SetTxRxMode(RADIO_MODE_RX);
    CLOCK_StartTimer(START_DELAY, scan_cb);
}

// The area below the buttons: channel c is column c + 24, its level a column up from the bottom.
void _draw_channels() {
    const unsigned top = PAGE_HeaderHeight() + PAGE_LineHeight();
    if (top >= LCD_HEIGHT) return;
    const unsigned area = LCD_HEIGHT - top;
    const unsigned level = sp.level[sp.channel];
    const unsigned c = (level < LEVEL_SPAN ? level : LEVEL_SPAN) * area / LEVEL_SPAN;
    const uint16_t x = static_cast<uint16_t>(FIRST_COLUMN + sp.channel);
    LCD_DrawFastVLine(x, static_cast<uint16_t>(top), static_cast<uint16_t>(area - c), 0);
    LCD_DrawFastVLine(x, static_cast<uint16_t>(LCD_HEIGHT - c), static_cast<uint16_t>(c),
                      Display.xygraph.column_color);
}

const char *enable_text_cb(guiObject *, const void *) { return sp.enabled ? _tr("On") : _tr("Off"); }
const char *mode_text_cb(guiObject *, const void *) {
    return sp.mode == MODE_AVERAGE ? _tr("Average") : _tr("Peak");
}
const char *attenuator_text_cb(guiObject *, const void *) {
    return sp.attenuator ? _tr("-20dB") : _tr("0dB");
}

void enable_cb(guiObject *o, const void *) {
    sp.enabled = !sp.enabled;
    _scan_enable(sp.enabled);
    _GUI_Redraw(o);
}
void mode_cb(guiObject *o, const void *) {
    sp.mode = sp.mode == MODE_AVERAGE ? MODE_PEAK : MODE_AVERAGE;
    _GUI_Redraw(o);
}
void attenuator_cb(guiObject *o, const void *) {
    sp.attenuator = !sp.attenuator;
    _GUI_Redraw(o);
}

} // namespace

void PAGE_ScannerInit(int8_t) {
    memset(&sp, 0, sizeof sp);
    PAGE_SetModal(0);
    PAGE_SetActionCB(PAGE_DefaultExitAction); // Exit back to the menu; Up, Down, Enter to the buttons
    PAGE_ShowHeader(PAGE_GetName(PAGEID_SCANNER));
    const uint16_t y = static_cast<uint16_t>(PAGE_HeaderHeight());
    const uint16_t h = static_cast<uint16_t>(PAGE_LineHeight());
    const LabelDesc *font = &Display.font[BUTTON_FONT];
    GUI_CreateButtonPlateText(&obj.enable, 0, y, 40, h, font, enable_text_cb, enable_cb, nullptr);
    GUI_CreateButtonPlateText(&obj.mode, 41, y, 46, h, font, mode_text_cb, mode_cb, nullptr);
    GUI_CreateButtonPlateText(&obj.attenuator, 88, y, 40, h, font, attenuator_text_cb, attenuator_cb,
                              nullptr);
}

void PAGE_ScannerEvent() {
    if (!sp.enabled) return;
    _draw_channels();
    sp.channel = static_cast<uint8_t>((sp.channel + 1) % SCANNER_CHANNELS);
    sp.level[sp.channel] = 0;
    sp.tuned = 0;
}

void PAGE_ScannerExit() {
    if (sp.enabled) _scan_enable(0);
    sp.enabled = 0;
}
