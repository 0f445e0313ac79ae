// Button events: changes of the button mask become press, long-press and release events, offered
// to a chain of registered handlers until one accepts.
#pragma once
#include <cstdint>

enum ButtonFlags : uint8_t {
    BUTTON_PRESS = 0x01,
    BUTTON_RELEASE = 0x02,
    BUTTON_LONGPRESS = 0x04,     // buttons held: first after 500 ms, then every 100 ms
    BUTTON_HAD_LONGPRESS = 0x40, // added to the release that ends a long press
    BUTTON_PRIORITY = 0x80,      // registration only: put the handler at the head of the chain
};

// Button numbers 1..14; button n is bit n - 1 of a mask.
enum Button : uint8_t {
    BUT_TRIM_LV_NEG = 1,
    BUT_TRIM_LV_POS,
    BUT_TRIM_RV_NEG,
    BUT_TRIM_RV_POS,
    BUT_TRIM_LH_NEG,
    BUT_TRIM_LH_POS,
    BUT_TRIM_RH_NEG,
    BUT_TRIM_RH_POS,
    BUT_LEFT,
    BUT_RIGHT,
    BUT_DOWN,
    BUT_UP,
    BUT_ENTER,
    BUT_EXIT,
    BUT_LAST = BUT_EXIT,
};
constexpr uint32_t CHAN_ButtonMask(unsigned button) { return button ? 1u << (button - 1) : 0; }

// A handler record, owned by the registering module (typically a static); the chain links the
// records themselves. The callback returns nonzero when it accepts the event.
struct ButtonAction {
    uint32_t mask; // buttons of interest
    uint8_t flags; // event kinds of interest (and BUTTON_PRIORITY at registration)
    unsigned (*callback)(uint32_t buttons, uint8_t flags, void *data);
    void *data;
    ButtonAction *next;
    uint32_t offered; // delivery this record was last offered (kept by the chain)
};

// Puts the record in the chain (first taking it out if it is there): at the head with
// BUTTON_PRIORITY, else at the tail. Returns 1.
int BUTTON_RegisterCallback(ButtonAction *action, uint32_t mask, uint8_t flags,
                            unsigned (*callback)(uint32_t buttons, uint8_t flags, void *data), void *data);
void BUTTON_UnregisterCallback(ButtonAction *action);
// Stops the long-press events of the current hold until a new press.
void BUTTON_InterruptLongPress();
// One scan of the buttons, run on every pass of the event loop.
void BUTTON_Handler();
