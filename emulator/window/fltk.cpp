// The window front end: the 576x416 emulator window with the doubled LCD, the 30 input and 12
// channel readouts, the key handler and the close box, on the real-time clock.
#include "fltk.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Output.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <X11/Xlib.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "emulator/channels.h"
#include "firmware/config/language.h"
#include "firmware/inputs.h"
#include "firmware/misc.h"
#include "firmware/mixer.h"
#include "firmware/target.h"
#include "emulator/host.h"
#include "emulator/lcd.h"
#include "emulator/radio.h"
#include "emulator/trace.h"
#include "emulator/window/joystick.h"
#include "emulator/headless/png.h"
#include "rtclock.h"
#include "emulator/tools/record.h"
#include "gamepad_input.h"
#include "key_legend.h"
#include "sticks_panel.h"
#include "telem_panel.h"
#include "audio.h"

static_assert(KEY_LEFT == FL_Left && KEY_RIGHT == FL_Right && KEY_UP == FL_Up && KEY_DOWN == FL_Down);
static_assert(KEY_RETURN == FL_Enter && KEY_ESCAPE == FL_Escape && KEY_BACKSPACE == FL_BackSpace);

int image_ypos;

namespace {

WindowOptions options;

constexpr int LCD_BOX_W = LCD_FRAME_W * 2;
constexpr int LCD_BOX_H = LCD_FRAME_H * 2;
constexpr int WINDOW_W = LCD_BOX_W + 320;
constexpr int WINDOW_H = LCD_BOX_H > 416 ? LCD_BOX_H : 416;

// Brackets toolkit callbacks that read or change firmware state.
struct FirmwareSection {
    const bool entered = RTCLOCK_EnterFirmware();
    ~FirmwareSection() { RTCLOCK_LeaveFirmware(entered); }
};

class image_box : public Fl_Box {
  public:
    image_box(int x, int y, int w, int h) : Fl_Box(x, y, w, h) {}
    void draw() override { fl_draw_image(LCD_ScaleFrame(), x(), y(), LCD_BOX_W, LCD_BOX_H, 3); }
};

void take_screenshot(Fl_Window *window);
void screenshot_key(int, int, int);

// The window's function keys, in the order the key legend lists them.
const FunctionKey function_keys[] = {
    {FL_F + 1, "F1", "opens or closes this key legend; not a transmitter key", LEGEND_Toggle},
    {FL_F + 4, "F4", "opens or closes the telemetry panel (see Telemetry); not a transmitter key",
     TELEMPANEL_Toggle},
    {FL_F + 5, "F5", "opens or closes the Sticks window (mouse gimbals); not a transmitter key",
     STICKS_Toggle},
    {FL_F + 12, "F12", "writes the LCD to screenshot-N.png in the start directory; not a transmitter key",
     screenshot_key},
};

const FunctionKey *function_key(int key) {
    for (const auto &f : function_keys)
        if (f.key == key) return &f;
    return nullptr;
}

void release_all() {
    KEYS_ReleaseAll();
    RECORD_ReleaseAll(CLOCK_getms());
}

class mywin : public Fl_Window {
  public:
    mywin(int w, int h) : Fl_Window(w, h) {}
    int handle(int event) override {
        const FirmwareSection section;
        switch (event) {
        case FL_KEYDOWN:
        case FL_SHORTCUT:
            if (const FunctionKey *f = function_key(Fl::event_key())) { // not a transmitter key
                f->toggle(x(), y(), w());
                return 1;
            }
            redraw();
            KEYS_Down(Fl::event_text(), Fl::event_key(), Fl::event_state(FL_SHIFT) != 0);
            RECORD_KeyDown(Fl::event_text(), Fl::event_key(), Fl::event_state(FL_SHIFT) != 0, CLOCK_getms());
            return 1;
        case FL_KEYUP:
            if (function_key(Fl::event_key())) return 1;
            // The event text still holds the last typed character here: use the key code only.
            KEYS_Up(Fl::event_key(), Fl::event_state(FL_SHIFT) != 0);
            RECORD_KeyUp(Fl::event_key(), Fl::event_state(FL_SHIFT) != 0, CLOCK_getms());
            return 1;
        case FL_FOCUS:
            return 1;
        case FL_UNFOCUS:
            // The keyboard went elsewhere: the key-ups of the keys held now go there too.
            release_all();
            return 1;
        case FL_LEAVE:
            // Without the keyboard focus, keys come to the window under the pointer: when the
            // pointer leaves, so do the key-ups.
            if (!Fl::focus()) release_all();
            return Fl_Window::handle(event);
        case FL_HIDE:
            release_all();
            return Fl_Window::handle(event);
        default:
            return Fl_Window::handle(event);
        }
    }
};

mywin *main_window;

// F12: the LCD as the headless `png` writes it, as screenshot-N.png in the start directory (the
// first N not taken). The title bar tells where it went, or why not, for two seconds.
constexpr double SCREENSHOT_NOTICE_S = 2.0;
const char *window_title;
std::string notice_title;
std::string start_dir; // the firmware enters its file tree below it

void restore_title(void *window) { static_cast<Fl_Window *>(window)->label(window_title); }

void take_screenshot(Fl_Window *window) {
    std::string name;
    struct stat st;
    for (unsigned n = 1;; n++) {
        name = start_dir + "screenshot-" + std::to_string(n) + ".png";
        if (lstat(name.c_str(), &st) != 0) break;
    }
    if (PNG_WriteRGB(name.c_str(), LCD_ScaleFrame(), LCD_BOX_W, LCD_BOX_H)) {
        notice_title = "Screenshot saved: " + name.substr(start_dir.size());
    } else {
        notice_title = "Screenshot failed: " + std::string(strerror(errno));
        fprintf(stderr, "emu_voza7d: cannot write %s: %s\n", name.c_str(), strerror(errno));
    }
    window->label(notice_title.c_str());
    Fl::remove_timeout(restore_title, window);
    Fl::add_timeout(SCREENSHOT_NOTICE_S, restore_title, window);
}

void screenshot_key(int, int, int) {
    if (main_window) take_screenshot(main_window);
}

// Without the keyboard focus the toolkit hands key-downs to the window as shortcuts but sends
// key-ups only to the focus widget, so with none they are dropped and the key would stay held.
// A key-up for the window that nothing took goes to the window itself.
int dispatch_event(int event, Fl_Window *window) {
    if (Fl::handle_(event, window)) return 1;
    if (event == FL_KEYUP && window == main_window) return main_window->handle(event);
    return 0;
}

image_box *image;
Fl_Output *input_out[NUM_INPUTS];
Fl_Output *channel_out[NUM_CHANNEL_READOUTS];
char input_labels[NUM_INPUTS][16];
char channel_labels[NUM_CHANNEL_READOUTS][8];

// The value each readout shows, so that unchanged values cost no formatting.
int32_t shown_input[NUM_INPUTS];
int32_t shown_channel[NUM_CHANNEL_READOUTS];
bool shown_valid;

void set_if_changed(Fl_Output *field, int32_t value, int32_t *shown) {
    if (shown_valid && *shown == value) return;
    *shown = value;
    char text[32];
    snprintf(text, sizeof text, "%6.2f%%", value * 100.0 / 10000.0);
    const char *old = field->value();
    if (!old || strcmp(old, text) != 0) field->value(text);
}

void refresh_readouts(void *) {
    if (!gui.input_fields[0]) return;
    const FirmwareSection section;
    for (int i = 0; i < NUM_INPUTS; i++)
        set_if_changed(static_cast<Fl_Output *>(gui.input_fields[i]), CHAN_ReadInput(i + 1), &shown_input[i]);
    for (int i = 0; i < NUM_CHANNEL_READOUTS; i++)
        set_if_changed(static_cast<Fl_Output *>(gui.channel_fields[i]), Channels[i], &shown_channel[i]);
    shown_valid = true;
}

void close_window(Fl_Widget *, void *) {
    const FirmwareSection section;
    char save_exit[64];
    snprintf(save_exit, sizeof save_exit, "%s && %s\n", _tr("Save"), _tr("Exit"));
    const int choice = fl_choice(" ", save_exit, _tr("Exit"), nullptr);
    RECORD_Line(choice == 0 ? "close save" : "close exit", CLOCK_getms());
    EMU_Close(choice == 0);
}

constexpr int READOUT_TEXT_SIZE = 10;

// The width a readout needs for `widest` (its widest text), at least `width`: the text, the box
// frame and the room the field leaves around its text.
int readout_width(int width, const char *widest) {
    fl_font(FL_HELVETICA, READOUT_TEXT_SIZE);
    const int needed = static_cast<int>(fl_width(widest) + 0.999) + Fl::box_dw(FL_DOWN_BOX) + 4;
    return needed > width ? needed : width;
}

Fl_Output *make_field(int x, int y, int w, const char *label) {
    auto *o = new Fl_Output(x, y, w, 15, label);
    o->textfont(FL_HELVETICA);
    o->textsize(READOUT_TEXT_SIZE);
    o->labelsize(10);
    o->align(FL_ALIGN_LEFT);
    o->clear_visible_focus(); // a click on a readout must not take the keys from the window
    return o;
}

void fl_build_window() {
    Fl::visual(FL_RGB);
    main_window = new mywin(WINDOW_W, WINDOW_H);
    window_title = main_window->label();
    image_ypos = (WINDOW_H - LCD_BOX_H) / 2;
    image = new image_box(0, image_ypos, LCD_BOX_W, LCD_BOX_H);
    // Inputs read -100.00% to 100.00%; channels, after their limits, -327.68% to 327.67%. The
    // widths grow only as far as the window leaves room (the last channel column ends at its edge).
    const int input_w = readout_width(60, "-100.00%");
    int channel_w = readout_width(50, "-327.68%");
    if (516 + channel_w > WINDOW_W - 1) channel_w = WINDOW_W - 1 - 516;
    for (int i = 1; i <= NUM_INPUTS; i++) {
        CHAN_InputLabel(input_labels[i - 1], i);
        const int x = i <= 15 ? 346 : 486;
        const int y = 5 + 20 * (i <= 15 ? i - 1 : i - 16);
        input_out[i - 1] = make_field(x, y, input_w, input_labels[i - 1]);
        gui.input_fields[i - 1] = input_out[i - 1];
    }
    for (int i = 0; i < NUM_CHANNEL_READOUTS; i++) {
        snprintf(channel_labels[i], sizeof channel_labels[0], "Ch%d", i + 1);
        static constexpr int column_x[] = {306, 406, 516};
        channel_out[i] = make_field(column_x[i / 4], 331 + 20 * (i % 4), channel_w, channel_labels[i]);
        gui.channel_fields[i] = channel_out[i];
    }
    main_window->end();
    main_window->show();
    main_window->callback(close_window);
    Fl::add_check(refresh_readouts);
    Fl::event_dispatch(dispatch_event);
    Fl::wait();
    gui.init_pending = 1;
    if (options.joystick) GAMEPADINPUT_Start(options.joystick);
}

void fl_sleep() {
    RECORD_Begin(CLOCK_getms()); // a replay's script starts at the firmware's first idle too
    RTCLOCK_SleepBegin();
    Fl::wait(0.1);
    RTCLOCK_SleepEnd();
}
void fl_poll() { Fl::check(); }

void fl_idle() { RTCLOCK_Usleep(100); }

void fl_lcd_repaint() {
    if (image) image->redraw();
}

// A file could not be saved: a modal message box names it and the reason. It runs on the firmware
// thread (the close box or the power-off save); while the box waits for the user, the thread is
// in the toolkit's event wait like PWR_Sleep, so the interrupt work goes on without halting it.
void fl_save_failed(const char *path, const char *reason) {
    if (!main_window) return;
    RTCLOCK_SleepBegin();
    fl_message_title("Save failed");
    fl_alert("Cannot save %s:\n%s", path, reason);
    RTCLOCK_SleepEnd();
}

[[noreturn]] void fl_exit(int status) {
    RECORD_End(CLOCK_getms());
    RTCLOCK_Stop();
    RADIO_CaptureStop(); // the RF log's last writes: a failure turns status 0 into 1
    TRACE_Stop();        // likewise the trace's
    fflush(stdout);
    std::exit(HOST_ExitStatus(status));
}

const HostFrontEnd window_front_end = {
    .now_ms = RTCLOCK_Now,
    .start_timer = RTCLOCK_Start,
    .timer_armed = RTCLOCK_Wake,
    .idle = fl_idle,
    .usleep = RTCLOCK_Usleep,
    .sleep = fl_sleep,
    .poll = fl_poll,
    .build_window = fl_build_window,
    .lcd_repaint = fl_lcd_repaint,
    .exit = fl_exit,
    .sound = &SOUND_PortAudio,
    .save_failed = fl_save_failed,
};

} // namespace

bool WINDOW_DisplayAvailable(const char **name) {
    const char *env = getenv("DISPLAY");
    *name = env ? env : "";
    if (!env || !*env) return false;
    Display *d = XOpenDisplay(nullptr);
    if (!d) return false;
    XCloseDisplay(d);
    return true;
}

std::span<const FunctionKey> WINDOW_FunctionKeys() { return function_keys; }

int WINDOW_HandleKey(int event) { return main_window ? main_window->handle(event) : 0; }

void WINDOW_Install(const WindowOptions &opts) {
    options = opts;
    if (options.record) RECORD_Start(options.record, options.record_name);
    char dir[PATH_MAX];
    start_dir = getcwd(dir, sizeof dir) ? std::string(dir) + "/" : "";
    HOST_Install(&window_front_end);
    JOYSTICK_Install();
}
