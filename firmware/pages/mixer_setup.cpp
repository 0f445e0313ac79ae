// The advanced mixer's setup editor: one channel's rules edited through the Simple, Expo&DR or
// Complex template on a private copy, with the current rule's response on a graph and (Complex)
// the whole channel's output on a bar. Nothing reaches the model until it is saved.
#include <cstring>

#include "buttons.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "tfp_printf.h"
#include "config/display.h"
#include "config/language.h"
#include "config/model.h"
#include "pages.h"

namespace {

// Turns per-template field tables into widgets that edit the working rules in mp, and redraws or
// rebuilds the screen after an edit. templateselect_cb loads a channel's rules, limit and curve
// links; MIXPAGE_ChangeTemplate then lets sync_mixers derive the rule count and builds title and
// body. The value widgets carry a field index as callback data, which their callbacks look up in
// the current template's table to find the rule to change; an edit normally ends in changed(). The
// graph and bar callbacks read the same working rules, so a redraw is enough to show it. Saving
// has to come before leave_editor, because the channel list's init clears mp.
MixerPageState &mp = pagemem.mixer;
// Zeroed on a full rebuild, so OBJ_USED in a widget's header tells whether that widget exists at
// the moment.
MixerSetupObjs &obj = gui_objs.mixsetup;

enum FieldKind : uint8_t { F_SRC, F_CURVE, F_SCALE, F_OFFSET, F_SWITCH, F_MUX, F_NUM, F_PAGE, F_TRIM };
// One editable row. Its index in the table is the scrollable's absolute row, the value stored in
// row_field and the callback data of its value widget.
struct Field {
    FieldKind kind;
    uint8_t rule; // Expo&DR: the rate rule; Complex: ignored (the current rule)
    const char *label;
    const char *scale_arg; // "Scale%s" argument for scale labels
    uint8_t style;         // 0 plain label, 1 label with a line on top, 2 button label (rate link)
};

constexpr Field SIMPLE_FIELDS[] = {
    {F_SRC, 0, "Src", nullptr, 0},
    {F_CURVE, 0, "Curve", nullptr, 0},
    {F_SCALE, 0, "Scale", nullptr, 0},
    {F_OFFSET, 0, "Offset", nullptr, 0},
};
// The order matters to graph_rule, which maps indexes 0..2 to the high rate, 3..5 to rate rule 1
// and 6..8 to rate rule 2.
constexpr Field EXPO_FIELDS[] = {
    {F_SRC, 0, "Src", nullptr, 0},        {F_CURVE, 0, "High-Rate", nullptr, 0},
    {F_SCALE, 0, "Scale%s", "", 0},       {F_SWITCH, 1, "Switch1", nullptr, 1},
    {F_CURVE, 1, "Mid-Rate", nullptr, 2}, {F_SCALE, 1, "Scale%s", "1", 0},
    {F_SWITCH, 2, "Switch2", nullptr, 1}, {F_CURVE, 2, "Low-Rate", nullptr, 2},
    {F_SCALE, 2, "Scale%s", "2", 0},
};
// "Page" has to stay at index 1, because value_cb selects row 1 again after a page change. The
// trim row may have a null label since row_cb returns before it would translate one.
constexpr Field COMPLEX_FIELDS[] = {
    {F_NUM, 0, "Mixers", nullptr, 0},    {F_PAGE, 0, "Page", nullptr, 0},
    {F_SWITCH, 0, "Switch", nullptr, 0}, {F_MUX, 0, "Mux", nullptr, 0},
    {F_SRC, 0, "Src", nullptr, 0},       {F_CURVE, 0, "Curve", nullptr, 0},
    {F_SCALE, 0, "Scale", nullptr, 0},   {F_OFFSET, 0, "Offset", nullptr, 0},
    {F_TRIM, 0, nullptr, nullptr, 0},
};

// Indexed by the value of MIXER_MUX, so the order has to follow the mux constants up to MUX_LAST.
constexpr const char *MUX_NAMES[] = {"replace", "mult", "add", "max", "min", "delay", "beep"};

// One buffer per visible row, because value_cb returns a pointer into it and several rows are on
// screen together.
char value_text[MIXSET_ROWS][CURVE_NAME_LEN];
char label_text[MIXSET_ROWS][16];
// Static rather than local to value_press_cb, as the reorder list is filled there and handed to
// another screen.
uint8_t reorder_list[MIXSET_MAX_RULES];
char reorder_text[16];

// Templates without editable fields give an empty span; build_body then creates nothing and only
// the title remains, where another template can be chosen.
std::span<const Field> fields() {
    switch (mp.tmpl) {
    case TEMPLATE_SIMPLE:
        return SIMPLE_FIELDS;
    case TEMPLATE_EXPO_DR:
        return EXPO_FIELDS;
    case TEMPLATE_COMPLEX:
        return COMPLEX_FIELDS;
    default:
        return {};
    }
}

unsigned field_rule(const Field &f) { return mp.tmpl == TEMPLATE_COMPLEX ? mp.cur_mixer : f.rule; }
unsigned field_of(const void *data) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)); }
void *field_data(unsigned field) { return reinterpret_cast<void *>(static_cast<uintptr_t>(field)); }

