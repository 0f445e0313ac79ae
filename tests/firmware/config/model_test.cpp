// The model record: defaults of the full and the partial reset, change detection by CRC (which
// needs every byte of the records to be deterministic), icons, model types and the mixer-record
// helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/misc.h"
#include "firmware/mixer.h"

namespace {

// Runs the model code against the global Model and Transmitter records and checks the fields and
// raw bytes it leaves behind. The records outlive each test, so tests that depend on Model's
// contents first call clear_model(1), sometimes after filling the record with a junk pattern that
// exposes fields the reset skips. CRC tests hash the whole struct, so padding and run-time fields
// count as much as settings. The mixer tests also use local records filled with a known byte,
// which shows what a helper writes and what it leaves alone.
uint32_t model_crc() { return Crc(&Model, sizeof(Model)); }

// Compares raw memory rather than fields, so padding and nested members are covered too. Returns
// at the first mismatch; a size of 0 gives true.
bool all_bytes(const void *p, size_t n, uint8_t value) {
    const auto *b = static_cast<const uint8_t *>(p);
    for (size_t i = 0; i < n; i++)
        if (b[i] != value) return false;
    return true;
}

TEST(ModelRecord, FullResetGivesAValidEmptyModel) {
    // The fill is nonzero in every byte, so a field the full reset failed to write would keep 0xA5
    // and fail its check below.
    memset(&Model, 0xA5, sizeof(Model));
    clear_model(1);
    EXPECT_EQ(Model.fixed_id, 0u);
    EXPECT_EQ(Model.type, MODELTYPE_HELI);
    EXPECT_EQ(Model.protocol, 0u);
    EXPECT_EQ(Model.name[0], '\0');
    EXPECT_EQ(Model.num_ppmin, 0);
    EXPECT_EQ(Model.ppmin_mode, PPMIN_NONE);
    EXPECT_EQ(Model.ppmin_centerpw, 1500);
    EXPECT_EQ(Model.ppmin_deltapw, 400);
    EXPECT_EQ(Model.swash_type, SWASH_NONE);
    for (auto mix : Model.swash_mix)
        EXPECT_EQ(mix, 60);
    for (auto map : Model.ppm_map)
        EXPECT_EQ(map, -1);
    for (const Mixer &m : Model.mixers) {
        EXPECT_EQ(m.src, 0);
        EXPECT_EQ(m.scalar, 100);
        EXPECT_TRUE(MIXER_APPLY_TRIM(m));
        EXPECT_EQ(MIXER_MUX(m), MUX_REPLACE);
    }
    for (const Limit &l : Model.limits) {
        EXPECT_EQ(l.max, 150);
        EXPECT_EQ(l.min, 150);
        EXPECT_EQ(l.scalar, 100);
        EXPECT_EQ(l.scalar_neg, 0);
        EXPECT_EQ(l.flags, 0);
        EXPECT_EQ(l.subtrim, 0);
    }
    for (const Trim &t : Model.trims) {
        EXPECT_EQ(t.step, 1);
        EXPECT_EQ(t.src, 0);
    }
    EXPECT_TRUE(all_bytes(Model.safety, sizeof(Model.safety), 0));
    // A zeroed element is one that ELEM_USED reports as free, so the layout starts with no
    // elements.
    EXPECT_TRUE(all_bytes(&Model.layout, sizeof(Model.layout), 0));
    EXPECT_TRUE(all_bytes(Model.timers, sizeof(Model.timers), 0));
    EXPECT_TRUE(all_bytes(&Model.datalog, sizeof(Model.datalog), 0));
    // The OR is zero only when both reserved entries are zero.
    EXPECT_EQ(Model.reserved3[0] | Model.reserved3[1], 0);
}

// Every value set before clear_model(0) differs from its default, so each check shows whether the
// partial reset kept the field or put the default back.
TEST(ModelRecord, PartialResetClearsOnlyTheMixerSetup) {
    clear_model(1);
    strcpy(Model.name, "Keep");
    Model.protocol = 7;
    Model.swash_type = SWASH_140;
    Model.swash_invert = 5;
    Model.swash_mix[1] = 20;
    Model.templates[3] = TEMPLATE_COMPLEX;
    Model.mixers[0] = Mixer{};
    Model.mixers[0].src = 1;
    Model.mixers[0].beep_latch = 1;
    Model.trims[2].value[0] = 40;
    Model.limits[4].flags = LIMIT_REVERSE;
    Model.limits[4].max = 90;
    Model.limits[4].subtrim = 12;
    Model.ppm_map[3] = 2;
    Model.timers[1].time = 300;
    clear_model(0);
    EXPECT_STREQ(Model.name, "Keep");
    EXPECT_EQ(Model.protocol, 7u);
    EXPECT_EQ(Model.timers[1].time, 300);
    EXPECT_EQ(Model.swash_type, SWASH_NONE);
    EXPECT_EQ(Model.swash_invert, 0);
    EXPECT_EQ(Model.swash_mix[1], 60);
    EXPECT_EQ(Model.templates[3], TEMPLATE_NONE);
    EXPECT_EQ(Model.mixers[0].src, 0);
    EXPECT_EQ(Model.mixers[0].beep_latch, 0);
    EXPECT_EQ(Model.mixers[0].scalar, 100);
    EXPECT_EQ(Model.trims[2].value[0], 0);
    EXPECT_EQ(Model.trims[2].step, 1);
    // Limits are not cleared: only their defaults are put back.
    EXPECT_EQ(Model.limits[4].flags, LIMIT_REVERSE);
    EXPECT_EQ(Model.limits[4].subtrim, 12);
    // The limit set to 90 goes back to 150 while the reverse flag and subtrim of the same record
    // survive, so a partial reset does not give a fresh limit.
    EXPECT_EQ(Model.limits[4].max, 150);
    EXPECT_EQ(Model.ppm_map[3], -1);
}

// Fills Model through the public functions, starting from whatever the record held.
void fill_model() {
    clear_model(1);
    CONFIG_ParseIconName(Model.icon, "glider.bmp");
    // Starts with indeterminate stack contents. Any byte not set before the copy into Model would
    // reach the CRC and could differ from run to run.
    Mixer m;
    MIXER_InitMixer(&m, 2); // leaves curve.smooth and flags as they are: set them
    m.curve.smooth = 1;
    m.flags = MIXER_USETRIM;
    m.beep_latch = 0;
    Model.mixers[0] = m;
    Limit l;
    // MIXER_SetDefaultLimit does not write every field, speed for one, so the record needs known
    // contents before the defaults go in.
    MIXER_GetLimit(20, &l); // zeros
    MIXER_SetDefaultLimit(&l);
    l.speed = 30;
    MIXER_SetLimit(5, &l);
    MIXER_SetTemplate(2, TEMPLATE_EXPO_DR);
    LayoutElement &e = Model.layout.elements[0];
    ELEM_SET_XY(e, 300, 47);
    ELEM_SET_TYPE(e, ELEM_TOGGLE);
    ELEM_SET_SRC(e, 0x8C);
}

TEST(ModelRecord, RecordsFilledTheSameWayHaveTheSameCrc) {
    // The two passes start from opposite bit patterns, 0x00 and 0xFF. A bit that fill_model leaves
    // unwritten would differ between them and change the CRC.
    memset(&Model, 0x00, sizeof(Model));
    fill_model();
    const uint32_t first = model_crc();
    memset(&Model, 0xFF, sizeof(Model));
    fill_model();
    EXPECT_EQ(model_crc(), first);

    // The same check for the transmitter record: CONFIG_LoadTx must settle every byte, whatever
    // the record held before.
    memset(&Transmitter, 0x00, sizeof(Transmitter));
    CONFIG_LoadTx();
    const uint32_t tx = Crc(&Transmitter, sizeof(Transmitter));
    memset(&Transmitter, 0xFF, sizeof(Transmitter));
    CONFIG_LoadTx();
    EXPECT_EQ(Crc(&Transmitter, sizeof(Transmitter)), tx);
}

TEST(ModelRecord, ChangeDetectionCountsEveryByteOfTheRecord) {
    clear_model(1);
    EXPECT_TRUE(CONFIG_IsModelChanged()); // nothing stored yet
    CONFIG_StoreModelCrc();
    EXPECT_FALSE(CONFIG_IsModelChanged());
    Model.mixers[NUM_MIXERS - 1].beep_latch = 1; // run-time bytes count too
    EXPECT_TRUE(CONFIG_IsModelChanged());
    // Putting the byte back makes the model unchanged again, because the comparison is with the
    // stored CRC and not with a flag set on writing.
    Model.mixers[NUM_MIXERS - 1].beep_latch = 0;
    EXPECT_FALSE(CONFIG_IsModelChanged());
    Model.ground_level = 1; // the last field
    EXPECT_TRUE(CONFIG_IsModelChanged());
    Model.ground_level = 0;
    // With the stored CRC forgotten, even a record restored to its stored contents counts as
    // changed. This also leaves the state that the first check of this test expects.
    CONFIG_ForgetModelCrc();
    EXPECT_TRUE(CONFIG_IsModelChanged());
}

TEST(ModelRecord, CurrentModelIsTheTransmitterSetting) {
    Transmitter.current_model = 9;
    EXPECT_EQ(CONFIG_GetCurrentModel(), 9);
}

// Type names match in any letter case but only as whole words: "Plane" is accepted, "planes" is
// not. Unknown and empty names fall back to heli, while an icon request for type 3, past the known
// types, gives an empty string.
TEST(ModelRecord, ModelTypesAndDefaultIcons) {
    EXPECT_EQ(CONFIG_ParseModelType("heli"), MODELTYPE_HELI);
    EXPECT_EQ(CONFIG_ParseModelType("Plane"), MODELTYPE_PLANE);
    EXPECT_EQ(CONFIG_ParseModelType("MULTI"), MODELTYPE_MULTI);
    EXPECT_EQ(CONFIG_ParseModelType("planes"), MODELTYPE_HELI);
    EXPECT_EQ(CONFIG_ParseModelType("boat"), MODELTYPE_HELI);
    EXPECT_EQ(CONFIG_ParseModelType(""), MODELTYPE_HELI);
    EXPECT_STREQ(CONFIG_GetIcon(MODELTYPE_HELI), "modelico/heli.bmp");
    EXPECT_STREQ(CONFIG_GetIcon(MODELTYPE_PLANE), "modelico/plane.bmp");
    EXPECT_STREQ(CONFIG_GetIcon(MODELTYPE_MULTI), "modelico/multi.bmp");
    EXPECT_STREQ(CONFIG_GetIcon(3), "");
}

TEST(ModelRecord, IconNameIsCutToTheField) {
    clear_model(1);
    CONFIG_ParseIconName(Model.icon, "plane2.bmp");
    EXPECT_STREQ(Model.icon, "modelico/plane2.bmp");
    CONFIG_ParseIconName(Model.icon, "a-very-long-file-name.bmp");
    // The limit covers the folder prefix as well. With a 24-byte field, 23 characters remain: 9
    // for "modelico/" and 14 of the file name, giving "modelico/a-very-long-fi".
    EXPECT_EQ(strlen(Model.icon), MODEL_ICON_LEN - 1u);
    EXPECT_EQ(std::string(Model.icon),
              std::string("modelico/a-very-long-file-name.bmp").substr(0, MODEL_ICON_LEN - 1));
}

TEST(ModelRecord, CurrentIconFallsBackForMissingFiles) {
    // Must be a writable array, since mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/qv_model_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Icon paths are relative, so the working directory decides which files are found.
    ASSERT_EQ(chdir(dir), 0);
    std::filesystem::create_directory("modelico");
    fclose(fopen("modelico/mine.bmp", "w"));

    clear_model(1);
    Model.type = MODELTYPE_MULTI;
    // No icon has been named since the reset, so the type's default is returned, although this
    // directory holds no multi.bmp.
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "modelico/multi.bmp");
    CONFIG_ParseIconName(Model.icon, "mine.bmp");
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "modelico/mine.bmp");
    CONFIG_ParseIconName(Model.icon, "gone.bmp");
    // A named icon whose file is missing gives the general placeholder, not the default of the
    // model type.
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "media/noicon.bmp");
    // A full field without a terminator is read as its 24 characters.
    memset(Model.icon, 'x', MODEL_ICON_LEN);
    EXPECT_STREQ(CONFIG_GetCurrentIcon(), "media/noicon.bmp");

    std::filesystem::remove_all(dir);
}

