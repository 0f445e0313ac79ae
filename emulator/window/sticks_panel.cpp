// The Sticks window (F5): two gimbals and two knob sliders. Dragging sets the emulated position
// at once (the readouts and the next channel computation see it); releasing leaves it there, or,
// with the gimbal's "spring" box ticked, lets every axis but the throttle return to the centre.
// A timer follows the positions, so key steps and a joystick move the markers too.
#include "sticks_panel.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>
#include <string>

#include "emulator/channels.h"
#include "emulator/tools/record.h"
#include "firmware/config/tx.h"
#include "firmware/target.h"
#include "fltk.h"
#include "rtclock.h"

namespace {

// With G = 161 the panel is 402 pixels wide, and the right gimbal, at x = 221, ends 20 pixels
// short of its edge. The height is 315: the second slider starts at y = 275 and ends at 295.
constexpr int G = STICKS_GIMBAL_SIZE;
constexpr int MARGIN = 20, TOP = 30;
constexpr int PANEL_W = 2 * G + 3 * MARGIN + 20;
constexpr int SLIDER_H = 20, SLIDER_X = MARGIN + 40;
constexpr int PANEL_H = TOP + G + 30 + 24 + 2 * (SLIDER_H + 10) + 10;
constexpr double REFRESH_S = 0.05;

// While a section is open, an expiry has to halt this thread before its interrupt work runs,
// instead of running beside it. Sections may nest: the inner Enter returns false, so only the
// outermost one gives the thread back to its sleep.
struct FirmwareSection {
    const bool entered = RTCLOCK_EnterFirmware();
    ~FirmwareSection() { RTCLOCK_LeaveFirmware(entered); }
};

// The clamp is needed because a drag goes on reporting points outside the widget. Pixel 80 gives
// 0, and anything at or beyond pixel 160 gives 10000.
int32_t from_pixel(int p) {
    p = p < 0 ? 0 : p > G - 1 ? G - 1 : p;
    return p * STICKS_STEP - 10000;
}
// Rounds to the nearest pixel by adding half a step before dividing, so positions set by keys or a
// joystick between two pixels still get a marker: 62 gives pixel 80, 63 gives 81. For positions in
// range the sum is not negative, so the division rounds down.
int to_pixel(int32_t v) { return (v + 10000 + STICKS_STEP / 2) / STICKS_STEP; }

void move(AnalogSlot slot, int32_t value) {
    const FirmwareSection section;
    CHAN_SetAnalog(slot, value);
    RECORD_Stick(slot, value, CLOCK_getms());
}

// Outside the four modes the answer is a slot that neither gimbal is built on, so every axis
// springs back.
bool is_throttle(AnalogSlot slot) {
    const StickMode mode = Transmitter.mode;
    return slot == ((mode == MODE_1 || mode == MODE_3)   ? SLOT_RIGHT_V
                    : (mode == MODE_2 || mode == MODE_4) ? SLOT_LEFT_V
                                                         : SLOT_SPARE1);
}

// The function of a physical axis in the stick mode (the throttle, elevator, aileron, rudder).
const char *function_of(AnalogSlot slot) {
    // The two swaps are independent: mode 4 applies both, which puts RUD on the right stick's
    // horizontal axis and THR on the left stick's vertical one.
    const StickMode mode = Transmitter.mode;
    const bool swap_ail_rud = mode == MODE_3 || mode == MODE_4;
    const bool swap_ele_thr = mode == MODE_2 || mode == MODE_4;
    switch (slot) {
    case SLOT_RIGHT_H:
        return swap_ail_rud ? "RUD" : "AIL";
    case SLOT_LEFT_H:
        return swap_ail_rud ? "AIL" : "RUD";
    case SLOT_LEFT_V:
        return swap_ele_thr ? "THR" : "ELE";
    case SLOT_RIGHT_V:
        return swap_ele_thr ? "ELE" : "THR";
    default:
        return "";
    }
}

class Gimbal : public Fl_Box {
  public:
    Gimbal(int x, int y, AnalogSlot h, AnalogSlot v, const char *label)
        : Fl_Box(FL_DOWN_BOX, x, y, G, G, label), h_(h), v_(v) {
        align(FL_ALIGN_TOP);
        labelsize(12);
    }
    Fl_Check_Button *spring = nullptr;
    // The pixels last drawn. -1 matches no position in range, so changed() holds until the first
    // draw.
    int shown_h = -1, shown_v = -1;

