// The key legend window: one row per key or group of keys, the keys in the first column, what
// they do in the second.
#include "key_legend.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Browser.H>
#include <FL/fl_draw.H>
#include <algorithm>
#include <string>

#include "emulator/channels.h"
#include "emulator/tools/keylegend.h"
#include "fltk.h"
#include "rtclock.h"

namespace {

constexpr int ROW_H = 16, TEXT_SIZE = 12;

class LegendWindow : public Fl_Double_Window {
  public:
    LegendWindow(int x, int y, int w, int h) : Fl_Double_Window(x, y, w, h, "Keys") {}
    int handle(int event) override {
        if (event == FL_KEYDOWN || event == FL_SHORTCUT || event == FL_KEYUP) return WINDOW_HandleKey(event);
        return Fl_Double_Window::handle(event);
    }
};

LegendWindow *legend;
int columns[] = {0, 0};

void build() {
    std::vector<KeyLegendRow> rows;
    {
        const bool entered = RTCLOCK_EnterFirmware(); // the button names follow the language
        rows = KEYS_Legend();
        RTCLOCK_LeaveFirmware(entered);
    }
    for (const auto &f : WINDOW_FunctionKeys())
        rows.push_back({f.name, f.effect});
    // As wide as the widest keys and the widest effect.
    fl_font(FL_HELVETICA, TEXT_SIZE);
    int keys_w = 0, effect_w = 0;
    for (const auto &r : rows) {
        keys_w = std::max(keys_w, static_cast<int>(fl_width(r.keys.c_str())));
        effect_w = std::max(effect_w, static_cast<int>(fl_width(r.effect.c_str())));
    }
    columns[0] = keys_w + 16;
    const int w = columns[0] + effect_w + 16, h = static_cast<int>(rows.size()) * ROW_H + 10;
    Fl_Group *current = Fl_Group::current();
    Fl_Group::current(nullptr);
    legend = new LegendWindow(0, 0, w, h);
    auto *browser = new Fl_Browser(0, 0, w, h);
    browser->column_widths(columns);
    browser->column_char('\t');
    browser->textsize(TEXT_SIZE);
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
