// The key legend window: one row per key or group of keys, the keys in the first column, what
// they do in the second.
#include "key_legend.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Browser.H>
#include <string>

#include "emulator/channels.h"
#include "fltk.h"
#include "rtclock.h"

namespace {

constexpr int LEGEND_W = 520, ROW_H = 16;

class LegendWindow : public Fl_Double_Window {
  public:
    LegendWindow(int x, int y, int h) : Fl_Double_Window(x, y, LEGEND_W, h, "Keys") {}
    int handle(int event) override {
        if (event == FL_KEYDOWN || event == FL_SHORTCUT || event == FL_KEYUP) return WINDOW_HandleKey(event);
        return Fl_Double_Window::handle(event);
    }
};

LegendWindow *legend;
const int columns[] = {130, 0};

void build() {
    std::vector<KeyLegendRow> rows;
    {
        const bool entered = RTCLOCK_EnterFirmware(); // the button names follow the language
        rows = KEYS_Legend();
        RTCLOCK_LeaveFirmware(entered);
    }
    for (const auto &f : WINDOW_FunctionKeys())
        rows.push_back({f.name, f.effect});
    const int h = static_cast<int>(rows.size()) * ROW_H + 10;
    Fl_Group *current = Fl_Group::current();
    Fl_Group::current(nullptr);
    legend = new LegendWindow(0, 0, h);
    auto *browser = new Fl_Browser(0, 0, LEGEND_W, h);
    browser->column_widths(columns);
    browser->column_char('\t');
    browser->textsize(12);
    browser->has_scrollbar(0);
    for (const auto &r : rows) {
        // '@' starts a format in a browser line: "@." ends the formats, so the text is shown as is.
        browser->add(("@." + r.keys + "\t@." + r.effect).c_str());
    }
    legend->end();
    Fl_Group::current(current);
}

} // namespace

void LEGEND_Toggle(int x, int y, int w) {
    if (legend && legend->shown()) {
        legend->hide();
        return;
    }
    if (!legend) build();
    legend->position(x + w + 8, y);
    legend->show();
}
