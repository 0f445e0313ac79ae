// The model file: every section kind written and read back to the same record, the exact text of
// the writer, tolerant reading, templates and layouts, and writes that never damage the old file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_tree.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/misc.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/protocol.h"
#include "firmware/telemetry.h"
#include "model_stand_ins.h"

namespace {

class ModelFile : public ::testing::Test {
  protected:
    FileTree tree;
    void SetUp() override {
        Transmitter = {};
        Transmitter.mode = MODE_2;
        Transmitter.ignored_inputs = 0; // every switch fitted
        Transmitter.current_model = 1;
        // All four radio modules fitted, each with a power amplifier.
        for (int m = 0; m < 4; m++)
            Transmitter.module_enable[m] = {0xAAAAAAAA, 1u << m};
        Transmitter.module_has_pa = 0x0F;
    }
    // Reads `text` as model 1 (from a fresh record).
    static void read_model(const std::string &text) {
        FileTree::write("models/model1.ini", text);
        CONFIG_ReadModel(1);
    }
    // Parses `text` with the model reader on top of a cleared model; the parser's result.
    static int parse(const std::string &text) {
        FileTree::write("t.ini", text);
        clear_model(1);
        return CONFIG_ParseModelFile("t.ini");
    }
};

bool same(const ModelRecord &a, const ModelRecord &b) { return memcmp(&a, &b, sizeof a) == 0; }

Mixer rule(uint8_t src, uint8_t dest) {
    Mixer m{};
    m.src = src;
    m.dest = dest;
    m.scalar = 100;
    MIXER_SET_APPLY_TRIM(m, true);
    return m;
}

void put_element(int slot, unsigned type, unsigned x, unsigned y, unsigned src, uint8_t e0 = 0,
                 uint8_t e1 = 0, uint8_t e2 = 0) {
    LayoutElement &e = Model.layout.elements[slot];
    ELEM_SET_XY(e, x, y);
    ELEM_SET_TYPE(e, type);
    ELEM_SET_SRC(e, src);
    e.extra[0] = e0;
    e.extra[1] = e1;
    e.extra[2] = e2;
}

// A model that uses every section and every kind of value the file can hold.
void build_full_model() {
    clear_model(1);
    strcpy(Model.name, "Everything 450");
    strcpy(Model.icon, "modelico/heli450.bmp");
    Model.type = MODELTYPE_PLANE;
    Model.permanent_timer = 123456;
    Model.mixer_mode = MIXER_STANDARD;
    Model.protocol = 6; // DSMX, whose options are all lists
    PROTOCOL_Load(1);
    Model.num_channels = 8;
    Model.fixed_id = 987654;
    Model.ground_level = -12;
    Model.tx_power = TXPOWER_30mW;
    Model.proto_opts[0] = 1; // Telemetry On
    Model.proto_opts[1] = 1; // OrangeRx Yes
    Model.proto_opts[3] = 1; // F.Log filter On

    // Mixers, ordered by destination, with every curve and mux type between them.
    int n = 0;
    for (int type = CURVE_NONE; type <= CURVE_MAX; type++) {
        Mixer m = rule(static_cast<uint8_t>(1 + type % 6), static_cast<uint8_t>(type / 4));
        m.curve.type = static_cast<uint8_t>(type);
        const unsigned points = CURVE_NumPoints(m.curve);
        for (unsigned p = 0; p < points; p++)
            m.curve.points[p] = static_cast<int8_t>(static_cast<int>(p * 17) - 100);
        m.curve.smooth = type >= CURVE_3POINT && type % 2;
        MIXER_SET_MUX(m, static_cast<unsigned>(type % (MUX_LAST + 1)));
        Model.mixers[n++] = m;
    }
    Mixer special = rule(MIXER_SET_SRC_INV(SOURCE_THR, true), 5);
    special.sw = MIXER_SET_SRC_INV(12, true); // !SW A1
    special.scalar = -75;
    special.offset = 12;
    MIXER_SET_APPLY_TRIM(special, false);
    Model.mixers[n++] = special;
    Model.mixers[n++] = rule(SOURCE_FIRST_PPM + 2, 7);                        // PPM3 on Ch8
    Model.mixers[n++] = rule(SOURCE_FIRST_VIRT, 9);                           // Virt1 on Ch10
    Model.mixers[n++] = rule(SOURCE_FIRST_CHANNEL + 1, NUM_OUT_CHANNELS);     // Ch2 on Virt1
    Model.mixers[n++] = rule(SOURCE_FIRST_CHANNEL + 2, NUM_OUT_CHANNELS + 9); // Ch3 on Virt10

    // Limits with every field off its default.
    Limit &l = Model.limits[2];
    l.flags = LIMIT_REVERSE | LIMIT_FAILSAFE_EN;
    l.safetysw = 8; // HOLD1
    l.safetyval = -110;
    l.max = 120;
    l.min = 90;
    l.scalar = 80;
    l.scalar_neg = 70;
    l.failsafe = -100;
    l.speed = 30;
    l.subtrim = -55;
    Model.limits[15].max = 100;
    // Every channel that carries rules has a template (rules of other channels are dropped).
    Model.templates[0] = TEMPLATE_EXPO_DR;
    Model.templates[1] = TEMPLATE_COMPLEX;
    Model.templates[2] = TEMPLATE_COMPLEX;
    Model.templates[3] = TEMPLATE_SIMPLE;
    Model.templates[5] = TEMPLATE_SIMPLE;
    Model.templates[7] = TEMPLATE_SIMPLE;
    Model.templates[9] = TEMPLATE_COMPLEX;
    Model.templates[NUM_OUT_CHANNELS] = TEMPLATE_SIMPLE;
    Model.templates[NUM_OUT_CHANNELS + 9] = TEMPLATE_COMPLEX;
    Model.templates[11] = TEMPLATE_CYCLIC2; // a channel with a template and no rules
    strcpy(Model.virtname[0], "PITCHCRV");
    strcpy(Model.virtname[3], "NineChars");

    // Trims: sticks by stick name, a channel, a switch with values per position.
    const uint8_t trim_src[NUM_TRIMS] = {1, 2, 3, 4, SOURCE_FIRST_CHANNEL + 5, 5};
    for (int t = 0; t < NUM_TRIMS; t++) {
        Model.trims[t].src = trim_src[t];
        Model.trims[t].pos = static_cast<uint8_t>(2 * t + 2);
        Model.trims[t].neg = static_cast<uint8_t>(2 * t + 1);
    }
    Model.trims[1].step = 10;
    Model.trims[2].step = TRIM_3POS;
    Model.trims[3].sw = 11; // SW A
    for (int i = 0; i < NUM_TRIM_ENTRIES; i++)
        Model.trims[3].value[i] = static_cast<int8_t>(i * 25 - 50);
    Model.trims[5].neg = 0;

    Model.swash_type = SWASH_120X;
    Model.swash_invert = SWASH_INV_ELEVATOR | SWASH_INV_COLLECTIVE;
    Model.swash_mix[0] = 70;
    Model.swash_mix[2] = 45;

    Model.timers[0] = {SOURCE_THR, 0, 300, 0, TIMER_COUNTDOWN};
    Model.timers[1] = {MIXER_SET_SRC_INV(7, true), 14, 0, 0, TIMER_STOPWATCH};
    Model.timers[2] = {0, 0, 0, 3600000, TIMER_PERMANENT};
    Model.timers[3] = {9, 0, 45, 0, TIMER_COUNTDOWN_PROP};

    Model.telem_alarm[0] = 1;
    Model.telem_alarm_val[0] = 3700;
    Model.telem_alarm[4] = 3;
    Model.telem_alarm_val[4] = -20;
    Model.telem_alarm_above = 1u << 4;

    Model.datalog.enable = MIXER_SET_SRC_INV(25, true);
    Model.datalog.rate = 3;
    for (unsigned v : {0u, 5u, 62u, 92u, 126u, 129u})
        Model.datalog.source[v / 8] |= static_cast<uint8_t>(1u << (v % 8));

    Model.safety[0] = SAFE_MIN;
    Model.safety[SOURCE_THR] = SAFE_MIN;
    Model.safety[8] = SAFE_ZERO;
    Model.safety[SOURCE_FIRST_CHANNEL + 4] = SAFE_MAX;

    Model.ppmin_mode = PPMIN_CHANNEL;
    Model.num_ppmin = 6;
    Model.ppmin_centerpw = 1520;
    Model.ppmin_deltapw = 450;
    Model.train_sw = 10;
    Model.ppm_map[0] = 0;
    Model.ppm_map[3] = 15;

    int s = 0;
    put_element(s++, ELEM_SMALLBOX, 1, 2, 2);            // Timer2
    put_element(s++, ELEM_BIGBOX, 64, 10, 6);            // telemetry id 2
    put_element(s++, ELEM_BIGBOX, 64, 30, 63);           // Ch1
    put_element(s++, ELEM_SMALLBOX, 64, 40, 0);          // no source
    put_element(s++, ELEM_TOGGLE, 100, 50, 11, 3, 4, 5); // three-position switch keeps all icons
    put_element(s++, ELEM_TOGGLE, 110, 50, 7, 1, 2);     // two-position switch
    put_element(s++, ELEM_BAR, 5, 60, 3);                // Ch3
    put_element(s++, ELEM_VTRIM, 0, 20, 2);
    put_element(s++, ELEM_HTRIM, 20, 511, 6);
    put_element(s++, ELEM_MODELICO, 511, 1, 0);
    put_element(s++, ELEM_BATTERY, 90, 0, 0);
    put_element(s++, ELEM_TXPOWER, 80, 0, 0);
    Model.layout.quickpage[0] = 15;
    Model.layout.quickpage[3] = 28;
    // The mixer list as reading leaves it: packed, the free entries cleared.
    MIXER_SetMixers(nullptr, 0);
}

} // namespace

