// The system dialogs other modules raise over whatever page is shown: the safety dialog that holds
// the protocol back until the controls are safe, the binding progress, warnings (low battery,
// missing radio modules) and two confirmations (reset for the standard mixer, zero a permanent
// timer). One dialog of this module exists at a time.
#include <bit>
#include <cstring>

#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "pages.h"
#include "tfp_printf.h"
#include "timer.h"
#include "config/language.h"
#include "config/model.h"
#include "config/tx.h"
#include "protocol/protocol.h"
#include "protocol/spi/spi.h"

namespace {

enum class Kind : uint8_t { NONE, SAFETY, BINDING, WARNING, STDMIXER, PERMTIMER };

struct Geometry {
    uint16_t x, y, w, h;
};
constexpr Geometry SAFETY_BOX = {2, 5, 124, 54};
constexpr Geometry BINDING_BOX = {2, 2, 124, 60};
constexpr Geometry WARNING_BOX = {5, 5, 118, 54};
constexpr Geometry CONFIRM_BOX = {2, 2, 124, 60};

constexpr unsigned DLG_STRING_LEN = 64;     // warnings: 63 characters and the terminator
constexpr unsigned BIND_NAME_LEN = 9;       // characters of the model name in the binding text
constexpr int DEFAULT_THROTTLE_SOURCE = 32; // channel 3, when the protocol maps no throttle

guiDialog dialog_obj;
Kind shown = Kind::NONE;
char dlg_string[DLG_STRING_LEN];
uint32_t dialogcrc;
uint64_t safety_enabled = ~uint64_t{0};
unsigned perm_timer;  // the timer the reset confirmation asks about
guiObject *mixer_obj; // redrawn once the model was reset for the standard mixer

// The dialog shown by this module, if it is still on screen (a page that removes all its objects
// takes the dialog with it).
Kind current() {
    if (shown != Kind::NONE && !(dialog_obj.header.flags & OBJ_USED)) shown = Kind::NONE;
    return shown;
}

void create(Kind kind, const Geometry &g, const char *(*text_cb)(guiObject *, const void *),
            void (*done_cb)(int, const void *), DialogType type, const void *data) {
    GUI_CreateDialog(&dialog_obj, g.x, g.y, g.w, g.h, "", text_cb, done_cb, type, data);
    shown = kind;
}

// Closes the dialog without its answer.
void close_silently() {
    dialog_obj.CallBack = nullptr;
    DialogClose(&dialog_obj, 0);
    shown = Kind::NONE;
}

void forget(int, const void *) { shown = Kind::NONE; }

// Redraws the text when it differs from what was last shown.
void refresh(const char *text) {
    const uint32_t crc = Crc(text, strlen(text));
    if (crc != dialogcrc) _GUI_Redraw(&dialog_obj.header);
    dialogcrc = crc;
}

// ---- safety ---------------------------------------------------------------------------------------

uint64_t failing() { return PROTOCOL_CheckSafe() & safety_enabled; }

int safe_value(uint8_t setting) { return setting == SAFE_MIN ? -100 : setting == SAFE_MAX ? 100 : 0; }

// Describes the first failing entry: its source, its value and the value that would be safe.
const char *safety_text_cb(guiObject *, const void *) {
    tempstring[0] = '\0';
    const uint64_t unsafe = failing();
    if (!unsafe) return tempstring;
    const unsigned entry = static_cast<unsigned>(std::countr_zero(unsafe));
    const int source =
        entry == 0 ? PROTOCOL_MapChannel(SOURCE_THR, DEFAULT_THROTTLE_SOURCE) : static_cast<int>(entry) - 1;
    INPUT_SourceName(std::span<char>(tempstring, TEMPSTRING_LEN), static_cast<unsigned>(source + 1));
    const size_t n = strlen(tempstring);
    tfp_snprintf(tempstring + n, TEMPSTRING_LEN - n, _tr(" is %d%%,\nsafe value = %d%%"),
                 PROTOCOL_SafetyValue(entry), safe_value(Model.safety[entry]));
    return tempstring;
}

void confirm_safety() {
    safety_enabled = ~uint64_t{0};
    PROTOCOL_Init(true);
}

// Ok or Exit: the first failing entry is ignored from now on; the protocol starts once no enabled
// entry fails.
void safety_done_cb(int, const void *) {
    shown = Kind::NONE;
    uint64_t unsafe = failing();
    if (unsafe) {
        safety_enabled &= ~(unsafe & (~unsafe + 1)); // the lowest failing bit
        unsafe &= safety_enabled;
    }
    if (!unsafe) confirm_safety();
}

// ---- binding --------------------------------------------------------------------------------------

const char *binding_text_cb(guiObject *, const void *) {
    char name[BIND_NAME_LEN + 1];
    strlcpy(name, Model.name, sizeof name);
    int n = tfp_snprintf(tempstring, TEMPSTRING_LEN, _tr("Binding %s...\nPress ENT to stop"), name);
    const uint32_t left = PROTOCOL_Binding();
    if (left != PROTO_BIND_FOREVER && n >= 0 && n < TEMPSTRING_LEN)
        tfp_snprintf(tempstring + n, TEMPSTRING_LEN - static_cast<size_t>(n), _tr("\n%d seconds left"),
                     static_cast<int>(left / 1000));
    return tempstring;
}

void binding_done_cb(int, const void *) {
    shown = Kind::NONE;
    PROTOCOL_SetBindState(0);
}

// ---- confirmations --------------------------------------------------------------------------------

const char *stdmixer_text_cb(guiObject *, const void *) {
    return tempstring_cpy(_tr("Model needs reset\nfor standard mixer"));
}

void stdmixer_done_cb(int result, const void *) {
    shown = Kind::NONE;
    if (result != 1) return;
    memset(Model.mixers, 0, sizeof Model.mixers);
    memset(Model.limits, 0, sizeof Model.limits);
    CONFIG_ReadTemplate("heli_std.ini");
    if (mixer_obj) _GUI_Redraw(mixer_obj);
}

const char *permtimer_text_cb(guiObject *, const void *) {
    tfp_snprintf(tempstring, TEMPSTRING_LEN, _tr("Do you really want\nto reset the\n permanent timer %d?"),
                 static_cast<int>(perm_timer + 1));
    return tempstring;
}

void permtimer_done_cb(int result, const void *) {
    shown = Kind::NONE;
    if (result != 1 || perm_timer >= NUM_TIMERS) return;
    Model.timers[perm_timer].val = 0;
    TIMER_Init();
}

} // namespace

