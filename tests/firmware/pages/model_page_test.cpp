// The model setup page over a copy of the bundled tree: the rows' rules (type and mixer mode,
// transmit power with its remembered value, PPM-in map presets, protocol change, standard-mixer
// validation, the shortened name, the fixed id and the name on the keyboard), the protocol option
// page's selectors, and the list chooser on real files: entry texts, the layout kind, and the
// actions that must change nothing (vanished files, a copy onto itself, a copy or a load whose
// model file cannot be written).
#include <cstring>
#include <string>
#include <sys/mount.h>
#include <vector>

#include "../config/file_tree.h"
#include "../gui/gui_screen.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/lcd/lcd.h"
#include "firmware/mixer.h"
#include "firmware/stdmixer.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/protocol.h"
#include "firmware/protocol/spi/spi.h"

namespace {

// An advanced helicopter with the standard mixer's shape: three replace rules each on the throttle
// channel of its protocol, the pitch, the gyro and the three rates, and three cyclic outputs.
void make_tradition_model() {
    const unsigned dests[] = {
        STDMIXER_ThrottleChannel(PROTOCOL_ChannelMap(Model.protocol)), 18, 4, 3, 16, 17};
    for (Mixer &m : Model.mixers)
        m = Mixer{};
    unsigned n = 0;
    for (unsigned dest : dests)
        for (unsigned i = 0; i < 3; i++) {
            Mixer &m = Model.mixers[n++];
            m.src = SOURCE_THR;
            m.dest = static_cast<uint8_t>(dest);
            m.scalar = 100;
            MIXER_SET_MUX(m, MUX_REPLACE);
        }
    for (unsigned c : {0u, 1u, 5u})
        Model.templates[c] = TEMPLATE_CYCLIC1;
}

enum : unsigned {
    FILE_ROW,
    NAME_ROW,
    ICON_ROW,
    TYPE_ROW,
    POWER_ROW,
    PPMIN_ROW,
    PROTO_ROW,
    FIXEDID_ROW,
    CHANNELS_ROW,
    MIXER_ROW
};

// A protocol that answers from a test's option list and counts the option changes it is told of.
const char *const *test_options;
int set_option_calls;
uint32_t test_current_id;
intptr_t test_cmds(ProtoCmds cmd) {
    switch (cmd) {
    case PCMD_GET_OPTIONS:
        return reinterpret_cast<intptr_t>(test_options);
    case PCMD_SET_OPTIONS:
        set_option_calls++;
        return 0;
    case PCMD_CURRENT_ID:
        return static_cast<intptr_t>(test_current_id);
    case PCMD_NUM_CHANNELS:
    case PCMD_DEFAULT_NUM_CHANNELS:
        return 8;
    default:
        return 0;
    }
}

std::string dialog_text() {
    if (!objDIALOG) return "";
    auto *d = reinterpret_cast<guiDialog *>(objDIALOG);
    const char *text =
        d->string_cb ? d->string_cb(objDIALOG, d->cbData) : static_cast<const char *>(d->cbData);
    return text ? text : "";
}

// Every file of the models folder with its text.
std::vector<std::pair<std::string, std::string>> model_files() {
    std::vector<std::pair<std::string, std::string>> files;
    for (int n = 0; n <= 9; n++) {
        char path[MODEL_PATH_LEN];
        get_model_file(path, static_cast<unsigned>(n));
        if (FileTree::exists(path)) files.emplace_back(path, FileTree::read(path));
    }
    return files;
}

class ModelPage : public guitest::Screen {
  protected:
    ModelPageObjs &o = gui_objs.model;
    void SetUp() override {
        Screen::SetUp();
        // A copy of the bundled tree: the page saves models into it.
        ASSERT_NE(mkdtemp(dir_), nullptr);
        ASSERT_EQ(system(("cp -r . " + std::string(dir_)).c_str()), 0);
        ASSERT_EQ(chdir(dir_), 0);
        memset(&Transmitter, 0, sizeof Transmitter);
        Transmitter.module_enable[MODULE_CYRF6936].port = 1;
        Transmitter.module_enable[MODULE_A7105].port = 1;
        Transmitter.module_has_pa = 1 << MODULE_CYRF6936;
        Display.metrics.header_height = 10;
        Display.metrics.line_height = 10;
        Display.metrics.line_space = 11;
        memset(&Model, 0, sizeof Model);
        clear_model(1);
        Model.type = MODELTYPE_PLANE;
        Model.num_channels = 8;
        strcpy(Model.name, "Test");
        PAGE_Init();
    }
    void TearDown() override { EXPECT_EQ(system(("rm -rf " + std::string(dir_)).c_str()), 0); }