TEST_F(ModelFile, EverySectionKindRoundTrips) {
    build_full_model();
    // Reading a standard-mode model puts its rules in the standard shape; a model already in that
    // shape reads back unchanged.
    STDMIXER_Preset();
    const ModelRecord written = Model;
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    read_model(FileTree::read("models/model1.ini"));
    EXPECT_TRUE(same(Model, written)) << FileTree::read("models/model1.ini");
    EXPECT_EQ(Crc(&Model, sizeof Model), Crc(&written, sizeof written));
    EXPECT_FALSE(CONFIG_IsModelChanged());
    // The file reads without a single rejected line.
    EXPECT_EQ(parse(FileTree::read("models/model1.ini")), 0);
}

TEST_F(ModelFile, WriterTextIsExact) {
    clear_model(1);
    strcpy(Model.name, "Trainer");
    Model.type = MODELTYPE_PLANE;
    Model.protocol = 5; // DSM2
    Model.tx_power = TXPOWER_100mW;
    Model.mixers[0] = rule(SOURCE_AIL, 0);
    Model.mixers[1] = rule(SOURCE_THR, 2);
    Model.mixers[1].curve.type = CURVE_EXPO;
    Model.mixers[1].curve.points[0] = 30;
    Model.mixers[1].curve.points[1] = -30;
    Model.limits[2].flags = LIMIT_REVERSE;
    Model.limits[2].min = 100;
    Model.trims[0] = {SOURCE_AIL, 8, 7, 1, 0, {}};
    Model.safety[0] = SAFE_MIN;
    put_element(0, ELEM_BIGBOX, 2, 11, 1);
    put_element(1, ELEM_VTRIM, 59, 10, 1);
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    EXPECT_EQ(FileTree::read("models/model1.ini"), "name=Trainer\n"
                                                   "mixermode=Advanced\n"
                                                   "type=plane\n"
                                                   "[radio]\n"
                                                   "protocol=DSM2\n"
                                                   "tx_power=100mW\n"
                                                   "\n"
                                                   "[mixer]\n"
                                                   "src=AIL\n"
                                                   "dest=Ch1\n"
                                                   "\n"
                                                   "[channel3]\n"
                                                   "reverse=1\n"
                                                   "min=-100\n"
                                                   "[mixer]\n"
                                                   "src=THR\n"
                                                   "dest=Ch3\n"
                                                   "curvetype=expo\n"
                                                   "points=30,-30\n"
                                                   "\n"
                                                   "[trim1]\n"
                                                   "src=RIGHT_H\n"
                                                   "pos=TRIMRH+\n"
                                                   "neg=TRIMRH-\n"
                                                   "[datalog]\n"
                                                   "switch=None\n"
                                                   "rate=1 sec\n"
                                                   "[safety]\n"
                                                   "Auto=min\n"
                                                   "[gui-128x64]\n"
                                                   "Big-box=2,11,Timer1\n"
                                                   "V-trim=59,10,1\n");
    EXPECT_FALSE(FileTree::exists("models/model1.tmp"));
}

