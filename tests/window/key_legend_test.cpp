// The key legend (F1) is the README's key map: the same rows, made from the key handler's tables
// and the window's function keys, so the documentation and the handler cannot drift apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/channels.h"
#include "emulator/tools/keylegend.h"
#include "emulator/window/fltk.h"

namespace {

std::string trim(const std::string &s) {
    const size_t from = s.find_first_not_of(' '), to = s.find_last_not_of(' ');
    return from == std::string::npos ? "" : s.substr(from, to - from + 1);
}

TEST(KeyLegend, IsTheReadmesKeyMap) {
    const char *source = getenv("QV_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::ifstream readme(std::string(source) + "/README.md");
    ASSERT_TRUE(readme.is_open());
    std::vector<std::string> listed;
    bool in_section = false, in_table = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("#", 0) == 0) {
            in_section = line == "### Key map";
            in_table = false;
        } else if (in_section && line.rfind("| Keys |", 0) == 0) {
            in_table = true;
        } else if (in_table && line.rfind("|", 0) != 0) {
            in_table = false;
        } else if (in_table && line.rfind("|---", 0) != 0) {
            const size_t middle = line.find(" | ");
            ASSERT_NE(middle, std::string::npos) << line;
            listed.push_back(trim(line.substr(1, middle - 1)) + " => " +
                             trim(line.substr(middle + 3, line.size() - middle - 4)));
        }
    }
    std::vector<std::string> legend;
    for (const auto &r : KEYS_Legend())
        legend.push_back(r.keys + " => " + r.effect);
    for (const auto &f : WINDOW_FunctionKeys())
        legend.push_back(std::string(f.name) + " => " + f.effect);
    EXPECT_EQ(listed, legend);
}

// Every key the handler knows is in the legend: each button's key, both step keys of every
// analog slot, every switch key and the power keys.
TEST(KeyLegend, NamesEveryKeyOfTheHandler) {
    std::string keys;
    for (const auto &r : KEYS_Legend())
        keys += " " + r.keys + " ";
    auto listed = [&](const std::string &k) { return keys.find(" " + k + " ") != std::string::npos; };
    EXPECT_TRUE(listed("Shift+A") && listed("Shift+R") && listed("Left") && listed("Escape") &&
                listed("Return"));
    for (const auto &a : KEYS_ANALOG)
        EXPECT_TRUE(listed(std::string(1, a.plus)) && listed(std::string(1, a.minus))) << a.plus;
    for (const char k : KEYS_SWITCHES)
        EXPECT_TRUE(listed(std::string(1, k))) << k;
    for (const char k : KEYS_POWER)
        EXPECT_TRUE(listed(std::string(1, k))) << k;
}

} // namespace
