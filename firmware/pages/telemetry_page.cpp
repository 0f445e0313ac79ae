// The telemetry monitor: the values the protocol receives, in a fixed layout of each telemetry
// family on two screens (basic values, then GPS). A value with a sounding alarm blinks inverted, one
// that has stopped arriving stays inverted. A sounding alarm brings this page up.
#include <cstring>

#include "buttons.h"
#include "misc.h"
#include "pages.h"
#include "telemetry.h"
#include "tfp_printf.h"
#include "config/language.h"
#include "protocol/protocol.h"

namespace {

// Draws the telemetry monitor from constant layout tables and refreshes it while it is open.
// show_screen turns the header entries of the current table into labels and creates the
// scrollable, whose row_cb makes the labels of each row. Every one of those labels carries a
// pointer to its table entry, from which entry_text_cb gets the text and PAGE_TelemtestEvent the
// telemetry id. The variable screen chooses the table, so it has to be set before show_screen
// runs. The copy of the telemetry store in tm.last is what a refresh compares with to find changed
// values.
TelemMonitorObjs &obj = gui_objs.telemmon;
TelemMonitorState &tm = pagemem.telemmon;

// A layout entry: byte 0 the row (low four bits) and the kind (high four bits), then x and width in
// pixels, then a telemetry id, a header text id or a number. A list ends at an entry whose id is 0.
struct Entry {
    // hdr(1, 43, 8, 8) packs to 0x21: kind 0x20 in row 1. Four bits of row allow rows 0 to 15.
    uint8_t kind_row, x, width, id;
};
// The low four bits of each kind must stay clear for the row. Value kinds start at 0x80 because
// is_value tests with >=, so a new kind that is not a value needs a number below that.
enum : uint8_t {
    KIND_NUMBER = 0x10,
    KIND_HEADER = 0x20,
    KIND_NAME = 0x30,
    KIND_NAME_LINE2 = 0x40, // two lines below the row's top
    KIND_VALUE = 0x80,
    KIND_VALUE_LINE1 = 0x90,
    KIND_VALUE_LINE3 = 0xA0,
};
// This lies outside HEADER_TEXT, so entry_text_cb has to test for it before its bounds check,
// which would turn it into an empty text.
constexpr uint8_t ARROW = 255; // the header text id of the screen arrow

constexpr uint8_t kind(const Entry &e) { return e.kind_row & 0xF0; }
constexpr unsigned row_of(const Entry &e) { return e.kind_row & 0x0F; }
constexpr bool is_value(const Entry &e) { return kind(e) >= KIND_VALUE; }
constexpr unsigned line_offset(const Entry &e) {
    switch (kind(e)) {
    case KIND_VALUE_LINE1:
        return 1;
    case KIND_NAME_LINE2:
        return 2;
    case KIND_VALUE_LINE3:
        return 3;
    default:
        return 0;
    }
}

// Header text ids 1..15; the first four are translated.
constexpr const char *HEADER_TEXT[] = {"",
                                       _tr_noop("Temp"),
                                       _tr_noop("Volt"),
                                       _tr_noop("RPM"),
                                       _tr_noop("GPS"),
                                       "A",
                                       "B",
                                       "L",
                                       "R",
                                       "F",
                                       "H",
                                       "RxV",
                                       "Bat",
                                       "DSM",
                                       "Cells",
                                       "Misc"};
// The comparison with this is inclusive because text 0 is a placeholder: id 4 ("GPS") is
// translated, id 5 ("A") is not. A new translated text has to go before "A", which shifts the
// later ids used in the tables.
constexpr unsigned TRANSLATED_HEADERS = 4;

// Entry builders: the row r goes into the low four bits.
constexpr Entry hdr(unsigned r, uint8_t x, uint8_t w, uint8_t text) {
    return {static_cast<uint8_t>(KIND_HEADER | r), x, w, text};
}
// Row 0 shows "1". Counting from one also keeps the id from being 0, which would end the list at
// its first entry.
constexpr Entry num(unsigned r) {
    return {static_cast<uint8_t>(KIND_NUMBER | r), 0, 8, static_cast<uint8_t>(r + 1)};
}
constexpr Entry val(unsigned r, uint8_t x, uint8_t w, uint8_t id, uint8_t k = KIND_VALUE) {
    return {static_cast<uint8_t>(k | r), x, w, id};
}
constexpr Entry name(unsigned r, uint8_t id, uint8_t k = KIND_NAME) {
    return {static_cast<uint8_t>(k | r), 0, 0, id};
}
constexpr Entry END = {0, 0, 0, 0};

constexpr Entry ZARO_HEADER[] = {hdr(0, 8, 35, 1), hdr(0, 48, 35, 2), hdr(0, 87, 35, 3),
                                 hdr(0, 117, 10, ARROW), END};
// Value ids are numbered separately for each telemetry family: 1 stands in the voltage column here
// but beside "A" in the DSM table. They are also separate from the header text ids, which count
// into HEADER_TEXT.
constexpr Entry ZARO_ROWS[] = {
    num(0), val(0, 8, 35, 4), val(0, 48, 35, 1), val(0, 87, 35, 8), // temperature, voltage, RPM
    num(1), val(1, 8, 35, 5), val(1, 48, 35, 2), val(1, 87, 35, 9), //
    num(2), val(2, 8, 35, 6), val(2, 48, 35, 3),                    //
    num(3), val(3, 8, 35, 7),                                       //
    END};

constexpr Entry DSM_HEADER[] = {hdr(0, 90, 35, 13), hdr(0, 117, 10, ARROW), END};
// Captions stand beside their values here instead of above the columns. Rows 0 and 1 hold six
// entries each, the fullest of all the tables, so TELEMMON_ENTRIES cannot go below six.
constexpr Entry DSM_ROWS[] = {hdr(0, 0, 8, 5),
                              val(0, 7, 35, 1),
                              hdr(0, 43, 8, 6),
                              val(0, 50, 35, 2),
                              hdr(0, 86, 8, 9),
                              val(0, 93, 35, 5),
                              hdr(1, 0, 8, 7),
                              val(1, 7, 35, 3),
                              hdr(1, 43, 8, 8),
                              val(1, 50, 35, 4),
                              hdr(1, 86, 8, 10),
                              val(1, 93, 35, 6),
                              hdr(2, 0, 25, 1),
                              val(2, 25, 35, 10),
                              hdr(2, 61, 25, 11),
                              val(2, 86, 35, 7), //
                              hdr(3, 0, 25, 12),
                              val(3, 25, 35, 8),
                              hdr(3, 61, 25, 3),
                              val(3, 86, 35, 9), //
                              END};

constexpr Entry FRSKY_HEADER[] = {hdr(0, 8, 35, 15), hdr(0, 48, 35, 12), hdr(0, 87, 35, 14),
                                  hdr(0, 117, 10, ARROW), END};
// Gives the i-th of a row's four entries, since a function can return just one; the macro below
// lists all four. FRSKY_ROW(1, 8, 3, 14) becomes the number 2, then value 8 at x 8, value 3 at x
// 48 and value 14 at x 86.
constexpr Entry frsky_row(unsigned r, uint8_t a, uint8_t b, uint8_t c, unsigned i) {
    return i == 0 ? num(r) : val(r, i == 1 ? 8 : i == 2 ? 48 : 86, 35, i == 1 ? a : i == 2 ? b : c);
}
#define FRSKY_ROW(r, a, b, c)                                                                                \
    frsky_row(r, a, b, c, 0), frsky_row(r, a, b, c, 1), frsky_row(r, a, b, c, 2), frsky_row(r, a, b, c, 3)
// Row 7 has two values and is written out by hand, because an id of 0 for the absent third would
// count as the end of the list.
constexpr Entry FRSKY_ROWS[] = {FRSKY_ROW(0, 1, 2, 13),
                                FRSKY_ROW(1, 8, 3, 14),
                                FRSKY_ROW(2, 9, 4, 15),
                                FRSKY_ROW(3, 10, 11, 16),
                                FRSKY_ROW(4, 19, 12, 17),
                                FRSKY_ROW(5, 21, 7, 18),
                                FRSKY_ROW(6, 22, 20, 23),
                                num(7),
                                val(7, 8, 35, 5),
                                val(7, 48, 35, 6),
                                END};
#undef FRSKY_ROW

// The GPS screen, the same for every family: a name on line 0 with its value on line 1, a second
// name on line 2 with its value on line 3.
constexpr Entry GPS_HEADER[] = {hdr(0, 90, 35, 4), hdr(0, 117, 10, ARROW), END};
// Each scroll row holds two name and value pairs, so it is four lines high; the last one fills two
// of them.
constexpr Entry GPS_ROWS[] = {name(0, TELEM_GPS_LAT),
                              val(0, 0, 121, TELEM_GPS_LAT, KIND_VALUE_LINE1),
                              name(0, TELEM_GPS_LONG, KIND_NAME_LINE2),
                              val(0, 0, 121, TELEM_GPS_LONG, KIND_VALUE_LINE3),
                              name(1, TELEM_GPS_ALT),
                              val(1, 0, 121, TELEM_GPS_ALT, KIND_VALUE_LINE1),
                              name(1, TELEM_GPS_SPEED, KIND_NAME_LINE2),
                              val(1, 0, 121, TELEM_GPS_SPEED, KIND_VALUE_LINE3),
                              name(2, TELEM_GPS_TIME),
                              val(2, 0, 121, TELEM_GPS_TIME, KIND_VALUE_LINE1),
                              END};

struct Screen {
    const Entry *header;
    const Entry *rows;
    // Must be one more than the highest row used in the table, since the scrollable is given this
    // count.
    uint8_t num_rows;
    uint8_t row_lines; // the row height in lines
};
constexpr Screen ZARO_SCREEN = {ZARO_HEADER, ZARO_ROWS, 4, 1};
constexpr Screen DSM_SCREEN = {DSM_HEADER, DSM_ROWS, 4, 1};
constexpr Screen FRSKY_SCREEN = {FRSKY_HEADER, FRSKY_ROWS, 8, 1};
constexpr Screen GPS_SCREEN = {GPS_HEADER, GPS_ROWS, 3, 4};

// Runs at compile time. row_cb and show_screen stop quietly when their label arrays are full, so
// without this check an overfull table would lose labels on screen instead of failing the build.
// The row has four bits, so it cannot index past per_row.
constexpr bool fits(const Screen &s) {
    unsigned headers = 0, per_row[16] = {};
    for (const Entry *e = s.header; e->id; e++)
        headers++;
    for (const Entry *e = s.rows; e->id; e++)
        per_row[row_of(*e)]++;
    for (unsigned n : per_row)
        if (n > TELEMMON_ENTRIES) return false;
    return headers <= TELEMMON_HEADERS;
}
static_assert(fits(ZARO_SCREEN) && fits(DSM_SCREEN) && fits(FRSKY_SCREEN) && fits(GPS_SCREEN));

constexpr uint8_t MESSAGE_SCREEN = 2;
// Keeps its value when the page is left, so the GPS screen comes back on the next visit.
uint8_t screen; // 0 the values, 1 GPS, 2 the explanation that telemetry is unavailable

// The GPS screen is chosen before the family is looked at, and a type that is neither of the two
// named gets the FrSky layout. row_cb asks again for each row, so screen must not change without a
// call of show_screen.
const Screen &current_screen() {
    if (screen == 1) return GPS_SCREEN;
    switch (TELEMETRY_Type()) {
    case TELEM_ZARO:
        return ZARO_SCREEN;
    case TELEM_DSM:
        return DSM_SCREEN;
    default:
        return FRSKY_SCREEN;
    }
}

const Entry &entry_of(const void *data) { return *static_cast<const Entry *>(data); }

// What the store holds for id in a copy of it, so a refresh can tell which values changed.
int32_t stored(const TelemetryRecord &t, unsigned id) {
    // The result is only compared for equality with that of another copy, so the casts need not
    // preserve the meaning of large numbers.
    switch (id) {
    case TELEM_GPS_LAT:
        return t.gps.latitude;
    case TELEM_GPS_LONG:
        return t.gps.longitude;
    case TELEM_GPS_ALT:
        return t.gps.altitude;
    case TELEM_GPS_SPEED:
        return static_cast<int32_t>(t.gps.velocity);
    case TELEM_GPS_TIME:
        return static_cast<int32_t>(t.gps.time);
    case TELEM_GPS_HEADING:
        return t.gps.heading;
    case TELEM_GPS_SATCOUNT:
        return t.gps.satcount;
    default:
        // An id outside the array gives 0 for both copies and so never counts as changed.
        return id < TELEM_NUM_VALUES ? t.value[id] : 0;
    }
}

// One buffer serves all labels: a returned text holds only until the next call of entry_text_cb.
char text[TELEM_STR_LEN + 2];

const char *entry_text_cb(guiObject *, const void *data) {
    const Entry &e = entry_of(data);
    switch (kind(e)) {
    case KIND_NUMBER:
        tfp_snprintf(text, sizeof text, "%d", e.id);
        return text;
    case KIND_HEADER:
        // The arrow points to the other screen: Right leads from the values to GPS, Left leads
        // back.
        if (e.id == ARROW) return screen == 0 ? "->" : "<-";
        if (e.id >= sizeof HEADER_TEXT / sizeof HEADER_TEXT[0]) return "";
        return e.id <= TRANSLATED_HEADERS ? _tr(HEADER_TEXT[e.id]) : HEADER_TEXT[e.id];
    case KIND_NAME:
    case KIND_NAME_LINE2: {
        // The name goes through its own buffer because tfp_snprintf must not read from the buffer
        // it is writing.
        char short_name[TELEM_NAME_LEN];
        tfp_snprintf(text, sizeof text, "%s:", TELEMETRY_ShortName(short_name, e.id));
        return text;
    }
    default:
        return TELEMETRY_GetValueStr(text, e.id);
    }
}

// absrow selects the entries in the table, while relrow selects the set of labels that shows them.
// The whole table is searched for each row, so entries of a row need not be adjacent.
int row_cb(int absrow, int relrow, int y, void *) {
    if (relrow < 0 || relrow >= TELEMMON_ROWS) return 0;
    const unsigned lh = PAGE_LineHeight();
    unsigned n = 0;
    for (const Entry *e = current_screen().rows; e->id && n < TELEMMON_ENTRIES; e++) {
        if (row_of(*e) != static_cast<unsigned>(absrow)) continue;
        LabelDesc desc;
        if (kind(*e) == KIND_NUMBER) {
            desc = Display.font[TINY_FONT];
            desc.style = LABEL_CENTER;
        } else if (is_value(*e)) {
            desc = Display.font[TINY_FONT];
            desc.style = LABEL_SQUAREBOX;
        } else {
            desc = Display.font[DEFAULT_FONT];
            desc.style = LABEL_RIGHT;
        }
        // The entry itself is the label's data. The tables have static storage, so the pointer
        // stays valid as long as the label exists.
        GUI_CreateLabelBox(&obj.entry[relrow][n++], e->x, static_cast<uint16_t>(y + line_offset(*e) * lh),
                           e->width, static_cast<uint16_t>(lh), &desc, entry_text_cb, nullptr, e);
    }
    // No entry can be selected, which is also why the scrollable gets no function for finding
    // objects.
    return 0;
}

// The old objects have to go first, because the new ones are built in the same storage.
void show_screen() {
    const Screen &s = current_screen();
    PAGE_RemoveAllObjects();
    // The column titles of the other families take up the header line, so the page title is left
    // empty there. The DSM and GPS headers use only the right end and leave room for it.
    const bool column_titles = screen == 0 && TELEMETRY_Type() != TELEM_DSM;
    PAGE_ShowHeader(column_titles ? "" : _tr("Telemetry monitor"));
    const uint16_t hh = static_cast<uint16_t>(PAGE_HeaderHeight());
    unsigned n = 0;
    for (const Entry *e = s.header; e->id && n < TELEMMON_HEADERS; e++) {
        LabelDesc desc = Display.font[e->id == ARROW ? NARROW_FONT : DEFAULT_FONT];
        desc.style = LABEL_CENTER;
        GUI_CreateLabelBox(&obj.header[n++], e->x, 0, e->width, hh, &desc, entry_text_cb, nullptr, e);
    }
    GUI_CreateScrollable(&obj.list, 0, hh, LCD_WIDTH, static_cast<uint16_t>(LCD_HEIGHT - hh),
                         static_cast<uint8_t>(s.row_lines * Display.metrics.line_space), s.num_rows, row_cb,
                         nullptr, nullptr, nullptr);
    // The first refresh then compares with the values at the time of building, not with those of
    // an earlier visit.
    tm.last = Telemetry;
}

unsigned monitor_action_cb(uint32_t buttons, uint8_t flags, void *) {
    const auto pressed = [buttons](Button b) { return (buttons & CHAN_ButtonMask(b)) != 0; };
    // This has to come before the next test, which consumes all other long presses and every
    // release. It also works while the explanation is shown.
    if ((flags & BUTTON_LONGPRESS) && pressed(BUT_UP)) {
        BUTTON_InterruptLongPress();
        TELEMETRY_ResetValues();
        return 1;
    }
    if (flags & (BUTTON_RELEASE | BUTTON_LONGPRESS)) return 1;
    // Both keys silence the alarm; Enter stays on the page, Exit leaves it as well.
    if (pressed(BUT_ENTER) || pressed(BUT_EXIT)) {
        TELEMETRY_MuteAlarm();
        if (pressed(BUT_EXIT)) {
            // labelDesc is shared between pages, so its font is put back to the default before the
            // menu opens.
            labelDesc.font = Display.font[DEFAULT_FONT].font;
            PAGE_ChangeByID(PAGEID_MENU, -1);
        }
        return 1;
    }
    // Left and Right must not get past here without telemetry: they would replace the explanation
    // with a value screen.
    if (screen == MESSAGE_SCREEN) return 0;
    if (pressed(BUT_RIGHT) || pressed(BUT_LEFT)) {
        // The keys name a screen instead of toggling, so Right on the GPS screen is consumed
        // without a rebuild. Right wins if both are down.
        const uint8_t next = pressed(BUT_RIGHT) ? 1 : 0;
        if (screen != next) {
            screen = next;
            show_screen();
        }
        return 1;
    }
    return 0;
}

} // namespace