bool rate_switch_set(unsigned rate) { return mp.mixer[rate].sw != 0; }
// Bit 0 belongs to rate 1 and bit 1 to rate 2. Rate 0 is not allowed, as it would make the shift
// count wrap around.
bool rate_linked(unsigned rate) { return mp.link_curves & (1u << (rate - 1)); }

// The source selector is idle when its rule needs no input: a "Fixed" curve (for Expo&DR, the high
// rate and every rate rule in use).
bool source_enabled() {
    if (mp.tmpl == TEMPLATE_COMPLEX) return mp.mixer[mp.cur_mixer].curve.type != CURVE_FIXED;
    // An active high rate settles it; otherwise a rate rule counts only if its switch is set,
    // since sync_mixers takes the other ones out of use.
    if (mp.mixer[0].curve.type != CURVE_FIXED) return true;
    if (mp.tmpl == TEMPLATE_EXPO_DR)
        for (unsigned r = 1; r <= 2; r++)
            if (rate_switch_set(r) && mp.mixer[r].curve.type != CURVE_FIXED) return true;
    return false;
}

// Whether a field's widget takes changes (the rate widgets of Expo&DR follow their switch and link).
bool field_enabled(const Field &f) {
    if (f.kind == F_SRC) return source_enabled();
    if (mp.tmpl != TEMPLATE_EXPO_DR || f.rule == 0 || f.kind == F_SWITCH) return true;
    if (!rate_switch_set(f.rule)) return false;
    // With the switch set, the scale can be edited in any case, but the curve only while it is not
    // linked, because sync_mixers would overwrite it with the high-rate curve.
    return f.kind != F_CURVE || !rate_linked(f.rule);
}

// Returns -1 for a field that is scrolled out of view.
int row_of_field(unsigned field) {
    for (int r = 0; r < obj.list.visible_rows && r < MIXSET_ROWS; r++)
        if (obj.row_field[r] == field) return r;
    return -1;
}

// Brings a shown row's enabled states up to date; a row whose state changed is redrawn (the
// enabling calls mark what they change), the others are left alone.
void update_row(int r) {
    const auto fs = fields();
    const unsigned field = obj.row_field[r];
    if (field >= fs.size()) return;
    const Field &f = fs[field];
    if (f.kind == F_TRIM) {
        GUI_SetHidden(&obj.button[r].header, !MIXER_SourceHasTrim(MIXER_SRC(mp.mixer[0].src)));
        return;
    }
    const bool en = field_enabled(f);
    // The link button depends on the switch alone and not on the link, otherwise a linked rate
    // could not be unlinked again.
    if (f.style == 2) GUI_ButtonEnable(&obj.button[r], rate_switch_set(f.rule));
    guiTextSelect &value = obj.value[r];
    const uint8_t enable_before = value.enable, style_before = value.desc.style;
    GUI_TextSelectEnable(&value, en);
    if (f.kind == F_SRC || f.kind == F_SWITCH) GUI_TextSelectEnablePress(&value, en);
    // Pressing opens the curve editor, which value_press_cb allows only for types above
    // CURVE_FIXED; both tests have to agree.
    if (f.kind == F_CURVE)
        GUI_TextSelectEnablePress(&value, en && mp.mixer[field_rule(f)].curve.type > CURVE_FIXED);
    if (value.enable != enable_before || value.desc.style != style_before) value.header.flags |= OBJ_DIRTY;
}

void update_rows() {
    for (int r = 0; r < obj.list.visible_rows && r < MIXSET_ROWS; r++)
        update_row(r);
}

// The rule the graph shows: Expo&DR follows the selected field.
unsigned graph_rule() {
    if (mp.tmpl == TEMPLATE_COMPLEX) return mp.cur_mixer;
    if (mp.tmpl != TEMPLATE_EXPO_DR) return 0;
    guiObject *sel = GUI_GetSelected();
    for (int r = 0; r < obj.list.visible_rows && r < MIXSET_ROWS; r++)
        if (sel == &obj.value[r].header || sel == &obj.button[r].header) {
            const unsigned field = obj.row_field[r];
            // For example, the Mid-Rate curve is field 4 and gives rule 1, and the last scale is
            // field 8 and gives rule 2.
            return field >= 6 ? 2 : field >= 3 ? 1 : 0;
        }
    // A selection outside the list, such as the title's template selector, shows the high rate.
    return 0;
}

