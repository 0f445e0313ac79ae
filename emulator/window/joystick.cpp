// The virtual joystick on Linux's uinput.
#include "emulator/window/joystick.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "emulator/stubs.h"
#include "firmware/config/model.h"

const uint16_t JOYSTICK_AXIS_CODES[JOYSTICK_MAX_AXES] = {ABS_X,  ABS_Y,  ABS_Z,        ABS_RX,
                                                         ABS_RY, ABS_RZ, ABS_THROTTLE, ABS_RUDDER};
const uint16_t JOYSTICK_BUTTON_CODES[JOYSTICK_BUTTONS] = {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP};

namespace {

// Report layout: bytes 0 to 7 hold the axes, byte 8 the button bits.
constexpr unsigned REPORT_AXES = 8, BUTTON_BYTE = 8;

JoystickEvent event(uint16_t type, uint16_t code, int32_t value) { return JoystickEvent{type, code, value}; }

class SystemUinput : public UinputDevice {
  public:
    int open() override { return ::open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC); }

    // The event types, button codes and axis ranges have to be declared before UI_DEV_CREATE,
    // which makes the device with what is known by then. A refused step returns at once with errno
    // still telling why; the descriptor stays open for the caller to destroy.
    bool setup(int fd, const char *name, unsigned axes) override {
        if (ioctl(fd, UI_SET_EVBIT, EV_ABS) < 0 || ioctl(fd, UI_SET_EVBIT, EV_KEY) < 0 ||
            ioctl(fd, UI_SET_EVBIT, EV_SYN) < 0)
            return false;
        for (unsigned i = 0; i < JOYSTICK_BUTTONS; i++)
            if (ioctl(fd, UI_SET_KEYBIT, JOYSTICK_BUTTON_CODES[i]) < 0) return false;
        for (unsigned i = 0; i < axes; i++) {
            if (ioctl(fd, UI_SET_ABSBIT, JOYSTICK_AXIS_CODES[i]) < 0) return false;
            uinput_abs_setup abs{};
            abs.code = JOYSTICK_AXIS_CODES[i];
            abs.absinfo.minimum = JOYSTICK_AXIS_MIN;
            abs.absinfo.maximum = JOYSTICK_AXIS_MAX;
            if (ioctl(fd, UI_ABS_SETUP, &abs) < 0) return false;
        }
        uinput_setup setup{};
        setup.id.bustype = BUS_VIRTUAL;
        snprintf(setup.name, sizeof setup.name, "%s", name);
        return ioctl(fd, UI_DEV_SETUP, &setup) >= 0 && ioctl(fd, UI_DEV_CREATE) >= 0;
    }

    // The timestamps stay zero, as the kernel stamps the events itself. A short write counts as a
    // failure, just like an error.
    bool emit(int fd, const JoystickEvent *events, size_t count) override {
        input_event out[JOYSTICK_MAX_EVENTS] = {};
        if (count > JOYSTICK_MAX_EVENTS) count = JOYSTICK_MAX_EVENTS;
        for (size_t i = 0; i < count; i++) {
            out[i].type = events[i].type;
            out[i].code = events[i].code;
            out[i].value = events[i].value;
        }
        const size_t size = count * sizeof *out;
        return write(fd, out, size) == static_cast<ssize_t>(size);
    }

    // Also runs after a failed setup, when there may be no device to remove but the descriptor
    // still has to be closed.
    void destroy(int fd) override {
        ioctl(fd, UI_DEV_DESTROY);
        close(fd);
    }
};

} // namespace

UinputDevice &JOYSTICK_SystemUinput() {
    static SystemUinput device;
    return device;
}

// `out` needs room for JOYSTICK_MAX_EVENTS entries. With 4 axes, a 9-byte report gives 4 axis
// events, 4 buttons and the closing one, 9 in all; with 8 axes, a 6-byte report gives 6 axis
// events and the closing one, 7 in all.
size_t JOYSTICK_Translate(const int8_t *report, unsigned length, unsigned axes, JoystickEvent *out) {
    size_t n = 0;
    if (axes > JOYSTICK_MAX_AXES) axes = JOYSTICK_MAX_AXES;
    for (unsigned i = 0; i < axes && i < length && i < REPORT_AXES; i++)
        out[n++] = event(EV_ABS, JOYSTICK_AXIS_CODES[i], report[i]);
    // Bit i is button i: a byte of 5 (binary 0101) presses BTN_TRIGGER and BTN_THUMB2 and releases
    // the other two.
    if (length > BUTTON_BYTE)
        for (unsigned i = 0; i < JOYSTICK_BUTTONS; i++)
            out[n++] = event(EV_KEY, JOYSTICK_BUTTON_CODES[i], (report[BUTTON_BYTE] >> i) & 1);
    // Readers take the events up to this one as a single simultaneous change.
    out[n++] = event(EV_SYN, SYN_REPORT, 0);
    return n;
}

VirtualJoystick::VirtualJoystick(UinputDevice &device, void (*notice)(const char *))
    : device_(device), notice_(notice) {}

// The flag is never cleared, so later failed starts stay quiet.
void VirtualJoystick::tell(const char *what, int error) {
    if (noticed_ || !notice_) return;
    noticed_ = true;
    char message[256];
    snprintf(message, sizeof message,
             "no virtual joystick: %s /dev/uinput (%s); the USBHID protocol runs without one", what,
             strerror(error));
    notice_(message);
}

// Stopping first keeps a repeated start from leaking the earlier descriptor. The axis count is
// clamped: 0 channels give 1 axis, 12 give 8. fd_ is set only once setup has succeeded, so a
// negative fd_ means no device to report and stop.
void VirtualJoystick::start(unsigned channels) {
    stop();
    axes_ = channels < 1 ? 1 : channels > JOYSTICK_MAX_AXES ? JOYSTICK_MAX_AXES : channels;
    const int fd = device_.open();
    if (fd < 0) {
        tell("cannot open", errno);
        return;
    }
    if (!device_.setup(fd, JOYSTICK_NAME, axes_)) {
        // Comes before destroy, whose system calls could overwrite errno.
        tell("cannot create a device on", errno);
        device_.destroy(fd);
        return;
    }
    fd_ = fd;
}

void VirtualJoystick::report(const int8_t *data, unsigned length) {
    if (fd_ < 0) return;
    JoystickEvent events[JOYSTICK_MAX_EVENTS];
    const size_t n = JOYSTICK_Translate(data, length, axes_, events);
    device_.emit(fd_, events, n); // a report the kernel did not take is dropped: the next follows
}

// Harmless when nothing is open, so it can be called twice or before any start.
void VirtualJoystick::stop() {
    if (fd_ < 0) return;
    device_.destroy(fd_);
    fd_ = -1;
}

namespace {

void notice_stderr(const char *message) { fprintf(stderr, "emu_voza7d: %s\n", message); }

VirtualJoystick &window_joystick() {
    static VirtualJoystick joystick(JOYSTICK_SystemUinput(), notice_stderr);
    return joystick;
}

// The channel count is read at each start, so a model change reaches the joystick's axes with the
// next one.
const StubsHidSink WINDOW_SINK = {
    [] { window_joystick().start(Model.num_channels); },
    [] { window_joystick().stop(); },
    [](const int8_t *data, unsigned length) { window_joystick().report(data, length); },
};

} // namespace

void JOYSTICK_Install() { STUBS_SetHidSink(&WINDOW_SINK); }
