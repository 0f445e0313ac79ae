// The bundled file tree: every configuration file in it reads without a rejected line, and the
// ready models are in the writer's own format (reading and writing one gives its text back).
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "file_tree.h"
#include "firmware/config/hardware.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "model_stand_ins.h"

namespace {

// Copies the bundled tree into the working directory before each test, so the tests that write
// settings or models back change only the copy. SetUp then clears the transmitter record and loads
// it from the copied files. The tests list the .ini files of a directory and run the firmware's
// own readers and writers on them.
class Bundled : public ::testing::Test {
  protected:
    FileTree tree;
    void SetUp() override {
        const char *src = getenv("QV_SOURCE_DIR");
        ASSERT_NE(src, nullptr);
        // The trailing "/." copies the directory's contents, not the directory itself, so paths
        // such as "models" resolve from here.
        ASSERT_EQ(system(("cp -r " + std::string(src) + "/filesystem/voza7d-256/. .").c_str()), 0);
        Transmitter = {};
        CONFIG_LoadTx();
    }
    static std::vector<std::string> ini_files(const char *dir) {
        std::vector<std::string> names;
        // A directory that cannot be opened gives an empty list, so callers check a minimum count
        // before trusting their loops.
        if (DIR *d = opendir(dir)) {
            while (const dirent *e = readdir(d)) {
                const std::string n = e->d_name;
                // The length check keeps substr in range and skips a file named just ".ini".
                if (n.size() > 4 && n.substr(n.size() - 4) == ".ini")
                    names.push_back(std::string(dir) + "/" + n);
            }
            closedir(d);
        }
        return names;
    }
};

} // namespace

TEST_F(Bundled, TransmitterFilesReadCleanly) {
    EXPECT_EQ(CONFIG_LoadHardware(), 0);
    EXPECT_EQ(CONFIG_ParseTx("tx.ini"), 0);
    // The bundled tx.ini is the writer's text of the settings it holds.
    const std::string text = FileTree::read("tx.ini");
    CONFIG_LoadTx();
    ASSERT_EQ(CONFIG_WriteTx(), 1);
    EXPECT_EQ(FileTree::read("tx.ini"), text);
}

TEST_F(Bundled, ModelsTemplatesAndLayoutsReadCleanly) {
    const std::vector<std::string> models = ini_files("models"), templates = ini_files("template"),
                                   layouts = ini_files("layout");
    EXPECT_GE(models.size(), 4u);
    EXPECT_GE(templates.size(), 5u);
    EXPECT_GE(layouts.size(), 1u);
    for (const std::vector<std::string> *list : {&models, &templates}) {
        for (const std::string &path : *list) {
            clear_model(1);
            EXPECT_EQ(CONFIG_ParseModelFile(path.c_str()), 0) << path;
            // Catches a file that parses without error yet sets no mixer.
            EXPECT_NE(Model.mixers[0].src, 0) << path;
        }
    }
    for (const std::string &path : layouts) {
        EXPECT_TRUE(CONFIG_ReadLayout(path.c_str())) << path;
        EXPECT_TRUE(ELEM_USED(Model.layout.elements[0])) << path;
    }
    // Template indexes start at 1: five files are read as 1 to 5, so their numbering may have no
    // gap.
    for (int i = 1; i <= static_cast<int>(templates.size()); i++)
        EXPECT_EQ(CONFIG_ReadTemplateByIndex(static_cast<unsigned>(i)), 1) << i;
}

TEST_F(Bundled, ModelsAreInTheWritersFormat) {
    // default.ini (0) and every bundled modelN.ini.
    const size_t files = ini_files("models").size();
    ASSERT_GE(files, 9u);
    // The count includes default.ini, so nine files mean numbers 0 to 8.
    for (unsigned n = 0; n < files; n++) {
        char path[MODEL_PATH_LEN];
        get_model_file(path, n);
        // Taken before CONFIG_WriteModel overwrites the same path.
        const std::string text = FileTree::read(path);
        ASSERT_FALSE(text.empty()) << path;
        CONFIG_ReadModel(static_cast<int>(n));
        ASSERT_EQ(CONFIG_WriteModel(n), 1);
        EXPECT_EQ(FileTree::read(path), text) << path;
    }
}
