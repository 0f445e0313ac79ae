// The real joystick: the scaling of axis values (range, inversion, dead band), the map file over
// the default map, and the reader fed with recorded events from a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "emulator/tools/gamepad.h"

// After the emulator's headers: the kernel's key names are macros that clash with their key codes.
#include <linux/input.h>

namespace {

std::string fixture(const char *name) {
    const char *source = getenv("QV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/fixtures/joystick/" + name;
}

TEST(GamepadScale, RangeInversionAndDeadBand) {
    struct Case {
        bool invert;
        int32_t deadband, min, max, raw, want;
    };
    const Case cases[] = {
        {false, 0, -32768, 32767, -32768, -10000}, // the ends reach the ends
        {false, 0, -32768, 32767, 32767, 10000},
        {false, 0, -32768, 32767, 16384, 5000},
        {true, 0, -32768, 32767, 16384, -5000}, // turned round
        {true, 0, -32768, 32767, -32768, 10000},
        {false, 0, 0, 255, 0, -10000}, // a trigger
        {false, 0, 0, 255, 255, 10000},
        {false, 0, 0, 1000, 2000, 10000}, // beyond an end: held there
        {false, 0, 0, 1000, -5, -10000},
        {false, 200, -32768, 32767, 500, 0}, // inside a 2 % dead band
        {false, 200, -32768, 32767, -600, 0},
        {false, 200, -32768, 32767, 700, 13},      // just beyond it: from 0, not from 2 %
        {false, 200, -32768, 32767, 32767, 10000}, // the end still reached
        {true, 1000, -100, 100, -55, 5000},        // (5500 - 1000) stretched over 9000
        {false, 0, 50, 50, 50, 0},                 // no range
    };
    for (const auto &c : cases) {
        const GamepadAxis a{SLOT_LEFT_H, 0, c.invert, c.deadband, 0, 0, false};
        EXPECT_EQ(GAMEPAD_Scale(a, c.raw, c.min, c.max), c.want)
            << c.raw << " in " << c.min << ".." << c.max << " deadband " << c.deadband << " invert "
            << c.invert;
    }
    // The map's own ends win over the device's.
    const GamepadAxis ranged{SLOT_LEFT_H, 0, false, 0, 0, 1000, true};
    EXPECT_EQ(GAMEPAD_Scale(ranged, 750, -32768, 32767), 5000);
}

const GamepadAxis *entry(const GamepadMap &map, AnalogSlot slot) {
    for (const auto &a : map)
        if (a.slot == slot) return &a;
    return nullptr;
}

TEST(GamepadMapFile, GoodLinesOverTheDefaultsAndEachBadLineNamed) {
    GamepadMap map;
    std::vector<std::string> problems;
    ASSERT_TRUE(GAMEPAD_LoadMap(fixture("joystick.ini").c_str(), &map, &problems));
    const GamepadAxis *lv = entry(map, SLOT_LEFT_V);
    ASSERT_NE(lv, nullptr);
    EXPECT_EQ(lv->axis, 6);
    EXPECT_FALSE(lv->invert);
    EXPECT_TRUE(lv->ranged);
    EXPECT_EQ(lv->max, 1023);
    const GamepadAxis *lh = entry(map, SLOT_LEFT_H); // [rud]
    EXPECT_EQ(lh->axis, 7);
    EXPECT_EQ(lh->deadband, 1000);
    const GamepadAxis *rh = entry(map, SLOT_RIGHT_H); // both its lines bad: the default stays
    EXPECT_EQ(rh->axis, ABS_RX);
    EXPECT_FALSE(rh->invert);
    EXPECT_FALSE(entry(map, SLOT_AUX4)->ranged); // min without max
    EXPECT_EQ(entry(map, SLOT_RIGHT_V)->axis, ABS_RY);
    ASSERT_EQ(problems.size(), 5u);
    EXPECT_NE(problems[0].find("axis = 99999"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("invert = yes"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("[SW A]"), std::string::npos) << problems[2];
    EXPECT_NE(problems[3].find("colour"), std::string::npos) << problems[3];
    EXPECT_NE(problems[4].find("AUX4: min and max go together"), std::string::npos) << problems[4];

    problems.clear();
    EXPECT_FALSE(GAMEPAD_LoadMap("/no/such/joystick.ini", &map, &problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(entry(map, SLOT_LEFT_V)->axis, ABS_Y);
}

// Writes the text fixture's events as the kernel's records into a file the reader opens as it
// would open a device; `cut` bytes of the last record are left off.
std::string event_file(const char *name, size_t cut = 0) {
    std::ifstream in(fixture(name));
    EXPECT_TRUE(in.is_open());
    std::vector<input_event> events;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        int type, code, value;
        words >> type >> code >> value;
        input_event e{};
        e.type = static_cast<uint16_t>(type);
        e.code = static_cast<uint16_t>(code);
        e.value = value;
        events.push_back(e);
    }
    char path[] = "/tmp/gamepad_eventsXXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    const size_t size = events.size() * sizeof(input_event) - cut;
    EXPECT_EQ(write(fd, events.data(), size), static_cast<ssize_t>(size));
    close(fd);
    return path;
}

using Moves = std::vector<std::pair<AnalogSlot, int32_t>>;
void collect(AnalogSlot slot, int32_t position, void *user) {
    static_cast<Moves *>(user)->push_back({slot, position});
}

// The default map, with the trigger's ends given (a file reports none).
GamepadMap trigger_map() {
    GamepadMap map = GAMEPAD_DefaultMap();
    for (auto &a : map)
        if (a.slot == SLOT_AUX4) a = {SLOT_AUX4, ABS_Z, false, 0, 0, 255, true};
    return map;
}
const Moves all_moves = {{SLOT_LEFT_V, 10000}, {SLOT_LEFT_H, 4897}, {SLOT_RIGHT_V, 0},
                         {SLOT_RIGHT_H, 0},    {SLOT_AUX4, 10000},  {SLOT_LEFT_V, 0}};

TEST(GamepadReader, RecordedEventsMoveTheMappedControls) {
    const std::string path = event_file("gamepad_moves.events");
    GamepadReader reader(trigger_map());
    std::string why;
    ASSERT_TRUE(reader.open(path, &why)) << why;
    Moves moves;
    EXPECT_EQ(reader.poll(collect, &moves, &why), GamepadReader::Status::END);
    // Up on the Y axis is its low end (turned round); the right stick's wiggles stay in the dead
    // band and give one centre position; the button moves nothing; a repeated value is not
    // handed on again.
    EXPECT_EQ(moves, all_moves);
    // What calibration prints: the extremes seen per axis.
    ASSERT_EQ(reader.seen().count(ABS_Y), 1u);
    EXPECT_EQ(reader.seen().at(ABS_Y).min, -32768);
    EXPECT_EQ(reader.seen().at(ABS_Y).max, 0);
    EXPECT_EQ(reader.seen().at(ABS_RY).min, -400);
    EXPECT_EQ(reader.seen().at(ABS_RY).max, 300);
    unlink(path.c_str());
}

TEST(GamepadReader, APartialRecordWaitsForTheRest) {
    // The closing report and 10 bytes of the record before it are missing.
    const std::string path = event_file("gamepad_moves.events", sizeof(input_event) + 10);
    GamepadReader reader(trigger_map());
    std::string why;
    ASSERT_TRUE(reader.open(path, &why)) << why;
    Moves moves;
    EXPECT_EQ(reader.poll(collect, &moves, &why), GamepadReader::Status::END);
    EXPECT_EQ(moves, Moves(all_moves.begin(), all_moves.end() - 1));
    unlink(path.c_str());
}

TEST(GamepadReader, AMissingOrFailingDeviceIsReported) {
    GamepadReader reader(GAMEPAD_DefaultMap());
    std::string why;
    EXPECT_FALSE(reader.open("/dev/input/no-such-event", &why));
    EXPECT_EQ(why, "No such file or directory");
    // A descriptor whose reads fail, as an unplugged device's do: gone, and closed.
    reader.adopt(::open("/", O_RDONLY | O_DIRECTORY));
    Moves moves;
    EXPECT_EQ(reader.poll(collect, &moves, &why), GamepadReader::Status::GONE);
    EXPECT_EQ(why, "Is a directory");
    EXPECT_EQ(reader.fd(), -1);
    EXPECT_TRUE(moves.empty());
}

} // namespace
