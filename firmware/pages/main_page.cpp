// The main page: the model name and the elements of the model's layout (value boxes, toggle icons,
// bar graphs, trims, model icon, battery and transmit power), each redrawn only when it changes.
#include <cstring>

#include "misc.h"
#include "mixer.h"
#include "pages.h"
#include "target.h"
#include "lcd/lcd.h"
#include "telemetry.h"
#include "tfp_printf.h"
#include "timer.h"
#include "inputs.h"
#include "config/tx.h"

namespace {

constexpr uint32_t BATTERY_SCAN_MS = 2000;

struct ElementSize {
    uint8_t w, h;
};
// Indexed directly by element type, so the row order has to follow the ELEM_ values; a row out of
// place would give another type's width and height to every caller of GetElementSize.
constexpr ElementSize ELEMENT_SIZES[ELEM_LAST + 1] = {
    {48, 10}, {48, 14}, {8, 11}, {4, 24}, {4, 49}, {49, 4}, {52, 36}, {26, 6}, {26, 6},
};

// Clock time in milliseconds of the next battery reading. It is set in PAGE_MainInit and moved on
// by refresh_battery.
uint32_t next_scan;

MainPageState &mp = pagemem.main;
MainPageObjs &obj = gui_objs.mainpage;

const LayoutElement &element(unsigned i) { return Model.layout.elements[i]; }

enum BoxKind { BOX_NONE, BOX_TIMER, BOX_TELEMETRY, BOX_CHANNEL };
// Splits one source number into ranges, tested from low to high: 0 is empty, then the timers from
// 1, telemetry up to 62, and channels from 63. Source 63 is therefore channel 0, and a number past
// the last channel counts as empty. The offsets 1, 4 and 63 used with these kinds elsewhere depend
// on this split.
BoxKind box_kind(unsigned src) {
    if (src == 0) return BOX_NONE;
    if (src <= NUM_TIMERS) return BOX_TIMER;
    if (src <= 62) return BOX_TELEMETRY;
    return src - 63 < NUM_CHANNELS ? BOX_CHANNEL : BOX_NONE;
}

int32_t box_value(unsigned src) {
    switch (box_kind(src)) {
    case BOX_TIMER:
        return TIMER_GetValue(src - 1);
    case BOX_TELEMETRY:
        return TELEMETRY_GetValue(src - 4);
    case BOX_CHANNEL:
        // The division turns the mixer scale into whole percent and drops the remainder, so 4567
        // becomes 45. Changes smaller than a percent step thus cause no redraw.
        return MIXER_GetChannel(src - 63, APPLY_SAFETY | APPLY_SCALAR) / 100;
    default:
        return 0;
    }
}

// Timer and channel text comes from the value stored in mp.elem, so that value must be updated
// before a redraw is requested. Telemetry text is fetched by source at drawing time instead. The
// result lies in the shared tempstring and lasts until the next use of that buffer.
const char *box_text_cb(guiObject *, const void *data) {
    const unsigned i = static_cast<unsigned>(reinterpret_cast<uintptr_t>(data));
    const unsigned src = ELEM_SRC(element(i));
    switch (box_kind(src)) {
    case BOX_TIMER:
        TIMER_SetString(tempstring, mp.elem[i]);
        break;
    case BOX_TELEMETRY:
        TELEMETRY_GetValueStr(tempstring, src - 4);
        break;
    case BOX_CHANNEL:
        tfp_snprintf(tempstring, sizeof(tempstring), "%3d%%", static_cast<int>(mp.elem[i]));
        break;
    default:
        tempstring[0] = '\0';
    }
    return tempstring;
}

const LabelDesc &box_font(unsigned kind, bool negative) {
    if (kind == ELEM_BIGBOX) return Display.font[negative ? BIGBOXNEG_FONT : BIGBOX_FONT];
    return Display.font[negative ? SMALLBOXNEG_FONT : SMALLBOX_FONT];
}

// Tells whether an element gets a GUI object. PAGE_MainInit and PAGE_MainEvent both skip on this
// test, and they must agree: otherwise the event code would work on an object that was cleared but
// not created. It also keeps source 0 away from graph_value, where src - 1 would wrap around.
bool has_object(unsigned kind, unsigned src) {
    switch (kind) {
    case ELEM_SMALLBOX:
    case ELEM_BIGBOX:
        return box_kind(src) != BOX_NONE;
    case ELEM_BAR:
        return src != 0 && src <= NUM_CHANNELS;
    case ELEM_VTRIM:
    case ELEM_HTRIM:
        return src != 0 && src <= NUM_TRIMS;
    default:
        return true;
    }
}

// Bar graph and trim values: the element index is the callback data.
int32_t graph_value(unsigned i) {
    const unsigned src = ELEM_SRC(element(i));
    if (ELEM_TYPE(element(i)) == ELEM_BAR) return MIXER_GetChannel(src - 1, APPLY_SAFETY);
    // Trims are multiplied by 100 to fit the -10000 to 10000 range that bars and trims share: a
    // trim of 25 is drawn at 2500.
    return MIXER_GetTrim(Model.trims[src - 1]) * 100;
}
int32_t graph_cb(void *data) { return graph_value(static_cast<unsigned>(reinterpret_cast<uintptr_t>(data))); }

const char *battery_text_cb(guiObject *, const void *) {
    // Readings of 1000 or less show as dashes. Above that the value is split into volts and
    // hundredths: 11870 gives 11 and 870 / 10 = 87, so "11.87V".
    if (mp.battery <= 1000) return tempstring_cpy("-.--V");
    tfp_snprintf(tempstring, sizeof(tempstring), "%2d.%02dV", mp.battery / 1000, (mp.battery % 1000) / 10);
    return tempstring;
}

const char *txpower_text_cb(guiObject *, const void *) {
    // The range check keeps a power value beyond the table from indexing past TX_POWER_WORDS.
    return Model.tx_power <= TXPOWER_LAST ? TX_POWER_WORDS[Model.tx_power] : "";
}

// The icon code that a toggle shows for the current inputs, 0 for none.
unsigned toggle_code(const LayoutElement &e, const int32_t *raw) {
    const unsigned src = ELEM_SRC(e) & 0x7F;
    if (src == 0) return 0;
    // Sources 7 to 30 are read as the first of three consecutive inputs. The first position that
    // is both active and has an icon wins; an active position whose code is 0 yields no icon, and
    // the toggle is hidden.
    if (src >= 7 && src <= 30) {
        for (unsigned i = 0; i < 3; i++)
            if (e.extra[i] && raw[src + i] > 0) return e.extra[i];
        return 0;
    }
    // Other sources have two states: extra[1] when the input is above zero, extra[0] otherwise. A
    // source beyond NUM_SOURCES is taken as 0 rather than read from the array, so it shows
    // extra[0].
    const int32_t value = src <= NUM_SOURCES ? raw[src] : 0;
    return e.extra[value > 0 ? 1 : 0];
}

// Code 0 hides the image and leaves its picture alone. For other codes the picture is changed
// first and the image then unhidden.
void show_toggle(guiImage *image, unsigned code) {
    if (!code) {
        GUI_SetHidden(&image->header, true);
        return;
    }
    uint16_t x_off;
    const char *file = TGLICO_GetImage(code, &x_off);
    GUI_ChangeImage(image, file, x_off, 0);
    GUI_SetHidden(&image->header, false);
}

// Enter, right and left are handled on the press and return at once. Whatever is not caught here,
// including a short press of up or down, falls through to the trims.
unsigned main_action_cb(uint32_t buttons, uint8_t flags, void *data) {
    if (flags & BUTTON_PRESS) {
        if (buttons & CHAN_ButtonMask(BUT_ENTER)) {
            PAGE_ChangeByID(PAGEID_MENU, 0);
            return 1;
        }
        if (buttons & CHAN_ButtonMask(BUT_RIGHT)) {
            for (unsigned t = 0; t < NUM_TIMERS; t++)
                TIMER_StartStop(t);
            return 1;
        }
        if (buttons & CHAN_ButtonMask(BUT_LEFT)) {
            for (unsigned t = 0; t < NUM_TIMERS; t++)
                TIMER_Reset(t);
            return 1;
        }
    }
    if ((flags & BUTTON_LONGPRESS) && (buttons & (CHAN_ButtonMask(BUT_UP) | CHAN_ButtonMask(BUT_DOWN)))) {
        // With both buttons held, up takes precedence and the step is 1.
        PAGE_ChangeQuick((buttons & CHAN_ButtonMask(BUT_UP)) ? 1 : -1);
        return 1;
    }
    MIXER_UpdateTrim(buttons, flags, data);
    return 1;
}

void refresh_battery(guiLabel *label) {
    // The signed difference keeps the comparison right when the 32-bit millisecond counter wraps:
    // with next_scan at 0x100 and the clock at 0xFFFFFF00 the result is -512, so the code still
    // waits.
    if (static_cast<int32_t>(CLOCK_getms() - next_scan) < 0) return;
    next_scan = CLOCK_getms() + BATTERY_SCAN_MS;
    const unsigned reading = PWR_ReadVoltage();
    // The alarm flag makes the switch to the inverted style happen once. It stays set until
    // PAGE_MainInit clears mp, even if the voltage recovers. The redraw is requested here because
    // the digits may be unchanged and the function may return below.
    if (reading < Transmitter.batt_alarm && !mp.battery_alarm) {
        mp.battery_alarm = 1;
        LabelDesc desc = Display.font[MICRO_FONT];
        desc.style = LABEL_INVERTED;
        GUI_SetLabelDesc(label, &desc);
        _GUI_Redraw(&label->header);
    }
    const unsigned now = reading / 10, before = mp.battery / 10u;
    // Compares hundredths of a volt and ignores a rise of one step, which stops the last digit
    // from flickering. With 11870 shown, 11885 is ignored (1188 against 1187), while 11890 or
    // 11865 is drawn. The stored value stays as it was on an ignored reading, so a slow rise still
    // adds up.
    if (now == before || now == before + 1) return;
    mp.battery = static_cast<uint16_t>(reading);
    _GUI_Redraw(&label->header);
}

void *index_data(unsigned i) { return reinterpret_cast<void *>(static_cast<uintptr_t>(i)); }

} // namespace