// Runs on selection changes while the body is up; moving between fields of the same rate leaves
// the graph untouched.
void selection_cb(guiObject *) {
    const unsigned rule = graph_rule();
    if (rule != mp.graph_rule) {
        mp.graph_rule = static_cast<uint8_t>(rule);
        MIXPAGE_RedrawGraphs();
    }
}

// After a change: the working copy made consistent, the rows' states, the channel bar and, unless
// the change leaves the shown rule's response alone, the graph.
void changed(bool graph = true) {
    // Has to come first: update_rows and the graph read sources and curves that the sync may just
    // have copied or cleared.
    sync_mixers();
    update_rows();
    if (graph) {
        MIXPAGE_RedrawGraphs();
    } else if (obj.bar.header.flags & OBJ_USED) {
        _GUI_Redraw(&obj.bar.header);
    }
}

// The graph plots offset, scale and curve of its rule over the rule's source: a Complex rule's
// switch, combination and trim, and the rule count, only move the channel bar.
bool changes_graph(const Field &f) {
    // The switch of an Expo&DR rate does count, because setting or clearing it makes sync_mixers
    // change that rule's source.
    return !(f.kind == F_MUX || f.kind == F_NUM || (f.kind == F_SWITCH && mp.tmpl == TEMPLATE_COMPLEX));
}

// Works in hundredths of a percent, while offset and scalar are whole percents. With offset 10,
// scalar 50 and a curve value of 8000 the result is 1000 + 50 * 8000 / 100 = 5000. The clamp to
// 125 % also keeps the result within the int16_t that graph_point_cb stores.
int32_t rule_response(const Mixer &m, int32_t x) {
    if (MIXER_SRC_IS_INV(m.src)) x = -x;
    int32_t y = m.offset * 100 + m.scalar * CURVE_Evaluate(x, m.curve) / 100;
    return y > 12500 ? 12500 : y < -12500 ? -12500 : y;
}

int32_t graph_curve_cb(int32_t x, void *) { return rule_response(mp.mixer[mp.graph_rule], x); }

uint8_t graph_point_cb(int16_t *x, int16_t *y, uint8_t pos, void *) {
    // There is a single marker, the present input position, so positions after 0 end the sequence.
    if (pos != 0) return 0;
    const Mixer &m = mp.mixer[mp.graph_rule];
    const unsigned src = MIXER_SRC(m.src);
    // mp.raw holds inputs only; no source or a channel used as source puts the marker at x = 0.
    int32_t v = src >= 1 && src <= NUM_INPUTS ? mp.raw[src] : 0;
    v = v > CHAN_FULL_SCALE ? CHAN_FULL_SCALE : v < -CHAN_FULL_SCALE ? -CHAN_FULL_SCALE : v;
    *x = static_cast<int16_t>(v);
    *y = static_cast<int16_t>(rule_response(m, v));
    return 1;
}

// The whole channel with the working rules in place of the model's, through the working limit.
int32_t bar_cb(void *) {
    // A local array, because applying rules writes channel values into it and mp.raw has to keep
    // the plain inputs.
    MixerRaw raw = {};
    for (unsigned i = 1; i <= NUM_INPUTS; i++)
        raw[i] = mp.raw[i];
    Mixer *all = MIXER_GetAllMixers();
    // The other channels' rules run first so that the working rules can use those channels as
    // sources. The edited channel's stored rules are skipped, or they would mix with the working
    // ones.
    for (unsigned i = 0; i < NUM_MIXERS; i++)
        if (all[i].src && all[i].dest != mp.channel) {
            // Applied through a copy, which keeps the model's rule out of reach of the call.
            Mixer m = all[i];
            MIXER_ApplyMixer(&m, raw, nullptr);
        }
    // Bounded by num_mixers: slots above it may still hold rules left from a larger count.
    for (unsigned i = 0; i < mp.num_mixers; i++) {
        Mixer m = mp.mixer[i];
        MIXER_ApplyMixer(&m, raw, nullptr);
    }
    const int32_t v = MIXER_ApplyLimits(mp.channel, mp.limit, raw, nullptr, APPLY_ALL);
    return v > CHAN_FULL_SCALE ? CHAN_FULL_SCALE : v < -CHAN_FULL_SCALE ? -CHAN_FULL_SCALE : v;
}

// The curve editor works directly on the rule, so on return only the screen has to be built anew;
// its sync also carries an edited high-rate curve to the linked rates.
void curve_return_cb() { MIXPAGE_ChangeTemplate(1); }