// Values a page can leave in the model that the file has no line for, and standard-mixer rule sets
// that reading puts in the standard shape again: written, read and written again, each gives the
// same text, and the record reads back as written where the file can hold it.
TEST_F(ModelFile, WrittenModelReadsBackToTheSameText) {
    constexpr uint8_t HOLD0 = 7, HOLD1 = 8, FMODE0 = 9, FMODE1 = 10, SWA1 = 12, SWA2 = 13;
    constexpr uint8_t INV = SOURCE_INVERTED, PITCH = NUM_OUT_CHANNELS + 2; // Virt3
    struct Case {
        const char *what;
        std::vector<uint8_t> pitch_switches; // the pitch rules of a standard model, if any
        void (*change)();                    // what a page left in the model
        const char *never_written;           // a line the writer must not write
        void (*as_read)(ModelRecord &);      // the record as the file gives it back
    };
    const Case cases[] = {
        {"quick pages that read None",
         {},
         [] {
             put_element(0, ELEM_BATTERY, 90, 1, 0);
             Model.layout.quickpage[0] = PAGEID_MENU;
             Model.layout.quickpage[2] = PAGEID_TIMER;
         },
         "quickpage1=",
         [](ModelRecord &m) { m.layout.quickpage[0] = 0; }},
        {"a fail-safe value kept while fail-safe is off",
         {},
         [] { Model.limits[7].failsafe = 40; },
         "[channel8]",
         [](ModelRecord &m) { m.limits[7].failsafe = 0; }},
        {"names with white space at the ends and a comment mark",
         {},
         [] {
             strcpy(Model.name, " Quad 250 ");
             strcpy(Model.virtname[1], "Pit ;ch");
         },
         "name= ",
         [](ModelRecord &m) {
             memset(m.name, 0, sizeof m.name);
             strcpy(m.name, "Quad 250");
             memset(m.virtname[1], 0, sizeof m.virtname[1]);
             strcpy(m.virtname[1], "Pit");
         }},
        {"inverted none as a switch or source",
         {},
         [] {
             Model.limits[2].safetysw = INV;
             Model.datalog.enable = INV;
             Model.timers[0].src = INV;
             Model.timers[1] = {SOURCE_THR, INV, 0, 0, TIMER_STOPWATCH};
         },
         "!None",
         [](ModelRecord &m) {
             m.limits[2].safetysw = m.datalog.enable = m.timers[0].src = m.timers[1].resetsrc = 0;
         }},
        {"layout elements that show nothing yet",
         {},
         [] {
             put_element(0, ELEM_VTRIM, 1, 10, 0);
             put_element(1, ELEM_HTRIM, 10, 60, 0);
             put_element(2, ELEM_BAR, 120, 10, 0);
             put_element(3, ELEM_TOGGLE, 100, 20, 0, 1, 2, 3);
             put_element(4, ELEM_SMALLBOX, 60, 20, 0);
         },
         "SW H1",
         nullptr},
        {"sources a layout element cannot have, the editor's delete marker among them",
         {},
         [] {
             for (unsigned kind = 0; kind <= ELEM_LAST; kind++)
                 put_element(static_cast<int>(kind), kind, 10, 1 + kind, 255);
             put_element(ELEM_LAST + 1, ELEM_VTRIM, 20, 1, NUM_TRIMS + 1);
             put_element(ELEM_LAST + 2, ELEM_BAR, 20, 2, NUM_SOURCES - 29);
         },
         ",255",
         [](ModelRecord &m) {
             for (unsigned i = 0; i <= ELEM_LAST + 2; i++)
                 ELEM_SET_SRC(m.layout.elements[i], 0);
         }},
        {"hold on the fly-mode switch", {0, HOLD1, HOLD0 | INV}, nullptr, nullptr, nullptr},
        {"hold on another switch", {0, FMODE1, FMODE0 | INV}, nullptr, nullptr, nullptr},
        {"three positions without hold", {0, SWA1, SWA2}, nullptr, nullptr, nullptr},
        {"three positions with hold", {0, SWA1, SWA2, FMODE0 | INV}, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear_model(1);
        strcpy(Model.name, "Round trip");
        Model.protocol = 6; // DSMX
        PROTOCOL_Load(1);
        if (!c.pitch_switches.empty()) {
            Model.mixer_mode = MIXER_STANDARD;
            Model.templates[PITCH] = TEMPLATE_COMPLEX;
            for (size_t i = 0; i < c.pitch_switches.size(); i++) {
                Model.mixers[i] = rule(SOURCE_THR, PITCH);
                Model.mixers[i].sw = c.pitch_switches[i];
                Model.mixers[i].scalar = static_cast<int8_t>(10 * i);
            }
        }
        if (c.change) c.change();
        MIXER_SetMixers(nullptr, 0);
        ModelRecord expected = Model;
        if (c.as_read) c.as_read(expected);

        ASSERT_EQ(CONFIG_WriteModel(1), 1);
        const std::string text = FileTree::read("models/model1.ini");
        if (c.never_written) EXPECT_EQ(text.find(c.never_written), std::string::npos) << text;
        CONFIG_ReadModel(1);
        EXPECT_TRUE(same(Model, expected)) << text;
        ASSERT_EQ(CONFIG_WriteModel(1), 1);
        EXPECT_EQ(FileTree::read("models/model1.ini"), text);
    }
}

TEST_F(ModelFile, ToleratesOrderCaseLegacyNamesAndUnknownWords) {
    read_model("[channel2]\ntemplate=simple\n[Channel4]\nTemplate=Complex\n[virtchan2]\ntemplate=SIMPLE\n"
               "[GUI-128x64]\n"
               "big-BOX=10,20,Ch1\n"
               "[Mixer]\n"
               "SRC=!thr\n"
               "Dest=ch4\n"
               "switch=DR\n"
               "muxtype=sideways\n"
               "curvetype=wobbly\n"
               "src=Left_V\n"
               "dest=Ch2\n"
               "src=rud dr0\n"
               "dest=Virt2\n"
               "[RADIO]\n"
               "Protocol=dsmx\n"
               "tx_power=huge\n"
               "[channel17]\n"
               "max=1\n"
               "[swash]\n"
               "type=135\n"
               "[timer2]\n"
               "type=hourglass\n"
               "src=SW_B2\n"
               "[ppm-in]\n"
               "mode=Channel\n"
               "map1=Ch5\n"
               "map2=AIL\n"
               "[channel4]\n"
               "failsafe=-40\n"
               "failsafe=OFF\n"
               "[bogus]\n"
               "x=1\n"
               "NAME=late name\n");
    EXPECT_STREQ(Model.name, "Model1"); // "NAME" came inside a section: not the global key
    EXPECT_EQ(Model.protocol, 6u);
    EXPECT_EQ(Model.tx_power, TXPOWER_100uW);
    // Reading leaves the rules ordered by destination.
    EXPECT_EQ(Model.mixers[0].src, SOURCE_ELE);
    EXPECT_EQ(Model.mixers[0].dest, 1);
    EXPECT_EQ(Model.mixers[1].src, 0x83);
    EXPECT_EQ(Model.mixers[1].dest, 3);
    EXPECT_EQ(Model.mixers[1].sw, 8);
    EXPECT_EQ(MIXER_MUX(Model.mixers[1]), MUX_REPLACE);
    EXPECT_EQ(Model.mixers[1].curve.type, CURVE_NONE);
    EXPECT_EQ(Model.mixers[2].src, 7);
    EXPECT_EQ(Model.mixers[2].dest, NUM_OUT_CHANNELS + 1);
    EXPECT_EQ(Model.swash_type, SWASH_NONE);
    EXPECT_EQ(Model.timers[1].type, TIMER_STOPWATCH);
    EXPECT_EQ(Model.timers[1].src, 16);
    EXPECT_EQ(Model.ppm_map[0], 4);
    EXPECT_EQ(Model.ppm_map[1], -1); // an input is no channel
    EXPECT_EQ(Model.limits[3].failsafe, -40);
    EXPECT_EQ(Model.limits[3].flags & LIMIT_FAILSAFE_EN, 0);
    EXPECT_EQ(ELEM_TYPE(Model.layout.elements[0]), unsigned{ELEM_BIGBOX});
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[0]), 63u);
    EXPECT_EQ(ELEM_X(Model.layout.elements[0]), 10u);
    EXPECT_EQ(ELEM_Y(Model.layout.elements[0]), 20u);
}