void GetElementSize(unsigned kind, uint16_t *width, uint16_t *height) {
    const ElementSize s = kind <= ELEM_LAST ? ELEMENT_SIZES[kind] : ElementSize{0, 0};
    *width = s.w;
    *height = s.h;
}

// On entry w and h hold the default size, which stays in force if the model has no icon or its
// dimensions can't be read. The size is then cut at the right and bottom screen edges, and becomes
// 0 when the position itself is off the screen.
void AdjustIconSize(uint16_t *x, uint16_t *y, uint16_t *w, uint16_t *h) {
    uint16_t iw, ih;
    if (Model.icon[0] && LCD_ImageDimensions(CONFIG_GetCurrentIcon(), &iw, &ih)) {
        *w = iw;
        *h = ih;
    }
    if (*x + *w > LCD_WIDTH) *w = *x < LCD_WIDTH ? static_cast<uint16_t>(LCD_WIDTH - *x) : 0;
    if (*y + *h > LCD_HEIGHT) *h = *y < LCD_HEIGHT ? static_cast<uint16_t>(LCD_HEIGHT - *y) : 0;
}

// Returns 0 for an unused element or an unknown type and leaves the outputs unset, so callers must
// check the result before using them.
int GetWidgetLoc(const LayoutElement *elem, uint16_t *x, uint16_t *y, uint16_t *w, uint16_t *h) {
    if (!ELEM_USED(*elem) || ELEM_TYPE(*elem) > ELEM_LAST) return 0;
    *x = static_cast<uint16_t>(ELEM_X(*elem));
    *y = static_cast<uint16_t>(ELEM_Y(*elem));
    GetElementSize(ELEM_TYPE(*elem), w, h);
    if (ELEM_TYPE(*elem) == ELEM_MODELICO) AdjustIconSize(x, y, w, h);
    return 1;
}