// The list holds 1-based old positions and ends at the first 0; a null list leaves the rules alone
// and only rebuilds the screen. With {2, 1, 0} and rule 0 current, old rule 1 moves to place 0,
// old rule 0 to place 1, and the current page follows to 1.
void reorder_return_cb(uint8_t *list) {
    if (list) {
        // A snapshot is needed because places are overwritten in order, possibly before their old
        // rule has been moved.
        Mixer old[MIXSET_MAX_RULES];
        memcpy(old, mp.mixer, sizeof old);
        const unsigned cur = mp.cur_mixer;
        // Starts out of range, so that if the current rule was dropped the last remaining one
        // becomes current.
        unsigned n = 0, new_cur = MIXSET_MAX_RULES;
        for (; n < MIXSET_MAX_RULES && list[n]; n++) {
            Mixer &m = mp.mixer[n];
            if (list[n] == REORDER_INSERTED || list[n] > MIXSET_MAX_RULES) {
                MIXER_InitMixer(&m, mp.channel);
                m.sw = 0, m.offset = 0, m.flags = 0;
                // A source of 0 marks an unused rule, so an inserted one starts with source 1.
                m.src = 1;
                m.dest = mp.channel;
            } else {
                m = old[list[n] - 1];
                if (list[n] - 1u == cur) new_cur = n;
            }
        }
        for (unsigned i = n; i < MIXSET_MAX_RULES; i++) {
            MIXER_InitMixer(&mp.mixer[i], mp.channel);
            mp.mixer[i].src = 0;
        }
        // The editor needs at least one page, so an emptied list still counts as one rule, which
        // the loop above left without a source.
        if (n == 0) n = 1;
        mp.cur_mixer = static_cast<uint8_t>(new_cur < n ? new_cur : n - 1);
        // Only the Complex count is set here; sync_mixers copies it to num_mixers during the
        // rebuild.
        mp.num_complex_mixers = static_cast<uint8_t>(n);
    }
    MIXPAGE_ChangeTemplate(1);
}

// Places after the last rule (entry 0) stay blank.
const char *reorder_text_cb(uint8_t entry) {
    if (entry == 0) return "";
    if (entry == REORDER_INSERTED) return _tr("New");
    tfp_snprintf(reorder_text, sizeof reorder_text, "%s %d", _tr("Mixer"), entry);
    return reorder_text;
}

void value_press_cb(guiObject *, void *data) {
    const unsigned field = field_of(data);
    const auto fs = fields();
    if (field >= fs.size()) return;
    const Field &f = fs[field];
    Mixer &m = mp.mixer[field_rule(f)];
    switch (f.kind) {
    case F_SRC:
    case F_SWITCH: {
        uint8_t &src = f.kind == F_SRC ? m.src : m.sw;
        // With no source chosen there is nothing to invert, and a lone inversion bit would make
        // the byte look set.
        if (!MIXER_SRC(src) || (f.kind == F_SRC && !source_enabled())) return;
        src = MIXER_SET_SRC_INV(src, !MIXER_SRC_IS_INV(src));
        changed(changes_graph(f));
        break;
    }
    case F_CURVE:
        if (m.curve.type <= CURVE_FIXED || !field_enabled(f)) return;
        // Takes the selection hook off before another screen replaces the widgets it compares
        // against; build_body installs it again.
        GUI_SelectionNotify(nullptr);
        MIXPAGE_EditCurves(&m, curve_return_cb);
        break;
    case F_PAGE:
        for (unsigned i = 0; i < mp.num_mixers; i++)
            reorder_list[i] = static_cast<uint8_t>(i + 1);
        GUI_SelectionNotify(nullptr);
        PAGE_ShowReorderList(reorder_list, mp.num_mixers, mp.cur_mixer, MIXSET_MAX_RULES, reorder_text_cb,
                             reorder_return_cb);
        break;
    default:
        break;
    }
}

// The limits of -125 and 125 fit an int8_t, so the cast loses nothing.
int8_t step_percent(int8_t value, int dir, int *change) {
    return static_cast<int8_t>(GUI_TextSelectHelper(value, -125, 125, dir, 1, 5, change));
}