    void draw() override {
        draw_box();
        // At an end position the marker reaches 5 pixels past the box, and the clip cuts that part
        // off.
        fl_push_clip(x(), y(), w(), h());
        fl_color(FL_DARK3);
        fl_line(x() + G / 2, y(), x() + G / 2, y() + G - 1);
        fl_line(x(), y() + G / 2, x() + G - 1, y() + G / 2);
        shown_h = to_pixel(CHAN_AnalogValue(h_));
        shown_v = to_pixel(CHAN_AnalogValue(v_));
        fl_color(FL_RED);
        // Screen y grows downwards while positions grow upwards, hence G - 1 - shown_v; handle()
        // mirrors the mouse the same way.
        fl_pie(x() + shown_h - 5, y() + (G - 1 - shown_v) - 5, 11, 11, 0, 360);
        fl_pop_clip();
        draw_label();
    }
    int handle(int event) override {
        switch (event) {
        case FL_PUSH:
        case FL_DRAG:
            move(h_, from_pixel(Fl::event_x() - x()));
            move(v_, from_pixel(G - 1 - (Fl::event_y() - y())));
            redraw();
            // Returning 1 for the push makes the toolkit send the following drags and the release
            // to this widget, even when the pointer leaves it.
            return 1;
        case FL_RELEASE:
            // The toolkit may fold the last motion into the release: the release's point counts.
            move(h_, from_pixel(Fl::event_x() - x()));
            move(v_, from_pixel(G - 1 - (Fl::event_y() - y())));
            // The centring moves come after the release point is set, so a recording holds both.
            // The throttle keeps the release point.
            if (spring && spring->value()) {
                const bool throttle_v = is_throttle(v_);
                if (!is_throttle(h_)) move(h_, 0);
                if (!throttle_v) move(v_, 0);
            }
            redraw();
            return 1;
        default:
            return Fl_Box::handle(event);
        }
    }
    bool changed() const {
        return to_pixel(CHAN_AnalogValue(h_)) != shown_h || to_pixel(CHAN_AnalogValue(v_)) != shown_v;
    }
    AnalogSlot h_, v_;
};

class Slider : public Fl_Box {
  public:
    Slider(int x, int y, AnalogSlot slot, const char *label)
        : Fl_Box(FL_DOWN_BOX, x, y, G, SLIDER_H, label), slot_(slot) {
        align(FL_ALIGN_LEFT);
        labelsize(12);
    }
    int shown = -1;
    void draw() override {
        draw_box();
        shown = to_pixel(CHAN_AnalogValue(slot_));
        fl_color(FL_DARK3);
        fl_line(x() + G / 2, y() + 2, x() + G / 2, y() + SLIDER_H - 3);
        fl_color(FL_RED);
        fl_rectf(x() + shown - 3, y() + 2, 7, SLIDER_H - 4);
        draw_label();
    }
    int handle(int event) override {
        if (event == FL_PUSH || event == FL_DRAG ||
            event == FL_RELEASE) { // a release may carry the last motion
            // The slider is as wide as a gimbal, so the same pixel conversion serves both.
            move(slot_, from_pixel(Fl::event_x() - x()));
            redraw();
            return 1;
        }
        return Fl_Box::handle(event);
    }
    bool changed() const { return to_pixel(CHAN_AnalogValue(slot_)) != shown; }
    AnalogSlot slot_;
};

class SticksWindow : public Fl_Double_Window {
  public:
    SticksWindow(int x, int y) : Fl_Double_Window(x, y, PANEL_W, PANEL_H, "Sticks") {}
    int handle(int event) override {
        // Keys typed here act as in the transmitter's window (F5 closes this one).
        if (event == FL_KEYDOWN || event == FL_SHORTCUT || event == FL_KEYUP) return WINDOW_HandleKey(event);
        return Fl_Double_Window::handle(event);
    }
};

SticksWindow *panel;
Gimbal *gimbals[2];
Slider *sliders[2];
Fl_Box *axis_labels[2];
// label() keeps only the pointer, so the texts must outlive the boxes, and label_axes() must set
// the label again after each change of its string.
std::string axis_text[2];
int shown_mode = -1;

void label_axes() {
    for (int i = 0; i < 2; i++) {
        const Gimbal *g = gimbals[i];
        axis_text[i] = std::string(function_of(g->h_)) + " across, " + function_of(g->v_) + " up";
        axis_labels[i]->label(axis_text[i].c_str());
    }
    shown_mode = Transmitter.mode;
}

void refresh_cb(void *) {
    // A hidden panel ends the timer here, and STICKS_Toggle starts it again. Every section counts
    // as activity, so a timer left running would keep ending the timer thread's skipping of the
    // mixer pass.
    if (!panel || !panel->shown()) return;
    {
        const FirmwareSection section;
        if (static_cast<int>(Transmitter.mode) != shown_mode) label_axes();
        for (Gimbal *g : gimbals)
            if (g->changed()) g->redraw();
        for (Slider *s : sliders)
            if (s->changed()) s->redraw();
    }
    Fl::repeat_timeout(REFRESH_S, refresh_cb);
}

void build() {
    Fl_Group *current = Fl_Group::current();
    // With no current group the window becomes a top-level one. Its constructor then makes it the
    // current group, so the widgets below join it until end(); afterwards the caller's group is
    // restored.
    Fl_Group::current(nullptr);
    panel = new SticksWindow(0, 0);
    gimbals[0] = new Gimbal(MARGIN, TOP, SLOT_LEFT_H, SLOT_LEFT_V, "Left stick");
    gimbals[1] = new Gimbal(2 * MARGIN + G + 20, TOP, SLOT_RIGHT_H, SLOT_RIGHT_V, "Right stick");
    for (int i = 0; i < 2; i++) {
        axis_labels[i] = new Fl_Box(gimbals[i]->x(), TOP + G + 2, G, 18);
        axis_labels[i]->labelsize(11);
        gimbals[i]->spring = new Fl_Check_Button(gimbals[i]->x(), TOP + G + 22, G, 20, "spring to centre");
        gimbals[i]->spring->labelsize(11);
        // A box that took the keyboard focus on a click would see key presses before the window's
        // handler does.
        gimbals[i]->spring->clear_visible_focus();
    }
    const int slider_y = TOP + G + 54;
    sliders[0] = new Slider(SLIDER_X, slider_y, SLOT_AUX4, "AUX4");
    sliders[1] = new Slider(SLIDER_X, slider_y + SLIDER_H + 10, SLOT_AUX5, "AUX5");
    panel->end();
    Fl_Group::current(current);
    const FirmwareSection section;
    label_axes();
}

} // namespace

void STICKS_Toggle(int x, int y, int w) {
    if (panel && panel->shown()) {
        panel->hide();
        return;
    }
    if (!panel) build();
    panel->position(x + w + 8, y);
    panel->show();
    // After a quick close and reopen the old timeout may still be pending; without the removal it
    // would find the panel shown and re-arm itself beside the new one.
    Fl::remove_timeout(refresh_cb);
    Fl::add_timeout(0, refresh_cb);
}
