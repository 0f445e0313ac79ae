// The window's virtual joystick: while the USBHID protocol runs, each of its reports moves a
// joystick the desktop's other programs (a flight simulator) can read. On Linux it is made through
// /dev/uinput, behind the UinputDevice seam so that a test can stand in for the kernel.
#pragma once

#include <cstddef>
#include <cstdint>

// One input event as the kernel takes it (type, code and value of struct input_event; the kernel's
// header stays out of here, its key names clash with the toolkit's).
struct JoystickEvent {
    uint16_t type, code;
    int32_t value;
    bool operator==(const JoystickEvent &) const = default;
};

// The uinput calls, one per step of a device's life.
class UinputDevice {
  public:
    virtual ~UinputDevice() = default;
    // Opens the uinput node for writing: a descriptor, or -1 with errno set.
    virtual int open() = 0;
    // Declares and creates the device: `axes` absolute axes from -127 to 127 (the codes of
    // JOYSTICK_AXIS_CODES) and JOYSTICK_BUTTONS buttons; false (errno set) when the kernel refuses.
    virtual bool setup(int fd, const char *name, unsigned axes) = 0;
    // Writes `count` events; false when they could not all be written.
    virtual bool emit(int fd, const JoystickEvent *events, size_t count) = 0;
    // Removes the device and closes `fd`.
    virtual void destroy(int fd) = 0;
};
// The kernel's uinput (/dev/uinput).
UinputDevice &JOYSTICK_SystemUinput();

constexpr const char *JOYSTICK_NAME = "Quorvanta joystick";
constexpr unsigned JOYSTICK_MAX_AXES = 8, JOYSTICK_BUTTONS = 4;
constexpr int JOYSTICK_AXIS_MIN = -127, JOYSTICK_AXIS_MAX = 127;
// The axis codes in report order, and the button codes of bits 0 to 3 of the report's byte 8.
extern const uint16_t JOYSTICK_AXIS_CODES[JOYSTICK_MAX_AXES];
extern const uint16_t JOYSTICK_BUTTON_CODES[JOYSTICK_BUTTONS];
// Most events one report gives: every axis, every button, the closing report.
constexpr size_t JOYSTICK_MAX_EVENTS = JOYSTICK_MAX_AXES + JOYSTICK_BUTTONS + 1;

// Translates a report (eight signed axes, then the button bits) into input events: the first
// `axes` axes, the four buttons, then a synchronisation report. A report shorter than 9 bytes gives
// only what it holds (no buttons without byte 8). Returns the number of events written to `out`.
size_t JOYSTICK_Translate(const int8_t *report, unsigned length, unsigned axes, JoystickEvent *out);

// One virtual joystick's life: made by start, fed by report, removed by stop. When the device
// cannot be made, `notice` is told why once per joystick object, and the reports are dropped.
class VirtualJoystick {
  public:
    VirtualJoystick(UinputDevice &device, void (*notice)(const char *message));
    // Makes the device with one axis per channel, up to JOYSTICK_MAX_AXES (at least 1).
    void start(unsigned channels);
    // Runs with the firmware halted: no allocation.
    void report(const int8_t *data, unsigned length);
    void stop();
    bool active() const { return fd_ >= 0; }

  private:
    void tell(const char *what, int error);
    UinputDevice &device_;
    void (*notice_)(const char *);
    int fd_ = -1;
    unsigned axes_ = 0;
    bool noticed_ = false;
};

// The window: routes the USB joystick's calls (HID_Enable, HID_Write, HID_Disable) to a virtual
// joystick on the kernel's uinput; notices go to standard error.
void JOYSTICK_Install();