// Both shows and edits a field: with dir 0 it only formats the value, otherwise it steps the value
// first and then returns the new text. Change stays 0 when a step has no effect, for example at a
// limit, and nothing is redrawn then.
const char *value_cb(guiObject *o, int dir, void *data) {
    const unsigned field = field_of(data);
    const auto fs = fields();
    if (field >= fs.size()) return "";
    const Field &f = fs[field];
    guiTextSelect *sel = reinterpret_cast<guiTextSelect *>(o);
    const bool enabled = GUI_IsTextSelectEnabled(sel);
    const int row = row_of_field(field);
    // A field that is not in view borrows the first row's buffer to keep the index valid.
    char *text = value_text[row < 0 ? 0 : row];
    Mixer &m = mp.mixer[field_rule(f)];
    int change = 0;
    switch (f.kind) {
    case F_SRC:
    case F_SWITCH: {
        if (f.kind == F_SRC && !enabled) return _tr("None");
        uint8_t &src = f.kind == F_SRC ? m.src : m.sw;
        if (dir) {
            uint8_t ch = 0;
            const bool was_set = src != 0;
            src = static_cast<uint8_t>(INPUT_SelectSource(src, dir, &ch));
            change = ch;
            if (change && f.kind == F_SWITCH && mp.tmpl == TEMPLATE_EXPO_DR && was_set != (src != 0))
                sync_mixers();
        }
        INPUT_SourceName({text, CURVE_NAME_LEN}, src);
        break;
    }
    case F_CURVE:
        // A disabled curve is a rate curve that is linked or whose switch is not set; both read
        // the same.
        if (!enabled) return _tr("Linked");
        if (dir) {
            const unsigned t =
                static_cast<unsigned>(GUI_TextSelectHelper(m.curve.type, 0, CURVE_MAX, dir, 1, 1, &change));
            m.curve.type = static_cast<uint8_t>(t & 0x7F);
        }
        // The name may be written into text or come back as a separate string; only the latter
        // needs copying.
        if (const char *name = CURVE_GetName({text, CURVE_NAME_LEN}, m.curve); name != text)
            tfp_snprintf(text, CURVE_NAME_LEN, "%s", name);
        break;
    case F_SCALE:
    case F_OFFSET: {
        int8_t &v = f.kind == F_SCALE ? m.scalar : m.offset;
        if (dir && enabled) v = step_percent(v, dir, &change);
        tfp_snprintf(text, CURVE_NAME_LEN, "%d", v);
        break;
    }
    case F_MUX: {
        if (dir)
            MIXER_SET_MUX(m, static_cast<unsigned>(
                                 GUI_TextSelectHelper(MIXER_MUX(m), 0, MUX_LAST, dir, 1, 1, &change)));
        const unsigned mux = MIXER_MUX(m);
        tfp_snprintf(text, CURVE_NAME_LEN, "%s", _tr(MUX_NAMES[mux <= MUX_LAST ? mux : 0]));
        break;
    }
    case F_NUM:
        if (dir) {
            // The lower limit is the current page, so the rule on screen cannot be cut off: on
            // page 3 the count goes no lower than 3.
            const int n =
                GUI_TextSelectHelper(mp.num_mixers, mp.cur_mixer + 1, MIXSET_MAX_RULES, dir, 1, 1, &change);
            if (change && n > mp.num_mixers) {
                // Lowering the count does not clear rules, so raising it again brings them back;
                // only slots without a source get source 1 to become active.
                for (int i = mp.num_mixers; i < n; i++)
                    if (!mp.mixer[i].src) mp.mixer[i].src = 1;
            }
            // Both counts change together, because changed() calls sync_mixers, which would
            // otherwise restore the old Complex count.
            mp.num_mixers = mp.num_complex_mixers = static_cast<uint8_t>(n);
        }
        tfp_snprintf(text, CURVE_NAME_LEN, "%d", mp.num_mixers);
        break;
    case F_PAGE:
        if (dir) {
            const int p = GUI_TextSelectHelper(mp.cur_mixer + 1, 1, mp.num_mixers, dir, 1, 1, &change);
            if (change) {
                mp.cur_mixer = static_cast<uint8_t>(p - 1);
                // Rebuilds the list this selector belongs to, so its widget must not be used
                // afterwards. The rebuild has already synced and drawn everything, hence the early
                // return past changed().
                MIXPAGE_ChangeTemplate(0);
                // keep the "Page" field selected in the rebuilt body
                GUI_SetSelected(GUI_ShowScrollableRowCol(&obj.list, 1, 0));
                return "";
            }
        }
        tfp_snprintf(text, CURVE_NAME_LEN, "%d", mp.cur_mixer + 1);
        break;
    case F_TRIM:
        break;
    }
    if (change) changed(changes_graph(f));
    return text;
}

// Only source and switch rows install this callback, so a field that is not F_SRC is a switch.
void input_cb(guiObject *o, int src, void *data) {
    const unsigned field = field_of(data);
    const auto fs = fields();
    if (field >= fs.size() || !GUI_IsTextSelectEnabled(reinterpret_cast<guiTextSelect *>(o))) return;
    const Field &f = fs[field];
    Mixer &m = mp.mixer[field_rule(f)];
    uint8_t &s = f.kind == F_SRC ? m.src : m.sw;
    uint8_t ch = 0;
    s = static_cast<uint8_t>(INPUT_SelectInput(s, static_cast<unsigned>(src), &ch));
    if (ch) changed(changes_graph(f));
}

// The data is the rate, 1 or 2, and not a field index. Unlinking leaves the copied curve in place
// as the starting point for separate editing.
void link_cb(guiObject *, const void *data) {
    const unsigned rate = field_of(data);
    mp.link_curves ^= static_cast<uint8_t>(1u << (rate - 1));
    changed(); // a new link copies the high-rate curve at once
}

const char *link_text_cb(guiObject *, const void *data) {
    return field_of(data) == 1 ? _tr("Mid-Rate") : _tr("Low-Rate");
}