// The search includes start itself, so pass the last result plus one to move on. Small and big
// boxes count as one group, as do vertical and horizontal trims. The first unused element ends the
// search with -1, since the used elements must sit together at the front of the layout.
int MAINPAGE_FindNextElem(unsigned kind, int start) {
    const auto group = [](unsigned k) {
        if (k == ELEM_BIGBOX) return unsigned{ELEM_SMALLBOX};
        if (k == ELEM_HTRIM) return unsigned{ELEM_VTRIM};
        return k;
    };
    for (int i = start < 0 ? 0 : start; i < NUM_ELEMS; i++) {
        const LayoutElement &e = element(static_cast<unsigned>(i));
        if (!ELEM_USED(e) || ELEM_TYPE(e) > ELEM_LAST) return -1;
        if (group(ELEM_TYPE(e)) == group(kind)) return i;
    }
    return -1;
}

// The buffer must hold at least 24 characters, the limit used for channel names and "None".
// Callers should use the returned pointer.
const char *GetBoxSourceReal(char *buffer, unsigned box_source) {
    constexpr unsigned BOX_NAME_LEN = 24;
    switch (box_kind(box_source)) {
    case BOX_TIMER:
        return TIMER_Name(buffer, box_source - 1);
    case BOX_TELEMETRY:
        return TELEMETRY_Name(buffer, box_source - 4);
    case BOX_CHANNEL:
        return INPUT_SourceNameReal(std::span<char>(buffer, BOX_NAME_LEN), box_source - 32);
    default:
        strlcpy(buffer, "None", BOX_NAME_LEN);
        return buffer;
    }
}

