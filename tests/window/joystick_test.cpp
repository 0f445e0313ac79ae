// The virtual joystick through a stand-in for the kernel's uinput: what a report becomes, the
// device's life with the USB joystick's calls, and the single notice when uinput cannot be used.
#include <gtest/gtest.h>

#include <cerrno>
#include <linux/input.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "emulator/stubs.h"
#include "firmware/target.h"
#include "emulator/window/joystick.h"

namespace {

using Event = JoystickEvent;

// Writes down each call with the descriptor it was given, so a test can compare a device's whole
// life, order included, with one list.
class FakeUinput : public UinputDevice {
  public:
    int open_error = 0;  // errno of a failing open (0: it opens)
    bool refuse = false; // setup fails
    std::vector<std::string> calls;
    std::vector<Event> events;
    unsigned axes = 0;
    std::string name;

    int open() override {
        calls.push_back("open");
        if (open_error) {
            // Set as a real open would set it, because the notice is expected to name the reason.
            errno = open_error;
            return -1;
        }
        // Any descriptor that is not negative would do; a 7 in the recorded calls shows that this
        // one was handed on.
        return 7;
    }
    bool setup(int fd, const char *n, unsigned a) override {
        calls.push_back("setup " + std::to_string(fd));
        // Name and axes are recorded even when the setup is then refused.
        name = n;
        axes = a;
        if (refuse) errno = EPERM;
        return !refuse;
    }
    bool emit(int fd, const JoystickEvent *e, size_t count) override {
        // One entry per call, however many events it carries.
        calls.push_back("emit " + std::to_string(fd));
        for (size_t i = 0; i < count; i++)
            events.push_back({e[i].type, e[i].code, e[i].value});
        return true;
    }
    void destroy(int fd) override { calls.push_back("destroy " + std::to_string(fd)); }
};

// record_notice is a plain function with no object to keep them in, so they are global, and each
// test that uses them clears them first.
std::vector<std::string> notices;
void record_notice(const char *m) { notices.emplace_back(m); }

std::vector<Event> translate(const std::vector<int8_t> &report, unsigned axes) {
    // JOYSTICK_Translate fills the caller's array and returns how many events it wrote; only those
    // are copied out.
    Event out[JOYSTICK_MAX_EVENTS];
    const size_t n = JOYSTICK_Translate(report.data(), static_cast<unsigned>(report.size()), axes, out);
    return std::vector<Event>(out, out + n);
}

TEST(Joystick, AReportMovesTheAxesInUseAndSetsTheButtons) {
    // Eight axis bytes, then the buttons. 0x05 has bits 0 and 2 set, so the first and third
    // buttons are down. With three axes in use the bytes 5 to 9 are left out, and 3 axes, 4
    // buttons and the closing SYN_REPORT make 8 events.
    const std::vector<int8_t> report = {100, -127, 0, 5, 6, 7, 8, 9, 0x05};
    EXPECT_EQ(translate(report, 3), (std::vector<Event>{{EV_ABS, ABS_X, 100},
                                                        {EV_ABS, ABS_Y, -127},
                                                        {EV_ABS, ABS_Z, 0},
                                                        {EV_KEY, BTN_TRIGGER, 1},
                                                        {EV_KEY, BTN_THUMB, 0},
                                                        {EV_KEY, BTN_THUMB2, 1},
                                                        {EV_KEY, BTN_TOP, 0},
                                                        {EV_SYN, SYN_REPORT, 0}}));
    // Eight axes at most, whatever the channel count; every one in report order.
    const auto all = translate(report, 12);
    // 8 axes, 4 buttons and 1 SYN_REPORT, although 12 channels were asked for.
    ASSERT_EQ(all.size(), 13u);
    EXPECT_EQ(all[7], (Event{EV_ABS, ABS_RUDDER, 9}));
    EXPECT_EQ(all[6], (Event{EV_ABS, ABS_THROTTLE, 8}));
    // A short report gives only what it holds.
    EXPECT_EQ(translate({-3, 4}, 8),
              (std::vector<Event>{{EV_ABS, ABS_X, -3}, {EV_ABS, ABS_Y, 4}, {EV_SYN, SYN_REPORT, 0}}));
}

TEST(Joystick, LivesFromStartToStop) {
    FakeUinput fake;
    notices.clear();
    VirtualJoystick joystick(fake, record_notice);
    joystick.start(12);
    EXPECT_TRUE(joystick.active());
    EXPECT_EQ(fake.name, "Quorvanta joystick");
    EXPECT_EQ(fake.axes, 8u);
    const int8_t report[9] = {10, 20, 30, 40, 50, 60, 70, 80, 0};
    joystick.report(report, 9);
    // ASSERT, because the next check reads the first event.
    ASSERT_EQ(fake.events.size(), 13u);
    EXPECT_EQ(fake.events[0], (Event{EV_ABS, ABS_X, 10}));
    joystick.stop();
    EXPECT_FALSE(joystick.active());
    joystick.report(report, 9); // after stop: dropped
    // A single emit, although report was called twice.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"open", "setup 7", "emit 7", "destroy 7"}));
    EXPECT_TRUE(notices.empty());
    // Few channels, few axes.
    joystick.start(3);
    EXPECT_EQ(fake.axes, 3u);
    joystick.stop();
}

TEST(Joystick, WithoutUinputOneNoticeSaysWhyAndReportsAreDropped) {
    struct Case {
        int open_error;
        bool refuse;
        const char *reason;
    };
    // The first two cases fail in open with different reasons; in the third open succeeds and
    // setup refuses, which needs another wording.
    const Case cases[] = {{ENOENT, false, "cannot open /dev/uinput (No such file or directory)"},
                          {EACCES, false, "cannot open /dev/uinput (Permission denied)"},
                          {0, true, "cannot create a device on /dev/uinput (Operation not permitted)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        FakeUinput fake;
        fake.open_error = c.open_error;
        fake.refuse = c.refuse;
        notices.clear();
        VirtualJoystick joystick(fake, record_notice);
        // Three full rounds on one object, so that the single notice expected below also shows
        // that later failures stay quiet.
        for (int i = 0; i < 3; i++) {
            joystick.start(4);
            const int8_t report[9] = {};
            joystick.report(report, 9);
            joystick.stop();
        }
        EXPECT_FALSE(joystick.active());
        EXPECT_TRUE(fake.events.empty());
        // ASSERT, because the checks after it read the first notice.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find(c.reason), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find("USBHID"), std::string::npos);
    }
}

// This machine class has no /dev/uinput: the window's real joystick says so once and the USB
// joystick's calls go on (the reports still reach the capture).
TEST(Joystick, TheWindowsSinkRunsWithoutUinput) {
    // With a usable device the notice expected below would not appear, so the test is skipped.
    if (access("/dev/uinput", W_OK) == 0) GTEST_SKIP() << "/dev/uinput is usable here: try it by hand";
    testing::internal::CaptureStderr();
    JOYSTICK_Install();
    // Two rounds, so that a notice repeated on the second HID_Enable would be caught.
    for (int i = 0; i < 2; i++) {
        HID_Enable();
        const int8_t report[9] = {1, 2, 3, 4, 5, 6, 7, 8, 1};
        // The write still reports all 9 bytes as taken, although no device receives them.
        EXPECT_EQ(HID_Write(report, 9), 9);
        HID_Disable();
    }
    // Takes the sink out again, so that later tests in this process do not write to it.
    STUBS_SetHidSink(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("emu_voza7d: no virtual joystick: cannot open /dev/uinput"), std::string::npos) << err;
    // The first and the last occurrence are at the same place only if there is exactly one.
    EXPECT_EQ(err.find("emu_voza7d:"), err.rfind("emu_voza7d:")) << "one notice only: " << err;
}

} // namespace