void trim_cb(guiObject *button, const void *) {
    Mixer &m = mp.mixer[mp.cur_mixer];
    MIXER_SET_APPLY_TRIM(m, !MIXER_APPLY_TRIM(m));
    _GUI_Redraw(button); // its text
    changed(false);
}

const char *trim_text_cb(guiObject *, const void *) {
    return MIXER_APPLY_TRIM(mp.mixer[mp.cur_mixer]) ? _tr("Trim") : _tr("No Trim");
}

// Returns how many widgets of the row can be selected: two where the label is a link button,
// otherwise one, and 0 for a row outside the table.
int row_cb(int absrow, int relrow, int y, void *) {
    const auto fs = fields();
    if (relrow < 0 || relrow >= MIXSET_ROWS || absrow < 0 || static_cast<unsigned>(absrow) >= fs.size())
        return 0;
    const Field &f = fs[static_cast<unsigned>(absrow)];
    // Has to be stored before update_row, which finds the field through it. After scrolling down
    // by one, relative row 0 holds field 1.
    obj.row_field[relrow] = static_cast<uint8_t>(absrow);
    const uint16_t lh = static_cast<uint16_t>(PAGE_LineHeight());
    const uint16_t yy = static_cast<uint16_t>(y);
    labelDesc.style = LABEL_LEFT;
    int selectable = 1;
    if (f.kind == F_TRIM) {
        labelDesc.style = LABEL_CENTER;
        GUI_CreateButtonPlateText(&obj.button[relrow], 0, yy, 60, lh, &labelDesc, trim_text_cb, trim_cb,
                                  nullptr);
        update_row(relrow);
        return 1;
    }
    if (f.style == 2) {
        labelDesc.style = LABEL_CENTER;
        GUI_CreateButtonPlateText(&obj.button[relrow], 0, yy, 60, lh, &labelDesc, link_text_cb, link_cb,
                                  field_data(f.rule));
        selectable = 2;
    } else {
        const char *label = _tr(f.label);
        if (f.scale_arg) {
            tfp_snprintf(label_text[relrow], sizeof label_text[relrow], label, f.scale_arg);
            label = label_text[relrow];
        }
        GUI_CreateLabelBox(&obj.label[relrow], 0, yy, 60, lh, &labelDesc, nullptr, nullptr, label);
        if (f.style == 1) GUI_CreateRect(&obj.line[relrow], 0, yy, 60, 1, &labelDesc);
    }
    labelDesc.style = LABEL_CENTER;
    // The value sits one line below its label, which is why build_body makes each list row two
    // lines high.
    const uint16_t vy = static_cast<uint16_t>(yy + lh);
    if (f.kind == F_SRC || f.kind == F_SWITCH)
        GUI_CreateTextSourcePlate(&obj.value[relrow], 0, vy, 60, lh, &labelDesc, value_press_cb, value_cb,
                                  input_cb, field_data(static_cast<unsigned>(absrow)));
    else
        GUI_CreateTextSelectPlate(&obj.value[relrow], 0, vy, 60, lh, &labelDesc,
                                  f.kind == F_CURVE || f.kind == F_PAGE ? value_press_cb : nullptr, value_cb,
                                  field_data(static_cast<unsigned>(absrow)));
    // update_row sets the press state for sources, switches and curves only, so the Page field
    // gets it here, once.
    if (f.kind == F_PAGE) GUI_TextSelectEnablePress(&obj.value[relrow], true);
    update_row(relrow);
    return selectable;
}

// Column 0 is the link button and column 1 the value on linkable rate rows; other rows answer with
// their one selectable widget whatever the column.
guiObject *getobj_cb(int relrow, int col, void *) {
    if (relrow < 0 || relrow >= MIXSET_ROWS) return nullptr;
    const auto fs = fields();
    const unsigned field = obj.row_field[relrow];
    if (field >= fs.size()) return nullptr;
    const Field &f = fs[field];
    if (f.kind == F_TRIM) return &obj.button[relrow].header;
    if (f.style == 2 && col == 0) return &obj.button[relrow].header;
    return &obj.value[relrow].header;
}

const char *template_cb(guiObject *, int dir, void *) {
    if (dir) {
        // The cyclic templates, which come after Complex, are offered for helicopters only.
        const int max = Model.type == MODELTYPE_HELI ? TEMPLATE_LAST : TEMPLATE_COMPLEX;
        int change = 0;
        const int t = GUI_TextSelectHelper(mp.tmpl, 0, max, dir, 1, 1, &change);
        if (change) {
            mp.tmpl = static_cast<MixerTemplate>(t);
            // Rebuilds only the body, so the title selector that is running this callback
            // survives. The working rules are kept too, apart from what sync_mixers resets for the
            // new template.
            MIXPAGE_ChangeTemplate(0);
        }
    }
    return MIXER_TemplateName(mp.tmpl);
}

