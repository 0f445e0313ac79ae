// The key map as legend rows, made from the key handler's own tables (the window's key legend).
#pragma once

#include <string>
#include <vector>

// One row: the keys, what they do. In table order: trims, navigation buttons, stick and knob
// steps, switches, power.
struct KeyLegendRow {
    std::string keys, effect;
};
std::vector<KeyLegendRow> KEYS_Legend();