    void open() {
        PAGE_ChangeByID(PAGEID_MODELCFG, 0);
        GUI_RefreshScreen();
    }
    guiObject *widget(unsigned row, int col = 0) { return GUI_ShowScrollableRowCol(&o.scrollable, row, col); }
    guiTextSelect *select(unsigned row) { return reinterpret_cast<guiTextSelect *>(widget(row)); }
    static std::string value(guiTextSelect *s) { return s->ValueCB(&s->header, 0, s->cb_data); }
    std::string value(unsigned row) { return value(select(row)); }
    std::string button_text(unsigned row, int col = 0) {
        auto *b = reinterpret_cast<guiButton *>(widget(row, col));
        return b->strCallback(&b->header, b->cb_data);
    }
    // One step of a selector (a long-press step with long), as the navigation keys give it.
    static void step(guiTextSelect *s, int dir, bool big = false) {
        GUI_PressTextSelect(&s->header, dir > 0 ? BUT_RIGHT : BUT_LEFT, big ? 1 : 0);
        if (!big) GUI_TouchTextSelect(&s->header, nullptr, -1);
        s->state = 0;
    }
    void step(unsigned row, int dir, int times = 1) {
        for (int i = 0; i < times; i++)
            step(select(row), dir);
    }
    // Selects an object and presses Enter on it with the real keys.
    static void enter(guiObject *obj) {
        GUI_SetSelected(obj);
        press(BUT_ENTER);
        GUI_RefreshScreen();
    }

    char dir_[32] = "/tmp/qv_model_XXXXXX";
};

TEST_F(ModelPage, TypeOtherThanHeliLeavesOnlyTheAdvancedMixer) {
    Model.type = MODELTYPE_HELI;
    Model.mixer_mode = MIXER_STANDARD;
    open();
    EXPECT_EQ(value(TYPE_ROW), "Heli");
    step(TYPE_ROW, 1);
    EXPECT_EQ(Model.type, MODELTYPE_PLANE);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    make_tradition_model();
    step(MIXER_ROW, 1);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED) << "a plane offers only the advanced mixer";
    EXPECT_EQ(value(MIXER_ROW), "Advanced");
}

TEST_F(ModelPage, StandardMixerOnlyForAModelThatPassesTheCheck) {
    Model.type = MODELTYPE_HELI;
    open();
    make_tradition_model();
    step(MIXER_ROW, 1);
    EXPECT_EQ(Model.mixer_mode, MIXER_STANDARD);
    EXPECT_FALSE(PAGE_DialogVisible());
    // The switches were saved: the rule sets now follow the standard switch slots.
    Mixer rules[10];
    const uint8_t *map = PROTOCOL_ChannelMap(Model.protocol);
    EXPECT_EQ(MIXER_GetMixers(STDMIXER_ThrottleChannel(map), rules, 10), 2u) << "one rule per flight mode";

    step(MIXER_ROW, -1);
    for (Mixer &m : Model.mixers)
        m = Mixer{};
    step(MIXER_ROW, 1);
    EXPECT_EQ(Model.mixer_mode, MIXER_ADVANCED);
    EXPECT_EQ(dialog_text(), "Model needs reset\nfor standard mixer");
}

// DSM2 and WFLY (CYRF6936, with an amplifier here) and Flysky (A7105, without one).
TEST_F(ModelPage, TxPowerDefaultWithoutAmplifierAndRememberedAcrossProtocols) {
    Model.protocol = PROTOCOL_DSM2;
    Model.tx_power = TXPOWER_3mW;
    PROTOCOL_Load(1);
    open();
    EXPECT_EQ(value(POWER_ROW), "3mW");
    step(POWER_ROW, 1);
    EXPECT_EQ(Model.tx_power, TXPOWER_10mW);

    step(PROTO_ROW, 1, 4); // DSMX, J6Pro, WFLY, Flysky
    EXPECT_EQ(Model.protocol, PROTOCOL_FLYSKY);
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW);
    EXPECT_EQ(value(POWER_ROW), "Default");
    step(POWER_ROW, -1);
    EXPECT_EQ(Model.tx_power, TXPOWER_150mW) << "the row cannot change without an amplifier";

    step(PROTO_ROW, -1); // WFLY
    EXPECT_EQ(Model.tx_power, TXPOWER_10mW) << "the power chosen last comes back";
    EXPECT_EQ(value(POWER_ROW), "10mW");
}

