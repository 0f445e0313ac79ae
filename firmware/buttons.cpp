// Button events: each scan compares the button mask with the previous one and offers press,
// release and repeating long-press events to the registered handlers, head of the chain first.
#include "buttons.h"

#include "battery.h"
#include "target.h"

namespace {

constexpr uint32_t LONGPRESS_FIRST_MS = 500;
constexpr uint32_t LONGPRESS_REPEAT_MS = 100;

ButtonAction *head;
const ButtonAction *button_pressed; // the handler that accepted the last accepted press
uint32_t last_buttons;              // the mask of the previous scan
uint32_t last_press;                // the buttons of the last press
uint32_t long_press_at;             // when the next long-press event is due
bool long_press;                    // a long press is in progress
bool interrupted;                   // BUTTON_InterruptLongPress was called during this hold
uint32_t delivery;                  // serial number of the current delivery

void unlink(ButtonAction *action) {
    for (ButtonAction **p = &head; *p; p = &(*p)->next)
        if (*p == action) {
            *p = action->next;
            action->next = nullptr;
            return;
        }
}

// Offers an event to the chain. Callbacks may register and unregister handlers (themselves
// included) while the walk is on, so each step starts again from the head and takes the first
// handler not yet offered this event; a handler registered during the walk counts as offered.
void exec_callbacks(uint32_t buttons, uint8_t flags) {
    const uint32_t serial = ++delivery;
    for (;;) {
        ButtonAction *h = head;
        while (h && (h->offered == serial || !(h->mask & buttons) || !(h->flags & flags) ||
                     ((flags & BUTTON_RELEASE) && h != button_pressed)))
            h = h->next;
        if (!h) return;
        h->offered = serial;
        if (h->callback(buttons, flags, h->data)) {
            if (flags & BUTTON_PRESS) button_pressed = h;
            return;
        }
    }
}

} // namespace

int BUTTON_RegisterCallback(ButtonAction *action, uint32_t mask, uint8_t flags,
                            unsigned (*callback)(uint32_t, uint8_t, void *), void *data) {
    unlink(action);
    action->mask = mask;
    action->flags = flags;
    action->callback = callback;
    action->data = data;
    action->offered = delivery;
    if (flags & BUTTON_PRIORITY) {
        action->next = head;
        head = action;
    } else {
        ButtonAction **p = &head;
        while (*p)
            p = &(*p)->next;
        *p = action;
    }
    return 1;
}

void BUTTON_UnregisterCallback(ButtonAction *action) { unlink(action); }

void BUTTON_InterruptLongPress() { interrupted = true; }

void BUTTON_Handler() {
    const uint32_t now = CLOCK_getms();
    const uint32_t buttons = ScanButtons();
    const uint32_t pressed = buttons & ~last_buttons;
    const uint32_t released = last_buttons & ~buttons;

    // A button pressed while another is held long is not delivered.
    if (pressed && !long_press) {
        AUTODIMMER_Check();
        exec_callbacks(pressed, BUTTON_PRESS);
        last_press = pressed;
        long_press_at = now + LONGPRESS_FIRST_MS;
        long_press = false;
        interrupted = false;
    }
    if (released) {
        interrupted = false;
        if (long_press) {
            exec_callbacks(released, BUTTON_RELEASE | BUTTON_HAD_LONGPRESS);
            long_press = false;
        } else {
            exec_callbacks(released, BUTTON_RELEASE);
        }
    }
    // Repeats are counted from their scheduled time, not from the scan that delivers them.
    // Long presses repeat only while the buttons of the last press are still held: a button let go
    // in the same scan as another went down must not go on repeating while the other is held.
    if (buttons && buttons == last_buttons && (buttons & last_press) == last_press && !interrupted &&
        static_cast<int32_t>(now - long_press_at) > 0) {
        exec_callbacks(last_press, BUTTON_LONGPRESS);
        long_press = true;
        long_press_at += LONGPRESS_REPEAT_MS;
    }
    last_buttons = buttons;
}