TEST_F(ModelFile, ReportedLines) {
    struct Case {
        const char *text;
        int line;
    } cases[] = {
        {"[channel17]\nmax=1\n", 0},
        {"[channel0]\nmax=1\n", 2},
        {"[channel]\nmax=1\n", 2},
        {"[trim7]\nsrc=AIL\n", 0},
        {"[mixer]\ndest=Ch1\n", 2}, // no rule started
        {"[mixer]\nsrc=AIL\ndest=AIL\n", 3},
        {"[mixer]\nsrc=AIL\ndest=Ch17\nscalar=5\n", 3}, // the rule is freed: nothing for scalar
        {"[mixer]\nsrc=!None\ndest=Ch1\n", 3},          // no source starts no rule
        {"type=boat\n", 1},
        {"[radio]\nprotocol=Nonesuch\n", 0}, // other names are ignored
        {"[safety]\nAIL=min\n!AIL=max\nELE=sometimes\nauto=zero\n", 3},
        {"[telemalarm1]\nsource=Volt2\nsource=Pressure\n", 3},
        {"[protocol_opts]\nAnything=1\n", 0}, // the protocol has no options
        {"[datalog]\nsource=Nothing\ncolour=red\n", 0},
        {"[ppm-in]\nnum_channels=64\n", 2},
        {"[ppm-in]\ncenterpw=0\ndeltapw=400\n", 2},
        {"[elsewhere]\nk=v\n", 2},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parse(c.text), c.line) << c.text;
}