TEST_F(ModelPage, ProtocolChangeStartsItsChannelsAndOptionsAfresh) {
    Model.protocol = PROTOCOL_DSMX;
    Model.num_channels = 12;
    for (auto &opt : Model.proto_opts)
        opt = 1;
    PROTOCOL_Load(1);
    open();
    EXPECT_EQ(button_text(PROTO_ROW, 1), "Bind");
    step(PROTO_ROW, 1); // J6Pro
    EXPECT_EQ(value(PROTO_ROW), "J6Pro");
    EXPECT_EQ(Model.num_channels, PROTOCOL_DefaultNumChannels());
    for (int16_t opt : Model.proto_opts)
        EXPECT_EQ(opt, 0);
    step(PROTO_ROW, -1, 7);
    EXPECT_EQ(value(PROTO_ROW), "None");
    EXPECT_EQ(button_text(PROTO_ROW, 1), "Re-Init") << "no protocol: a start is all there is";
    step(PROTO_ROW, 1, 14); // Frsky on a CC2500, which is not fitted here
    EXPECT_EQ(value(PROTO_ROW), "*Frsky");
    // The channel count steps up to the protocol's maximum only.
    Model.protocol = PROTOCOL_DSMX;
    PROTOCOL_Load(1);
    Model.num_channels = 11;
    step(CHANNELS_ROW, 1, 3);
    EXPECT_EQ(Model.num_channels, PROTOCOL_NumChannels());
}