TEST(MixerRecords, InitMixerDefaultLimitAndNames) {
    Mixer m;
    // A known nonzero fill makes untouched fields recognisable: flags must still read 0xF7
    // afterwards.
    memset(&m, 0xF7, sizeof(m));
    MIXER_InitMixer(&m, 4);
    // Sources count from 1 here while channels count from 0, so channel 4 gets source 5.
    EXPECT_EQ(m.src, 5);
    EXPECT_EQ(m.dest, 4);
    EXPECT_EQ(m.sw, 0);
    EXPECT_EQ(m.scalar, 100);
    EXPECT_EQ(m.offset, 0);
    EXPECT_EQ(m.curve.type, CURVE_EXPO);
    EXPECT_TRUE(all_bytes(m.curve.points, sizeof(m.curve.points), 0));
    EXPECT_EQ(m.curve.smooth, 1); // left as it was
    EXPECT_EQ(m.flags, 0xF7);

    Limit l;
    memset(&l, 0x33, sizeof(l));
    MIXER_SetDefaultLimit(&l);
    EXPECT_EQ(l.max, 150);
    EXPECT_EQ(l.min, 150);
    EXPECT_EQ(l.scalar, 100);
    EXPECT_EQ(l.scalar_neg, 0);
    // Speed keeps the fill byte, so callers must set it themselves.
    EXPECT_EQ(l.speed, 0x33);

    const char *templates[] = {"None", "Simple", "Expo&DR", "Complex", "Cyclic1", "Cyclic2", "Cyclic3"};
    for (unsigned t = 0; t < std::size(templates); t++)
        EXPECT_STREQ(MIXER_TemplateName(t), templates[t]);
    // Out-of-range values differ between the two lookups: a template gives "Unknown", a swash type
    // an empty string.
    EXPECT_STREQ(MIXER_TemplateName(7), "Unknown");
    const char *swash[] = {"None", "120", "120X", "140", "90"};
    for (unsigned t = 0; t < std::size(swash); t++)
        EXPECT_STREQ(MIXER_SwashType(t), swash[t]);
    EXPECT_STREQ(MIXER_SwashType(5), "");

    clear_model(1);
    MIXER_SetTemplate(25, TEMPLATE_CYCLIC3);
    EXPECT_EQ(MIXER_GetTemplate(25), TEMPLATE_CYCLIC3);
    MIXER_SetTemplate(26, TEMPLATE_SIMPLE); // beyond the channels: ignored
    EXPECT_EQ(MIXER_GetTemplate(26), TEMPLATE_NONE);
    // Both getters return the arrays inside Model, so writing through the pointers edits the live
    // model.
    EXPECT_EQ(MIXER_GetAllMixers(), Model.mixers);
    EXPECT_EQ(MIXER_GetAllTrims(), Model.trims);
}