TEST_F(ModelFile, ProtocolOptionsByLabel) {
    // A numeric option takes the number; an unknown label is reported.
    EXPECT_EQ(parse("[radio]\nprotocol=WFLY\n[protocol_opts]\nFREQ-fine=-17\nColour=1\n"), 5);
    EXPECT_EQ(Model.proto_opts[0], -17);
    // List options take the position of their text; an unknown text leaves the option.
    EXPECT_EQ(
        parse("[radio]\nprotocol=DSMX\n[protocol_opts]\ntelemetry=ON\nOrangeRx=maybe\nf.log_filter=on\n"), 0);
    EXPECT_EQ(Model.proto_opts[0], 1);
    EXPECT_EQ(Model.proto_opts[1], 0);
    EXPECT_EQ(Model.proto_opts[3], 1);
    // Written back by label and text.
    strcpy(Model.name, "Opts");
    ASSERT_EQ(CONFIG_WriteModel(5), 1);
    EXPECT_NE(FileTree::read("models/model5.ini")
                  .find("[protocol_opts]\nTelemetry=On\nOrangeRx=No\nHighSpeed=Off\nF.Log filter=On\n\n"),
              std::string::npos);
}

TEST_F(ModelFile, IconIsAPlainFileNameOnly) {
    struct Case {
        const char *value;
        const char *icon;
    } cases[] = {
        {"heli450.bmp", "modelico/heli450.bmp"},
        {"../../etc/passwd", ""},
        {"sub/x.bmp", ""},
        {"..", ""},
        {"a\\b.bmp", ""},
        {"fifteen_chars.b", ""}, // would not fit the field whole
    };
    for (const Case &c : cases) {
        read_model(std::string("icon=") + c.value + "\n");
        EXPECT_STREQ(Model.icon, c.icon) << c.value;
    }
}