TEST_F(ModelPage, PpmInModesPresetTheMap) {
    const struct {
        const char *what;
        uint8_t channels;
        int steps; // from None
        std::vector<int> map;
    } cases[] = {
        {"Channel, 12 channels", 12, 1, {0, 1, 2, 3, 4, 5, 6, 7}},
        {"Channel, 5 channels", 5, 1, {0, 1, 2, 3, 4, -1, -1, -1}},
        {"Stick", 12, 2, {1, 2, 3, 4, -1, -1, -1, -1}},
        {"Extend keeps the map", 12, 3, {1, 2, 3, 4, -1, -1, -1, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Model.num_channels = c.channels;
        Model.ppmin_mode = PPMIN_NONE;
        Model.num_ppmin = 5;
        memset(Model.ppm_map, 9, sizeof Model.ppm_map);
        open();
        step(PPMIN_ROW, 1, c.steps);
        EXPECT_EQ(Model.ppmin_mode, c.steps);
        EXPECT_EQ(Model.num_ppmin, 5) << "the channel count shares the byte";
        EXPECT_EQ(std::vector<int>(Model.ppm_map, Model.ppm_map + NUM_PPM_INPUTS), c.map);
    }
    // The trainer page in channel mode: a map entry past the channel count reads None, and an
    // entry steps over the model's channels only.
    Model.num_channels = 3;
    Model.ppmin_mode = PPMIN_CHANNEL;
    Model.ppm_map[0] = 5;
    MODELTRAIN_Config();
    auto *ppm1 =
        reinterpret_cast<guiTextSelect *>(GUI_ShowScrollableRowCol(&gui_objs.modelsub.scrollable, 3, 0));
    EXPECT_EQ(value(ppm1), "None");
    EXPECT_EQ(Model.ppm_map[0], -1);
    for (int i = 0; i < 5; i++)
        step(ppm1, 1);
    EXPECT_EQ(value(ppm1), "Ch3");
}

TEST_F(ModelPage, OptionListsReadAsTheirValueEntriesSay) {
    const char *const list[] = {"Step5", "0", "100", "5", "",      "Long3", "0",  "100", "196613", "",
                                "Pair",  "0", "0",   "",  "Plain", "-10",   "10", "",    ""};
    const struct {
        unsigned index;
        bool numeric;
        int min, max;
        unsigned small, large, count;
    } cases[] = {{0, true, 0, 100, 5, 5, 3},
                 {1, true, 0, 100, 5, 3, 3},
                 {2, false, 0, 0, 0, 0, 2},
                 {3, true, -10, 10, 1, 1, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        ProtoOption opt;
        ASSERT_TRUE(PROTOCOL_OptionAt(list, c.index, &opt));
        EXPECT_EQ(opt.numeric, c.numeric);
        EXPECT_EQ(opt.count, c.count);
        if (!c.numeric) continue;
        EXPECT_EQ(opt.min, c.min);
        EXPECT_EQ(opt.max, c.max);
        EXPECT_EQ(opt.small_step, c.small);
        EXPECT_EQ(opt.large_step, c.large);
    }

    // On the option page: the numeric option steps by 5 (long press too), the two-entry list
    // goes from index 0 to 1 and no further, and each change reaches the running protocol.
    test_options = list;
    Model.protocol = PROTOCOL_ZARO;
    PROTO_Cmds = test_cmds;
    MODELPROTO_Config();
    ModelSubObjs &sub = gui_objs.modelsub;
    EXPECT_EQ(sub.scrollable.item_count, 4);
    auto row = [&](int r) {
        return reinterpret_cast<guiTextSelect *>(GUI_ShowScrollableRowCol(&sub.scrollable, r, 0));
    };
    step(row(0), 1);
    EXPECT_EQ(Model.proto_opts[0], 5);
    step(row(0), 1, true);
    EXPECT_EQ(Model.proto_opts[0], 10);
    step(row(2), 1);
    step(row(2), 1);
    EXPECT_EQ(Model.proto_opts[2], 1);
    EXPECT_EQ(value(row(2)), "0");
    step(row(3), -1);
    EXPECT_EQ(Model.proto_opts[3], -1);
    EXPECT_EQ(set_option_calls, 4) << "a step at the end of the list changes nothing";
}

TEST_F(ModelPage, LongNameIsShortenedToTheButton) {
    const char *names[] = {"Trainer", "ABCDEFGHIJKLMNOPQRSTUVW", "WWWWWWWWWWWWWWWWWWWWWWW", "Heli 450 CCPM"};
    LCD_SetFont(labelDesc.font);
    auto width = [](const std::string &s) {
        uint16_t w, h;
        LCD_GetStringDimensions(s.c_str(), &w, &h);
        return static_cast<unsigned>(w);
    };
    constexpr unsigned ROOM = 57; // the button's 59 pixels less 2
    for (const char *name : names) {
        SCOPED_TRACE(name);
        strcpy(Model.name, name);
        open();
        const std::string shown = button_text(NAME_ROW);
        const std::string full = name;
        LCD_SetFont(labelDesc.font);
        if (width(full) <= ROOM) {
            EXPECT_EQ(shown, full);
            continue;
        }
        ASSERT_GE(shown.size(), 2u);
        const std::string kept = shown.substr(0, shown.size() - 2);
        EXPECT_EQ(shown.substr(shown.size() - 2), "..");
        EXPECT_EQ(full.compare(0, kept.size(), kept), 0);
        EXPECT_LE(width(shown), ROOM);
        // The first step drops three characters, every further one two more: one step less
        // would not have fitted.
        EXPECT_EQ((full.size() - kept.size()) % 2, 1u);
        if (kept.size() + 3 < full.size()) EXPECT_GT(width(full.substr(0, kept.size() + 2) + ".."), ROOM);
    }
}

TEST_F(ModelPage, FixedIdOnTheNumericKeyboard) {
    Model.protocol = PROTOCOL_ZARO;
    PROTO_Cmds = test_cmds;
    open();
    EXPECT_EQ(button_text(FIXEDID_ROW), "None");
    // No fixed id and no protocol id: the keyboard starts empty; "1", "2", DONE.
    enter(widget(FIXEDID_ROW));
    EXPECT_EQ(PAGE_GetModal(), 1);
    ASSERT_EQ(gui_objs.model.keyboard.header.Type, GUIType::Keyboard);
    EXPECT_STREQ(gui_objs.model.keyboard.text, "");
    press(BUT_ENTER);
    press(BUT_RIGHT);
    press(BUT_ENTER);
    press(BUT_DOWN);
    press(BUT_DOWN);
    press(BUT_DOWN); // DONE, below "2"
    press(BUT_ENTER);
    EXPECT_EQ(Model.fixed_id, 12u);
    EXPECT_EQ(PAGE_GetModal(), 0);
    EXPECT_EQ(button_text(FIXEDID_ROW), "12");

    // Without a fixed id the protocol's id is offered; a digit past the field's maximum is
    // refused, and Exit keeps the model as it was.
    Model.fixed_id = 0;
    test_current_id = 4000000000u;
    open();
    enter(widget(FIXEDID_ROW));
    EXPECT_STREQ(gui_objs.model.keyboard.text, "4000000000");
    press(BUT_ENTER);
    EXPECT_STREQ(gui_objs.model.keyboard.text, "4000000000");
    press(BUT_EXIT);
    EXPECT_EQ(Model.fixed_id, 0u);
}

TEST_F(ModelPage, NameOnTheKeyboardIsCutAtItsField) {
    Transmitter.current_model = 1;
    strcpy(Model.name, "ABCDEFGHIJKLMNOPQRSTUV"); // 22 characters
    open();
    enter(widget(NAME_ROW));
    EXPECT_STREQ(gui_objs.model.keyboard.text, "ABCDEFGHIJKLMNOPQRST");
    press(BUT_ENTER); // a 21st letter is refused
    EXPECT_STREQ(gui_objs.model.keyboard.text, "ABCDEFGHIJKLMNOPQRST");
    press(BUT_LEFT); // "p"
    press(BUT_DOWN);
    press(BUT_DOWN);
    press(BUT_DOWN); // DONE
    press(BUT_ENTER);
    EXPECT_STREQ(Model.name, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_NE(FileTree::read("models/model1.ini").find("name=ABCDEFGHIJKLMNOPQRST\n"), std::string::npos)
        << "the new name is saved at once";
}

// ---- the list chooser on the bundled files ----------------------------------------------------

class ModelChooser : public ModelPage {
  protected:
    LoadSaveObjs &ls = gui_objs.loadsave;
    void SetUp() override {
        ModelPage::SetUp();
        CONFIG_ReadModel(1);
        open();
    }
    void show(int kind) {
        MODELPage_ShowLoadSave(kind, PAGE_ModelInit);
        GUI_RefreshScreen();
    }
    std::string entry(unsigned i) { return ls.list.string_cb(static_cast<uint8_t>(i - 1), ls.list.cb_data); }
    // Enter on entry i (from 1).
    void choose(unsigned i) {
        GUI_ListBoxSelect(&ls.list, static_cast<uint16_t>(i - 1));
        press(BUT_ENTER);
        GUI_RefreshScreen();
    }
};

TEST_F(ModelChooser, EntryTexts) {
    show(LOAD_MODEL);
    EXPECT_EQ(ls.list.item_count, 8);
    EXPECT_EQ(ls.list.selected, 0) << "the current model";
    EXPECT_EQ(entry(1), "1: Trainer");
    EXPECT_EQ(entry(2), "2: Heli 450 CCPM");
    strcpy(Model.name, "Trainer II");
    EXPECT_EQ(entry(1), "1: Trainer II (unsaved)");
    unlink("models/model4.ini"); // gone since the list was made
    EXPECT_EQ(entry(4), "4: NONE");

    show(SAVE_MODEL);
    EXPECT_EQ(ls.list.item_count, 3) << "models count up to the first missing file";
    EXPECT_EQ(ls.list.selected, -1) << "nothing chosen for a copy";

    show(LOAD_TEMPLATE);
    EXPECT_EQ(ls.list.item_count, 5);
    EXPECT_EQ(entry(1), "1: Glider 2 aileron");
    unlink("template/plane.ini");
    EXPECT_EQ(entry(5), "Unknown");

    show(LOAD_LAYOUT);
    EXPECT_EQ(ls.list.item_count, 1 + 3);
    EXPECT_EQ(ls.list.selected, 0) << "layout/default.ini";
    EXPECT_EQ(entry(1), "1: default") << "a layout file without a name goes by its file name";
    EXPECT_EQ(entry(2), "2: Trainer(M)") << "model entries follow the layouts, named by their files";
}

TEST_F(ModelChooser, LayoutKindReadsALayoutFileOrAModelsLayoutAndLeftCancels) {
    CONFIG_ReadModel(2);
    const PageLayout heli = Model.layout;
    CONFIG_ReadModel(1);
    memset(&Model.layout, 0, sizeof Model.layout);
    show(LOAD_LAYOUT);
    press(BUT_LEFT);
    EXPECT_EQ(PAGE_GetModal(), 0);
    EXPECT_EQ(PAGE_GetID(), PAGEID_MODELCFG);
    EXPECT_FALSE(ELEM_USED(Model.layout.elements[0]));
    show(LOAD_LAYOUT);
    choose(1 + 2); // model 2
    EXPECT_EQ(memcmp(&heli, &Model.layout, sizeof heli), 0);
}

TEST_F(ModelChooser, ActionsOnAGoneFileOrOntoItselfChangeNothing) {
    const auto files = model_files();
    const ModelRecord before = Model;
    struct {
        const char *what;
        int kind;
        unsigned entry;
        const char *remove;
        const char *warning;
    } cases[] = {
        {"load a model file that has gone", LOAD_MODEL, 3, "models/model3.ini", "Model 3 is gone"},
        {"load the current model", LOAD_MODEL, 1, nullptr, ""},
        {"copy onto the current model", SAVE_MODEL, 1, nullptr, ""},
        {"apply a template that has gone", LOAD_TEMPLATE, 1, "template/glider.ini", "Template 1 is gone"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        show(c.kind);
        if (c.remove) unlink(c.remove);
        choose(c.entry);
        EXPECT_EQ(PAGE_GetModal(), 0);
        EXPECT_EQ(PAGE_GetID(), PAGEID_MODELCFG);
        EXPECT_EQ(dialog_text(), c.warning);
        if (objDIALOG) press(BUT_ENTER);
        EXPECT_EQ(memcmp(&before, &Model, sizeof Model), 0);
        EXPECT_EQ(Transmitter.current_model, 1);
    }
    for (const auto &[path, text] : files)
        if (path != "models/model3.ini") EXPECT_EQ(FileTree::read(path), text) << path;
}

// A copy onto a model whose file cannot be written, and a load while the changed current model
// cannot be saved: every model file stays as it was, the model shown too, and a warning says so.
// The read-only models folder needs the right to mount; the file-size limit stands in for a full
// disk anywhere (in a child process, whose answer is its exit status).
TEST_F(ModelChooser, UnwritableModelFilesAreLeftAsTheyWere) {
    strcpy(Model.name, "Changed");
    const ModelRecord before = Model;
    const auto files = model_files();
    auto attempt = [&](int kind, unsigned entry, const char *warning) {
        show(kind);
        choose(entry);
        const bool same = memcmp(&before, &Model, sizeof Model) == 0 && Transmitter.current_model == 1;
        const bool warned = dialog_text() == warning;
        if (objDIALOG) press(BUT_ENTER);
        return same && warned;
    };
    const bool mounted = mount("models", "models", nullptr, MS_BIND, nullptr) == 0 &&
                         mount(nullptr, "models", nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    if (mounted) {
        EXPECT_TRUE(attempt(SAVE_MODEL, 5, "Model 5 could\nnot be written"));
        EXPECT_TRUE(attempt(LOAD_MODEL, 2, "Model 1 could\nnot be saved"));
        EXPECT_EQ(umount("models"), 0);
    }
    const int status = FileTree::run_limited(
        [&] { return attempt(SAVE_MODEL, 5, "Model 5 could\nnot be written") ? 0 : 1; }, 1024, false);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(model_files(), files);
    EXPECT_FALSE(FileTree::exists("models/model5.tmp"));
    if (!mounted) GTEST_SKIP() << "the read-only models folder needs the right to mount";
}

TEST_F(ModelChooser, CopyWritesTheModelAndMakesItCurrent) {
    show(SAVE_MODEL);
    choose(5);
    EXPECT_EQ(Transmitter.current_model, 5);
    EXPECT_STREQ(Model.name, "Trainer");
    EXPECT_FALSE(CONFIG_IsModelChanged());
    CONFIG_WriteModel(1);
    EXPECT_EQ(FileTree::read("models/model5.ini"), FileTree::read("models/model1.ini"));
}

} // namespace