void PAGE_MainInit(int8_t) {
    // The objects of the page shown before share gui_objs: unlink them before clearing it.
    PAGE_RemoveAllObjects();
    memset(&mp, 0, sizeof(mp));
    memset(&obj, 0, sizeof(obj));
    PAGE_SetModal(0);
    PAGE_SetActionCB(main_action_cb);
    next_scan = CLOCK_getms() + BATTERY_SCAN_MS;
    // Read at once so that the label has a voltage on its first drawing, before the first timed
    // scan.
    mp.battery = static_cast<uint16_t>(PWR_ReadVoltage());

    GUI_CreateLabelBox(&obj.name, 0, 1, 0, 0, &Display.font[SMALL_FONT], nullptr, nullptr, Model.name);
    const int32_t *raw = MIXER_GetInputs();
    for (unsigned i = 0; i < NUM_ELEMS; i++) {
        const LayoutElement &e = element(i);
        uint16_t x, y, w, h;
        // The layout ends at the first unused or unknown element. PAGE_MainEvent stops on the same
        // condition, so both walk the same elements.
        if (!GetWidgetLoc(&e, &x, &y, &w, &h)) break;
        const unsigned kind = ELEM_TYPE(e), src = ELEM_SRC(e);
        if (!has_object(kind, src)) continue;
        MainElementObj &o = obj.elem[i];
        switch (kind) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: {
            // Stored before the label is created, because both the font choice and box_text_cb use
            // it.
            mp.elem[i] = box_value(src);
            const bool negative = box_kind(src) == BOX_TIMER && mp.elem[i] < 0;
            GUI_CreateLabelBox(&o.box, x, y, w, h, &box_font(kind, negative), box_text_cb, nullptr,
                               index_data(i));
            break;
        }
        case ELEM_TOGGLE: {
            uint16_t x_off;
            const char *file = TGLICO_GetImage(e.extra[0], &x_off);
            GUI_CreateImageOffset(&o.image, x, y, w, h, x_off, 0, file, nullptr, nullptr);
            // Corrects the initial picture for the current inputs, and hides the image when no
            // icon applies.
            show_toggle(&o.image, toggle_code(e, raw));
            break;
        }
        case ELEM_BAR:
        case ELEM_VTRIM:
        case ELEM_HTRIM: {
            mp.elem[i] = graph_value(i);
            const uint8_t direction = kind == ELEM_BAR     ? BAR_VERTICAL
                                      : kind == ELEM_VTRIM ? TRIM_VERTICAL
                                                           : TRIM_INVHORIZONTAL;
            GUI_CreateBarGraph(&o.bar, x, y, w, h, -10000, 10000, direction, graph_cb, index_data(i));
            break;
        }
        case ELEM_MODELICO:
            GUI_CreateImageOffset(&o.image, x, y, w, h, 0, 0, CONFIG_GetCurrentIcon(), nullptr, nullptr);
            break;
        case ELEM_BATTERY:
            GUI_CreateLabelBox(&o.box, x, y, w, h, &Display.font[MICRO_FONT], battery_text_cb, nullptr,
                               nullptr);
            break;
        case ELEM_TXPOWER:
            GUI_CreateLabelBox(&o.box, x, y, w, h, &Display.font[MICRO_FONT], txpower_text_cb, nullptr,
                               nullptr);
            break;
        default:
            break;
        }
    }
}