// Every source the layout editor offers each element kind comes back from the file as it was
// written, the element with it; a telemetry value that the protocol's family cannot name comes back
// as none, and the box stays.
TEST_F(ModelFile, EveryLayoutSourceReadsBack) {
    constexpr unsigned LAST_BOX = 88;                 // Virt10
    std::vector<std::pair<unsigned, unsigned>> elems; // kind, source
    for (unsigned src = 0; src <= LAST_BOX; src++)
        elems.push_back({ELEM_BIGBOX, src});
    unsigned sw = 0;
    do {
        elems.push_back({ELEM_TOGGLE, sw});
        sw = INPUT_SelectAbbrevSource(sw, 1);
    } while (sw != elems.back().second);
    for (unsigned src = 0; src <= NUM_SOURCES - 30u; src++) // Ch1 .. PPM8
        elems.push_back({ELEM_BAR, src});
    for (unsigned src = 0; src <= NUM_TRIMS; src++)
        elems.push_back({ELEM_HTRIM, src});
    for (unsigned protocol : {0u, 6u /* DSMX */, 14u /* Frsky */}) {
        clear_model(1);
        strcpy(Model.name, "Layout");
        Model.protocol = static_cast<uint8_t>(protocol);
        Model.tx_power = TXPOWER_150mW;
        PROTOCOL_Load(1);
        for (const auto &[kind, src] : elems) {
            SCOPED_TRACE(testing::Message()
                         << "protocol " << protocol << ", kind " << kind << ", source " << src);
            memset(&Model.layout, 0, sizeof Model.layout);
            put_element(0, kind, 30, 20, src, 1, 2);
            ASSERT_EQ(CONFIG_WriteModel(1), 1);
            const std::string text = FileTree::read("models/model1.ini");
            CONFIG_ReadModel(1);
            const LayoutElement &e = Model.layout.elements[0];
            ASSERT_TRUE(ELEM_USED(e)) << text;
            EXPECT_EQ(ELEM_TYPE(e), kind);
            char name[TELEM_NAME_LEN];
            const bool unnamed =
                kind == ELEM_BIGBOX && src > 4 && src < 63 && !*TELEMETRY_Name(name, src - 4);
            EXPECT_EQ(ELEM_SRC(e), unnamed ? 0 : src) << text;
            ASSERT_EQ(CONFIG_WriteModel(1), 1);
            EXPECT_EQ(FileTree::read("models/model1.ini"), text);
        }
    }
}