// PAGE_MixerInit zeroes mp, which drops the working copy and also clears setup_shown, so that
// MIXPAGE_RefreshInputs stops polling.
void leave_editor() {
    GUI_SelectionNotify(nullptr);
    PAGE_RemoveAllObjects();
    PAGE_SetModal(0);
    PAGE_MixerInit(0);
}

void save_cb(guiObject *, const void *) {
    PAGE_SaveMixerSetup(&mp);
    leave_editor();
}

// Exit leaves without saving, while a long press of Enter saves and stays in the editor.
unsigned editor_action_cb(uint32_t buttons, uint8_t flags, void *) {
    if (flags & BUTTON_RELEASE) return 1;
    if (buttons & CHAN_ButtonMask(BUT_EXIT)) {
        leave_editor();
        return 1;
    }
    if ((buttons & CHAN_ButtonMask(BUT_ENTER)) && (flags & BUTTON_LONGPRESS)) {
        PAGE_SaveMixerSetup(&mp);
        return 1;
    }
    return 0;
}

void build_title() {
    PAGE_SetActionCB(editor_action_cb);
    const uint16_t hh = static_cast<uint16_t>(PAGE_HeaderHeight());
    const uint16_t wh = Display.metrics.header_widget_height;
    labelDesc.style = LABEL_UNDERLINE;
    labelDesc.font_color = labelDesc.fill_color = labelDesc.outline_color = 0xFFFF;
    // The channel's name as the mixer list shows it (by the protocol's order, "!" when reversed).
    GUI_CreateLabelBox(&obj.chan, 0, 0, 40, hh, &labelDesc, MIXPAGE_ChanNameProtoCB, nullptr,
                       field_data(mp.channel));
    labelDesc.style = LABEL_CENTER;
    GUI_CreateTextSelectPlate(&obj.tmpl, 40, 0, 50, wh, &labelDesc, nullptr, template_cb, nullptr);
    GUI_CreateButtonPlateText(&obj.save, 90, 0, 38, wh, &labelDesc, nullptr, save_cb, _tr("Save"));
}

void build_body() {
    const auto fs = fields();
    if (fs.empty()) return;
    const unsigned hh = PAGE_HeaderHeight(), lh = PAGE_LineHeight();
    // Rounded down to an even number so that a label never shows without its value. With a
    // 12-pixel header and 10-pixel lines, 52 / 10 gives 5 and then 4 lines, which is two fields.
    const unsigned lines = lh ? (64 - hh) / lh / 2 * 2 : 0;
    GUI_CreateScrollable(&obj.list, 0, static_cast<uint16_t>(hh), 64, static_cast<uint16_t>(lines * lh),
                         static_cast<uint8_t>(2 * lh), static_cast<uint8_t>(fs.size()), row_cb, getobj_cb,
                         nullptr, nullptr);
    // Taken after the list exists, because it depends on which of the list's widgets is selected.
    mp.graph_rule = static_cast<uint8_t>(graph_rule());
    // The vertical range is slightly wider than the 12500 clamp of rule_response, so a clamped
    // curve stays inside the graph.
    GUI_CreateXYGraph(&obj.graph, 77, 16, 48, 48, -10000, -12510, 10000, 12510, 0, 0, graph_curve_cb,
                      graph_point_cb, nullptr, nullptr);
    if (mp.tmpl == TEMPLATE_COMPLEX)
        GUI_CreateBarGraph(&obj.bar, 70, 15, 5, 48, -10000, 10000, BAR_VERTICAL, bar_cb, nullptr);
    update_rows();
    GUI_SelectionNotify(selection_cb);
}

} // namespace

// Brings the working rules into the form the template requires and sets num_mixers, the count that
// saving and the channel bar use. It can be repeated freely and has to run after a change of
// template, switch, source or linked curve.
void sync_mixers() {
    switch (mp.tmpl) {
    case TEMPLATE_SIMPLE:
        mp.mixer[0].sw = 0;
        MIXER_SET_MUX(mp.mixer[0], MUX_REPLACE);
        mp.num_mixers = 1;
        break;
    case TEMPLATE_EXPO_DR:
        mp.num_mixers = 1;
        for (unsigned r = 1; r <= 2; r++) {
            Mixer &m = mp.mixer[r];
            // A rate with a switch takes source, destination and trim from the high rate and has
            // no offset of its own; without a switch its source is cleared, which marks it unused.
            if (m.sw) {
                mp.num_mixers++;
                m.src = mp.mixer[0].src;
                m.dest = mp.mixer[0].dest;
                m.offset = 0;
                // Keeps the rate's own top three flag bits and takes only the trim flag from the
                // high rate.
                m.flags = static_cast<uint8_t>((m.flags & 0xE0) | (mp.mixer[0].flags & MIXER_USETRIM));
            } else {
                m.src = 0;
            }
            // Copied on every sync, even while the switch is unset, so a linked rate is up to date
            // when it comes into use.
            if (rate_linked(r)) m.curve = mp.mixer[0].curve;
        }
        MIXER_SET_MUX(mp.mixer[0], MUX_REPLACE);
        mp.mixer[0].offset = 0;
        mp.mixer[0].sw = 0;
        break;
    case TEMPLATE_COMPLEX:
        // The Complex count is stored apart, so that three rules are three again after a look at
        // Simple, which sets num_mixers to 1.
        mp.num_mixers = mp.num_complex_mixers;
        break;
    default:
        // Other templates own no rules in this editor, so saving passes a count of 0.
        mp.num_mixers = 0;
        break;
    }
}

