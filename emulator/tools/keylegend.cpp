// The key map as legend rows, made from the key handler's own tables, so that the window's key
// legend and the handler cannot disagree.
#include "keylegend.h"

#include "emulator/channels.h"
#include "firmware/inputs.h"

namespace {

// The named table is tried first because a code without a printable character would otherwise fall
// through to the last line, which casts the code straight to a char.
std::string key_name(int code) {
    struct Named {
        int code;
        const char *name;
    };
    // Both KEY_RETURN and 13 give "Return", so a table may use either code for that key.
    static constexpr Named named[] = {{KEY_LEFT, "Left"},     {KEY_RIGHT, "Right"},        {KEY_UP, "Up"},
                                      {KEY_DOWN, "Down"},     {KEY_RETURN, "Return"},      {13, "Return"},
                                      {KEY_ESCAPE, "Escape"}, {KEY_BACKSPACE, "BackSpace"}};
    for (const auto &n : named)
        if (n.code == code) return n.name;
    // An upper-case code stands for the shifted letter: 'A' gives "Shift+A", while 'a' falls
    // through and gives "a".
    if (code >= 'A' && code <= 'Z') return std::string("Shift+") + static_cast<char>(code);
    return std::string(1, static_cast<char>(code));
}

// "TRIMLV-" trims LEFT_V.
std::string trimmed_stick(const char *button) {
    const std::string name = button;
    // Indexes 4 and 5 are read below, so a shorter name is returned unchanged. In "TRIMLV-" they
    // hold 'L' and 'V', which gives "LEFT_V".
    if (name.size() < 6) return name;
    return std::string(name[4] == 'L' ? "LEFT_" : "RIGHT_") + name[5];
}

} // namespace

std::vector<KeyLegendRow> KEYS_Legend() {
    std::vector<KeyLegendRow> rows;
    int first_nav = 0;
    // Trim buttons come in pairs, "-" before "+".
    for (int b = 0; KEYS_BUTTONS[b] && KEYS_BUTTONS[b + 1]; b += 2) {
        // Button names count from 1 and the table from 0: b = 0 asks for buttons 1 and 2.
        const char *minus = INPUT_ButtonName(b + 1), *plus = INPUT_ButtonName(b + 2);
        if (std::string(minus).rfind("TRIM", 0) != 0) break;
        rows.push_back({key_name(KEYS_BUTTONS[b]) + " / " + key_name(KEYS_BUTTONS[b + 1]),
                        "trim " + trimmed_stick(minus) + " - / + (buttons " + minus + ", " + plus + ")"});
        first_nav = b + 2;
    }
    // Goes on at the first entry the trim loop did not take, up to the table's zero end mark; with
    // no trim pair that is entry 0.
    for (int b = first_nav; KEYS_BUTTONS[b]; b++)
        rows.push_back(
            {key_name(KEYS_BUTTONS[b]), std::string("navigation button ") + INPUT_ButtonName(b + 1)});
    // An entry whose control is null still gets a row, with the spare slot text.
    for (const auto &a : KEYS_ANALOG)
        rows.push_back({key_name(a.plus) + " / " + key_name(a.minus),
                        a.control ? std::string(a.control) + " up / down one step"
                                  : "spare analog slot (feeds no input)"});
    std::string switches;
    for (const char k : KEYS_SWITCHES)
        switches += (switches.empty() ? "" : " ") + key_name(k);
    rows.push_back({switches, "flip switch 1 ... " + std::to_string(NUM_SWITCH_KEYS) +
                                  " (each press moves it one position)"});
    std::string power;
    for (const char k : KEYS_POWER)
        power += (power.empty() ? "" : " or ") + key_name(k);
    rows.push_back({power, "power switch: saves what changed and switches off"});
    return rows;
}