TEST_F(ModelFile, IntegerListsAndLayoutLines) {
    parse("[mixer]\nsrc=AIL\ncurvetype=7point\npoints=1,-2,3-,200,-300,x,7\n"
          "src=ELE\npoints=\n"
          "[trim1]\nvalue=5,,6\n");
    const int8_t want[] = {1, -2, -3, 127, -127, 0};
    EXPECT_EQ(memcmp(Model.mixers[0].curve.points, want, sizeof want), 0);
    EXPECT_EQ(Model.mixers[1].curve.points[0], 0);
    EXPECT_EQ(Model.trims[0].value[0], 5);
    EXPECT_EQ(Model.trims[0].value[1], 0);
    EXPECT_EQ(Model.trims[0].value[2], 6);

    FileTree::write("layout/x.ini", "[gui-128x64]\n"
                                    "Toggle=1,2,3,4,SW A\n"  // four numbers: ignored
                                    "Toggle=1,2,3,4,5\n"     // no switch name: ignored
                                    "Bargraph=3,4,AIL\n"     // not a channel: ignored
                                    "V-trim=5,6,9\n"         // no such trim: ignored
                                    "H-trim=5,6,-1\n"        // no such trim: ignored
                                    "Model=600,1\n"          // beyond the 9-bit coordinates
                                    "Small-box=0,0,Timer1\n" // would read as a free slot
                                    "Wheel=1,1\n"            // no such element
                                    "Toggle=7,8,1,2,3,sw_b\n"
                                    "Bargraph=9,10,Ch16\n"
                                    "quickpage2=model setup\n"
                                    "quickpage5=Timers\n"
                                    "[gui-320x240]\n"
                                    "Battery=1,1\n"
                                    "quickpage1=Timers\n");
    EXPECT_TRUE(CONFIG_ReadLayout("layout/x.ini"));
    const LayoutElement &t = Model.layout.elements[0];
    EXPECT_EQ(ELEM_TYPE(t), unsigned{ELEM_TOGGLE});
    EXPECT_EQ(ELEM_SRC(t), 14u);
    EXPECT_EQ(t.extra[0], 1);
    EXPECT_EQ(t.extra[2], 3);
    EXPECT_EQ(ELEM_TYPE(Model.layout.elements[1]), unsigned{ELEM_BAR});
    EXPECT_EQ(ELEM_SRC(Model.layout.elements[1]), 16u);
    EXPECT_FALSE(ELEM_USED(Model.layout.elements[2]));
    EXPECT_EQ(Model.layout.quickpage[0], 15);
    EXPECT_EQ(Model.layout.quickpage[1], 14);
    EXPECT_FALSE(CONFIG_ReadLayout("layout/missing.ini"));
    EXPECT_FALSE(ELEM_USED(Model.layout.elements[0]));
}

TEST_F(ModelFile, PpmMapFollowsTheModeReadBeforeIt) {
    parse("[ppm-in]\nmode=channel\nmap1=Ch5\n");
    EXPECT_EQ(Model.ppm_map[0], 4);
    parse("[ppm-in]\nmap1=Ch5\nmode=channel\n");
    EXPECT_EQ(Model.ppm_map[0], 35);
}

TEST_F(ModelFile, MissingFileGivesANamedDefaultModelWithTheDefaultLayout) {
    FileTree::write("layout/default.ini", "[gui-128x64]\nBattery=102,1\n");
    CONFIG_ReadModel(3);
    EXPECT_EQ(Transmitter.current_model, 3);
    EXPECT_STREQ(Model.name, "Model3");
    EXPECT_EQ(ELEM_TYPE(Model.layout.elements[0]), unsigned{ELEM_BATTERY});
    EXPECT_TRUE(CONFIG_IsModelChanged()); // named after the CRC was taken
    CONFIG_SaveModelIfNeeded();
    EXPECT_NE(FileTree::read("models/model3.ini").find("name=Model3\n"), std::string::npos);
}