// With rebuild_all the whole screen is made again, as needed when another screen has replaced it;
// without it only the list, graph and bar are, and the title stays.
void MIXPAGE_ChangeTemplate(int rebuild_all) {
    mp.setup_shown = 1;
    if (mp.tmpl != TEMPLATE_COMPLEX || mp.cur_mixer >= mp.num_complex_mixers) mp.cur_mixer = 0;
    // Has to precede the sync, which chooses the rule count by template.
    if (Model.type == MODELTYPE_PLANE && mp.tmpl >= TEMPLATE_CYCLIC1) mp.tmpl = TEMPLATE_NONE;
    sync_mixers();
    GUI_SelectionNotify(nullptr);
    if (rebuild_all) {
        PAGE_RemoveAllObjects();
        memset(&obj, 0, sizeof obj);
        build_title();
    } else if (obj.list.header.flags & OBJ_USED) {
        GUI_RemoveHierObjects(&obj.list.header);
        // Clears from list to the end of the struct, so the title widgets have to be declared
        // before list and the body's widgets after it.
        memset(&obj.list, 0, sizeof obj - offsetof(MixerSetupObjs, list));
    }
    build_body();
}

// Either widget can be absent: the bar exists for Complex only, and a template without fields has
// no graph.
void MIXPAGE_RedrawGraphs() {
    if (obj.graph.header.flags & OBJ_USED) _GUI_Redraw(&obj.graph.header);
    if (obj.bar.header.flags & OBJ_USED) _GUI_Redraw(&obj.bar.header);
}

void MIXPAGE_RefreshInputs() {
    // setup_shown is tested first, so the inputs are not fetched while the channel list is
    // showing.
    if (mp.setup_shown && MIXER_GetCachedInputs(mp.raw, 100)) MIXPAGE_RedrawGraphs();
}

void templateselect_cb(guiObject *, const void *cb_data) {
    const unsigned channel = field_of(cb_data);
    if (channel >= NUM_CHANNELS) return;
    mp.tmpl = MIXER_GetTemplate(channel);
    PAGE_SetModal(1);
    MIXER_GetLimit(channel, &mp.limit);
    mp.channel = static_cast<uint8_t>(channel);
    mp.num_complex_mixers = 1;
    mp.cur_mixer = 0;
    // Every slot gets defaults and source 0, so those that MIXER_GetMixers does not fill count as
    // unused.
    for (Mixer &m : mp.mixer) {
        memset(&m, 0, sizeof m);
        MIXER_InitMixer(&m, channel);
        m.src = 0;
    }
    if (mp.tmpl != TEMPLATE_NONE) {
        const unsigned n = MIXER_GetMixers(channel, mp.mixer, MIXSET_MAX_RULES);
        if (n) mp.num_complex_mixers = static_cast<uint8_t>(n);
    }
    // Both rates start linked. For Expo&DR a link is dropped if the loaded rate's curve differs in
    // any byte from the high-rate curve; a rate that was not loaded stays linked.
    mp.link_curves = 0x03;
    if (mp.tmpl == TEMPLATE_EXPO_DR) {
        if (mp.num_complex_mixers > 1 && memcmp(&mp.mixer[1].curve, &mp.mixer[0].curve, sizeof(Curve)))
            mp.link_curves &= ~1;
        if (mp.num_complex_mixers > 2 && memcmp(&mp.mixer[2].curve, &mp.mixer[0].curve, sizeof(Curve)))
            mp.link_curves &= ~2;
    }
    for (unsigned i = 0; i <= NUM_INPUTS; i++)
        mp.raw[i] = 0;
    MIXER_GetCachedInputs(mp.raw, 0);
    MIXPAGE_ChangeTemplate(1);
}

void PAGE_SaveMixerSetup(MixerPageState *state) {
    MIXER_SetLimit(state->channel, &state->limit);
    MIXER_SetTemplate(state->channel, state->tmpl);
    // The count limits what is stored, so rules left above it after a reduction do not reach the
    // model.
    MIXER_SetMixers(state->mixer, state->num_mixers);
    MUSIC_Play(MUSIC_SAVING);
    BUTTON_InterruptLongPress();
}
