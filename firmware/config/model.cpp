// The model record: its defaults, icons, model types and change detection by CRC.
#include "config/model.h"

#include <cstdio>
#include <cstring>

#include "misc.h"
#include "config/tx.h"

// Holds the one model record, gives it its defaults, and tells whether it has been altered since
// its checksum was last stored. A reader clears Model, fills it and stores the checksum; the later
// comparison runs over the raw bytes, which works because the record has no padding. The other
// functions turn the type and icon fields into paths, and words of a file into field values.
ModelRecord Model;

namespace {

uint32_t stored_crc;
bool crc_stored;

constexpr const char *DEFAULT_ICONS[MODELTYPE_LAST + 1] = {"modelico/heli.bmp", "modelico/plane.bmp",
                                                           "modelico/multi.bmp"};
constexpr const char NO_ICON[] = "media/noicon.bmp";

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_nocase(const char *a, const char *b) {
    for (; *a && *b; a++, b++)
        if (lower(*a) != lower(*b)) return false;
    // True only when both ended together: "heli" against "helix" stops at the end of the first and
    // fails here.
    return *a == *b;
}

} // namespace

void clear_model(int full) {
    if (full) {
        memset(&Model, 0, sizeof(Model));
    } else {
        memset(Model.mixers, 0, sizeof(Model.mixers));
        memset(Model.templates, 0, sizeof(Model.templates));
        memset(Model.trims, 0, sizeof(Model.trims));
        Model.swash_type = SWASH_NONE;
        Model.swash_invert = 0;
    }
    // From here on both kinds of clearing do the same, so a template also starts from default
    // limits, unmapped PPM inputs and default pulse widths.
    for (auto &mix : Model.swash_mix)
        mix = 60;
    for (Mixer &m : Model.mixers) {
        m.scalar = 100;
        MIXER_SET_APPLY_TRIM(m, true);
    }
    for (Limit &l : Model.limits)
        MIXER_SetDefaultLimit(&l);
    for (Trim &t : Model.trims)
        t.step = 1;
    for (auto &map : Model.ppm_map)
        map = -1;
    Model.ppmin_centerpw = 1500;
    Model.ppmin_deltapw = 400;
}

uint8_t CONFIG_GetCurrentModel() { return Transmitter.current_model; }

void CONFIG_StoreModelCrc() {
    stored_crc = Crc(&Model, sizeof(Model));
    crc_stored = true;
}

void CONFIG_ForgetModelCrc() { crc_stored = false; }

// Without a stored checksum the model counts as changed, so forgetting it leads to a save, not to
// a skipped one.
bool CONFIG_IsModelChanged() { return !crc_stored || Crc(&Model, sizeof(Model)) != stored_crc; }

const char *CONFIG_GetIcon(unsigned type) { return type <= MODELTYPE_LAST ? DEFAULT_ICONS[type] : ""; }

const char *CONFIG_GetCurrentIcon() {
    if (!Model.icon[0]) return CONFIG_GetIcon(Model.type);
    // A terminated copy, whatever the field holds.
    static char path[MODEL_ICON_LEN + 1];
    memcpy(path, Model.icon, MODEL_ICON_LEN);
    path[MODEL_ICON_LEN] = '\0';
    return fexists(path) ? path : NO_ICON;
}

ModelType CONFIG_ParseModelType(const char *word) {
    for (unsigned i = 0; i <= MODELTYPE_LAST; i++)
        if (word && equal_nocase(word, MODEL_TYPE_WORDS[i])) return static_cast<ModelType>(i);
    return MODELTYPE_HELI;
}

void CONFIG_ParseIconName(std::span<char> icon, const char *file) {
    if (!icon.empty()) snprintf(icon.data(), icon.size(), "modelico/%s", file);
}