TEST(MixerRecords, LayoutElementFields) {
    LayoutElement e{};
    EXPECT_FALSE(ELEM_USED(e));
    // 511 is the largest value that fits the 9 bits of x. With y at 0, it also shows that one
    // nonzero coordinate is enough to make a slot used.
    ELEM_SET_XY(e, 511, 0);
    ELEM_SET_TYPE(e, ELEM_TXPOWER);
    ELEM_SET_SRC(e, 200);
    EXPECT_TRUE(ELEM_USED(e));
    EXPECT_EQ(ELEM_X(e), 511u);
    EXPECT_EQ(ELEM_Y(e), 0u);
    EXPECT_EQ(ELEM_TYPE(e), unsigned{ELEM_TXPOWER});
    EXPECT_EQ(ELEM_SRC(e), 200u);
    // Setting a position must clear the old bits first, or x would still read 511, and must leave
    // type and source alone.
    ELEM_SET_XY(e, 0, 300);
    EXPECT_EQ(ELEM_X(e), 0u);
    EXPECT_EQ(ELEM_Y(e), 300u);
    EXPECT_EQ(ELEM_TYPE(e), unsigned{ELEM_TXPOWER});
    // Fixes the packing: x from bit 0, y from bit 9, type from bit 18 and source from bit 24. Here
    // x adds nothing and y adds 300 * 512 = 153600.
    EXPECT_EQ(ELEM_WORD(e), (300u << 9) | (8u << 18) | (200u << 24));
    ELEM_SET_XY(e, 0, 0);
    EXPECT_FALSE(ELEM_USED(e)); // kind and source do not make a slot used
}

} // namespace