TEST_F(ModelFile, ResetReadsTheDefaultModelUnderTheCurrentNumber) {
    FileTree::write("models/default.ini", "name=Default\n[radio]\nprotocol=ZARO\n");
    Transmitter.current_model = 4;
    CONFIG_ResetModel();
    EXPECT_EQ(Transmitter.current_model, 4);
    EXPECT_STREQ(Model.name, "Model4");
    EXPECT_EQ(Model.protocol, 1u);
}

TEST_F(ModelFile, TemplatesLayOverTheModel) {
    read_model("name=Mine\n[radio]\nprotocol=DSMX\n[channel1]\nreverse=1\n[mixer]\nsrc=AIL\ndest=Ch1\n");
    FileTree::write("template/heli.ini", "name=Ignored\n[mixer]\nsrc=ELE\ndest=Ch2\n[swash]\ntype=120\n");
    FileTree::write("template/bad.ini", "[mixer]\nsrc=THR\ndest=Ch3\njunk\n");
    FileTree::write("template/readme.txt", "x");
    EXPECT_TRUE(CONFIG_ReadTemplate("heli.ini"));
    EXPECT_EQ(Model.protocol, 6u);
    EXPECT_EQ(Model.limits[0].flags, LIMIT_REVERSE); // kept
    EXPECT_EQ(Model.mixers[0].src, SOURCE_ELE);
    EXPECT_EQ(Model.mixers[1].src, 0);
    EXPECT_EQ(Model.swash_type, SWASH_120);
    EXPECT_FALSE(CONFIG_ReadTemplate("bad.ini"));
    EXPECT_EQ(Model.mixers[0].src, SOURCE_THR); // what was read before the fault stays
    EXPECT_FALSE(CONFIG_ReadTemplate("missing.ini"));
    // Two .ini entries in listing order; the third does not exist.
    EXPECT_EQ(CONFIG_ReadTemplateByIndex(3), 0);
    int good = CONFIG_ReadTemplateByIndex(1) + CONFIG_ReadTemplateByIndex(2);
    EXPECT_EQ(good, 1);
}

TEST_F(ModelFile, CrashOrFullDiskNeverDamagesTheOldFile) {
    build_full_model();
    ASSERT_EQ(CONFIG_WriteModel(1), 1);
    const std::string old_text = FileTree::read("models/model1.ini");
    Model.num_channels = 12;
    for (rlim_t limit = 0; limit < old_text.size(); limit += 97) {
        for (bool kill : {true, false}) {
            const int status = FileTree::run_limited([] { return CONFIG_WriteModel(1); }, limit, kill);
            EXPECT_EQ(status, kill ? -1 : 0) << limit;
            EXPECT_EQ(FileTree::read("models/model1.ini"), old_text)
                << limit << (kill ? " killed" : " failed");
        }
    }
    EXPECT_FALSE(FileTree::exists("models/model1.tmp"));
    EXPECT_EQ(FileTree::run_limited([] { return CONFIG_WriteModel(1); }, RLIM_INFINITY, false), 1);
    EXPECT_NE(FileTree::read("models/model1.ini").find("num_channels=12\n"), std::string::npos);
}

TEST_F(ModelFile, UnwritableTargetReportsFailure) {
    clear_model(1);
    // A directory where the temporary file would go: it cannot be opened, even by root.
    ASSERT_EQ(system("mkdir models/model2.tmp"), 0);
    EXPECT_EQ(CONFIG_WriteModel(2), 0);
    EXPECT_FALSE(FileTree::exists("models/model2.ini"));
}

// The model's checksum is renewed only by reading, so a save that failed (no models/ folder) is
// made again by the next save.
TEST_F(ModelFile, FailedSaveIsRetriedAtTheNextSave) {
    read_model("name=Kept\n");
    Model.num_channels = 9;
    ASSERT_EQ(system("rm -rf models"), 0);
    CONFIG_SaveModelIfNeeded();
    EXPECT_FALSE(FileTree::exists("models/model1.ini"));
    ASSERT_EQ(system("mkdir models"), 0);
    CONFIG_SaveModelIfNeeded();
    EXPECT_NE(FileTree::read("models/model1.ini").find("num_channels=9\n"), std::string::npos);
}