bool PAGE_DialogVisible() { return current() != Kind::NONE; }

void PAGE_ShowSafetyDialog() {
    const Kind kind = current();
    if (kind == Kind::SAFETY) {
        if (!failing()) {
            DialogClose(&dialog_obj, 1); // its answer confirms the start
            return;
        }
        refresh(safety_text_cb(nullptr, nullptr));
        return;
    }
    // Controls made safe before the dialog could be shown start the protocol without it.
    if (!failing()) {
        confirm_safety();
        return;
    }
    if (kind != Kind::NONE) return; // shown once the other dialog is gone
    tempstring[0] = '\0';
    dialogcrc = 0;
    create(Kind::SAFETY, SAFETY_BOX, safety_text_cb, safety_done_cb, DIALOG_OK, nullptr);
}

void PAGE_ShowBindingDialog(bool update_only) {
    const Kind kind = current();
    if (kind != Kind::NONE && kind != Kind::BINDING) return;
    if (update_only && kind == Kind::NONE) return;
    const char *text = binding_text_cb(nullptr, nullptr);
    const uint32_t crc = Crc(text, strlen(text));
    if (kind == Kind::BINDING) {
        if (crc != dialogcrc) _GUI_Redraw(&dialog_obj.header);
    } else {
        create(Kind::BINDING, BINDING_BOX, binding_text_cb, binding_done_cb, DIALOG_OK, nullptr);
    }
    dialogcrc = crc;
}

void PAGE_CloseBindingDialog() {
    if (current() == Kind::BINDING) close_silently();
}

void PAGE_ShowWarning(const char *, const char *text) {
    if (current() != Kind::NONE) return;
    strlcpy(dlg_string, text, sizeof dlg_string);
    create(Kind::WARNING, WARNING_BOX, nullptr, forget, DIALOG_OK, dlg_string);
}

void PAGE_ShowLowBattDialog() { PAGE_ShowWarning(nullptr, _tr("Battery too low,\ncan't save!")); }

void PAGE_ShowInvalidModule() { PAGE_ShowWarning(nullptr, _tr("Bad/missing\nprotocol modules!")); }

void PAGE_ShowModuleDialog(const char *const *modules) {
    if (current() != Kind::NONE) return;
    dialogcrc = 0;
    char text[DLG_STRING_LEN];
    int n = tfp_snprintf(text, sizeof text, "%s", _tr("Missing Modules:\n"));
    if (n < 0 || n >= static_cast<int>(sizeof text)) n = static_cast<int>(strlen(text));
    const size_t left = sizeof text - static_cast<size_t>(n);
    if (modules[MODULE_MULTIMOD]) {
        strlcpy(text + n, modules[MODULE_MULTIMOD], left);
    } else {
        const char *first = nullptr;
        bool more = false;
        for (unsigned m = 0; m < MODULE_MULTIMOD; m++) {
            if (!modules[m]) continue;
            if (first)
                more = true;
            else
                first = modules[m];
        }
        if (first) tfp_snprintf(text + n, left, " %s%s", first, more ? " ..." : "");
    }
    PAGE_ShowWarning(nullptr, text);
}

void PAGE_ShowInvalidStandardMixerDialog(guiObject *obj) {
    if (current() != Kind::NONE) return;
    mixer_obj = obj;
    create(Kind::STDMIXER, CONFIRM_BOX, stdmixer_text_cb, stdmixer_done_cb, DIALOG_OKCANCEL, nullptr);
}

void PAGE_ShowResetPermTimerDialog(void *, unsigned timer) {
    if (current() != Kind::NONE) return;
    perm_timer = timer;
    create(Kind::PERMTIMER, CONFIRM_BOX, permtimer_text_cb, permtimer_done_cb, DIALOG_OKCANCEL, nullptr);
}