void PAGE_TelemtestInit(int8_t) {
    PAGE_SetModal(0);
    PAGE_SetActionCB(monitor_action_cb);
    if (PAGE_TelemStateCheck(tempstring, sizeof tempstring)) {
        // Only the explanation screen is reset to the values; a remembered GPS screen is kept.
        if (screen > 1) screen = 0;
        tm.tick = 0;
        show_screen();
        return;
    }
    // This value stops the refresh and the screen keys, leaving Exit, Enter and the long press on
    // Up.
    screen = MESSAGE_SCREEN;
    PAGE_RemoveAllObjects();
    GUI_CreateLabelBox(&obj.msg, 20, 10, 0, 0, &Display.font[DEFAULT_FONT], nullptr, nullptr, tempstring);
}

// Every 100 ms: each value on screen is shown inverted while it is not fresh, and on one refresh in
// four while its alarm sounds; otherwise plainly, redrawn when it changed.
void PAGE_TelemtestEvent() {
    if (screen == MESSAGE_SCREEN) return;
    tm.tick++;
    // True at ticks 3, 7, 11 and so on: inverted for 100 ms, then plain for 300 ms.
    const bool blink = (tm.tick & 3) == 3;
    for (auto &row : obj.entry)
        for (guiLabel &label : row) {
            // Rows rarely fill their label array, so unused slots are skipped before their data is
            // read as an entry.
            if (!(label.header.flags & OBJ_USED) || !label.cb_data) continue;
            const Entry &e = entry_of(label.cb_data);
            if (!is_value(e)) continue;
            const bool changed = stored(Telemetry, e.id) != stored(tm.last, e.id);
            // A value that is not fresh stays inverted even in the plain phase of the blinking.
            if ((blink && TELEMETRY_HasAlarm(e.id)) || !TELEMETRY_IsUpdated(e.id)) {
                GUI_SetLabelDesc(&label, &Display.font[NORMALBOXNEG_FONT]);
            } else {
                GUI_SetLabelDesc(&label, &Display.font[NORMALBOX_FONT]);
                if (changed) _GUI_Redraw(&label.header);
            }
        }
    // Copied after the loop, so that all labables are compared with the same earlier state.
    tm.last = Telemetry;
}

void PAGE_ShowTelemetryAlarm() {
    // The alarm editor is left open so that editing is not interrupted, and an open monitor is not
    // rebuilt, so it keeps its current screen.
    const uint8_t page = PAGE_GetID();
    if (page != PAGEID_TELEMMON && page != PAGEID_TELEMCFG) PAGE_ChangeByID(PAGEID_TELEMMON, -1);
}
