// The telemetry panel: per value of the current layout its short name, an input holding the value
// in its stored units and an "updated" flag lit while the value counts as fresh. A value entered
// (Enter) is stored as the headless `telem` command stores it, on the firmware thread with the
// interrupt work held off; a value outside its range turns the input red and is not stored.
#include "telem_panel.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Int_Input.H>
#include <FL/Fl_Scroll.H>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "emulator/telem_input.h"
#include "emulator/tools/record.h"
#include "firmware/target.h"
#include "firmware/telemetry.h"
#include "rtclock.h"

namespace {

constexpr int PANEL_W = 250, PANEL_H = 416, ROW_H = 22;
constexpr double REFRESH_S = 0.2;

struct FirmwareSection {
    const bool entered = RTCLOCK_EnterFirmware();
    ~FirmwareSection() { RTCLOCK_LeaveFirmware(entered); }
};

struct Row {
    unsigned id;
    std::string name;
    Fl_Box *label;
    Fl_Int_Input *input;
    Fl_Box *flag;
};

class PanelWindow : public Fl_Double_Window {
  public:
    PanelWindow(int x, int y) : Fl_Double_Window(x, y, PANEL_W, PANEL_H, "Telemetry") {}
    int handle(int event) override {
        if ((event == FL_KEYDOWN || event == FL_SHORTCUT) && Fl::event_key() == FL_F + 4) {
            hide();
            return 1;
        }
        return Fl_Double_Window::handle(event);
    }
};

PanelWindow *panel;
Fl_Scroll *scroll;
std::vector<Row> rows;
int shown_layout = -1;

void entered_cb(Fl_Widget *w, void *data) {
    Row &r = rows[reinterpret_cast<uintptr_t>(data)];
    auto *in = static_cast<Fl_Int_Input *>(w);
    const FirmwareSection section;
    int32_t lo, hi;
    TELEMINPUT_Range(r.id, &lo, &hi);
    char *end = nullptr;
    errno = 0;
    const long long v = strtoll(in->value(), &end, 10);
    const bool ok = *in->value() && !*end && !errno && v >= lo && v <= hi;
    in->color(ok ? FL_BACKGROUND2_COLOR : FL_RED);
    in->redraw();
    if (!ok) return;
    TELEMINPUT_Store(r.id, static_cast<int32_t>(v));
    RECORD_Line("telem " + r.name + " " + std::to_string(v), CLOCK_getms());
}

void build_rows() {
    scroll->clear();
    rows.clear();
    scroll->begin();
    const std::vector<unsigned> ids = TELEMINPUT_Ids();
    rows.reserve(ids.size());
    for (unsigned i = 0; i < ids.size(); i++) {
        const int y = scroll->y() + 4 + static_cast<int>(i) * ROW_H;
        Row r{ids[i], TELEMINPUT_Name(ids[i]), nullptr, nullptr, nullptr};
        rows.push_back(r);
        Row &row = rows.back();
        row.label = new Fl_Box(4, y, 76, ROW_H - 2, row.name.c_str());
        row.label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        row.label->labelsize(11);
        row.input = new Fl_Int_Input(82, y, 90, ROW_H - 2);
        row.input->textsize(11);
        row.input->when(FL_WHEN_ENTER_KEY | FL_WHEN_NOT_CHANGED);
        row.input->callback(entered_cb, reinterpret_cast<void *>(static_cast<uintptr_t>(i)));
        row.flag = new Fl_Box(FL_FLAT_BOX, 176, y, 54, ROW_H - 2, "updated");
        row.flag->labelsize(10);
        row.flag->hide();
    }
    scroll->end();
    scroll->redraw();
    shown_layout = TELEMETRY_Type();
}

// Follows the store: the layout, the values (unless being typed into) and the updated flags.
void refresh_cb(void *) {
    if (!panel || !panel->shown()) return;
    {
        const FirmwareSection section;
        if (TELEMETRY_Type() != shown_layout) build_rows();
        for (Row &r : rows) {
            if (Fl::focus() != r.input) {
                const std::string text = std::to_string(TELEMINPUT_Stored(r.id));
                if (text != r.input->value()) r.input->value(text.c_str());
            }
            const bool fresh = TELEMETRY_IsUpdated(r.id);
            if (fresh != (r.flag->visible() != 0)) {
                r.flag->color(fresh ? FL_YELLOW : FL_BACKGROUND_COLOR);
                fresh ? r.flag->show() : r.flag->hide();
            }
        }
    }
    Fl::repeat_timeout(REFRESH_S, refresh_cb);
}

} // namespace

void TELEMPANEL_Toggle(int x, int y, int w) {
    if (panel && panel->shown()) {
        panel->hide();
        return;
    }
    if (!panel) {
        Fl_Group *current = Fl_Group::current();
        Fl_Group::current(nullptr);
        panel = new PanelWindow(x + w + 8, y);
        scroll = new Fl_Scroll(0, 0, PANEL_W, PANEL_H);
        scroll->type(Fl_Scroll::VERTICAL);
        scroll->end();
        panel->end();
        Fl_Group::current(current);
        const FirmwareSection section;
        build_rows();
    }
    panel->show();
    Fl::remove_timeout(refresh_cb);
    Fl::add_timeout(0, refresh_cb);
}