void PAGE_MainEvent() {
    // Nothing is refreshed while a modal page is open, and the stored values stay as they were, so
    // differences are picked up afterwards.
    if (PAGE_GetModal()) return;
    const int32_t *raw = MIXER_GetInputs();
    for (unsigned i = 0; i < NUM_ELEMS; i++) {
        const LayoutElement &e = element(i);
        if (!ELEM_USED(e) || ELEM_TYPE(e) > ELEM_LAST) break;
        const unsigned kind = ELEM_TYPE(e), src = ELEM_SRC(e);
        if (!has_object(kind, src)) continue;
        MainElementObj &o = obj.elem[i];
        switch (kind) {
        case ELEM_SMALLBOX:
        case ELEM_BIGBOX: {
            const int32_t value = box_value(src);
            switch (box_kind(src)) {
            case BOX_TIMER:
                // The sign needs its own test because division truncates toward zero: 500 and -500
                // both give 0 seconds, yet need different fonts.
                if ((value < 0) != (mp.elem[i] < 0)) {
                    GUI_SetLabelDesc(&o.box, &box_font(kind, value < 0));
                    mp.elem[i] = value;
                    _GUI_Redraw(&o.box.header);
                } else if (value / 1000 != mp.elem[i] / 1000) {
                    mp.elem[i] = value;
                    _GUI_Redraw(&o.box.header);
                }
                break;
            case BOX_TELEMETRY:
                if (TELEMETRY_HasAlarm(src - 4) || !TELEMETRY_IsUpdated(255)) {
                    GUI_SetLabelDesc(&o.box, &box_font(kind, true));
                } else if (value != mp.elem[i]) {
                    GUI_SetLabelDesc(&o.box, &box_font(kind, false));
                    mp.elem[i] = value;
                    _GUI_Redraw(&o.box.header);
                }
                break;
            default:
                if (value != mp.elem[i]) {
                    mp.elem[i] = value;
                    _GUI_Redraw(&o.box.header);
                }
            }
            break;
        }
        case ELEM_BAR:
        case ELEM_VTRIM:
        case ELEM_HTRIM: {
            const int32_t value = graph_value(i);
            if (value != mp.elem[i]) {
                mp.elem[i] = value;
                _GUI_Redraw(&o.bar.header);
            }
            break;
        }
        case ELEM_TOGGLE:
            show_toggle(&o.image, toggle_code(e, raw));
            break;
        case ELEM_BATTERY:
            refresh_battery(&o.box);
            break;
        default:
            break;
        }
    }
}

void PAGE_MainExit() {}
