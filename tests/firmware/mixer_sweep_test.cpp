// The busiest model's outputs, pass by pass, over a sweep of every stick step and switch position
// under the three switch layouts, every curve of its rules over the whole input range, and a table
// of every curve type over pseudo-random points, compared with the outputs recorded in
// tests/fixtures/mixer/sweep.txt (REBASELINE=1 rewrites it). Any change to the mixer's arithmetic,
// its source reading, its curves or its limit stage shows here as a changed line.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/mixer_model.h"
#include "firmware/curves.h"

namespace {

std::string fixture_path() {
    const char *dir = getenv("QV_SOURCE_DIR");
    return std::string(dir ? dir : ".") + "/tests/fixtures/mixer/sweep.txt";
}

// One line per pass: the 16 outputs, then the 26 channel values before the limit stage.
void record_pass(std::vector<std::string> &lines, const std::string &step) {
    MIXER_CalcChannels();
    std::ostringstream line;
    line << step << ":";
    for (int c = 0; c < NUM_OUT_CHANNELS; c++)
        line << ' ' << Channels[c];
    line << " |";
    const int32_t *raw = MIXER_GetInputs();
    for (int c = 0; c < NUM_CHANNELS; c++)
        line << ' ' << raw[SOURCE_FIRST_CHANNEL + c];
    lines.push_back(line.str());
}

// Each stick and knob through its 11 steps and back to where it was, each switch through its six
// counts, then every analog control together, up and down; the passes follow one another, so the
// speed limits and the delay rule carry over from step to step as they do in flight.
void sweep(std::vector<std::string> &lines, const char *layout) {
    const std::string tag = std::string(layout) + " ";
    for (int i = 0; i < 3; i++)
        record_pass(lines, tag + "rest");
    for (int slot = 0; slot < NUM_ANALOG_SLOTS; slot++) {
        const int32_t keep = gui.analog[slot];
        for (int step = 0; step <= 10; step++) {
            gui.analog[slot] = step;
            record_pass(lines, tag + "analog " + std::to_string(slot) + "=" + std::to_string(step));
        }
        gui.analog[slot] = keep;
    }
    for (int sw = 0; sw < NUM_SWITCH_KEYS; sw++) {
        const int32_t keep = gui.switch_count[sw];
        for (int count = 0; count < 6; count++) {
            gui.switch_count[sw] = count;
            record_pass(lines, tag + "switch " + std::to_string(sw) + "=" + std::to_string(count));
        }
        gui.switch_count[sw] = keep;
    }
    for (int step = 0; step <= 20; step++) {
        for (auto &a : gui.analog)
            a = step <= 10 ? step : 20 - step;
        record_pass(lines, tag + "all " + std::to_string(step));
    }
}

// A hash of a curve's outputs at every 25th input from -10250 to 10250 (past both ends).
uint64_t curve_hash(const Curve &curve) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t x = -10250; x <= 10250; x += 25) {
        const uint32_t y = static_cast<uint32_t>(CURVE_Evaluate(x, curve));
        for (int b = 0; b < 4; b++) {
            h ^= (y >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// Every curve type, straight and smooth, with point sets of a fixed pseudo-random sequence: half
// the points from a few values (so that flat segments, extremes and steep turns are common), half
// anywhere in the 8-bit range, beyond what the editor makes.
void curve_table(std::vector<std::string> &lines) {
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    constexpr int8_t FEW[] = {-128, -100, -50, 0, 0, 20, 50, 100, 127};
    for (int type = 0; type <= CURVE_MAX + 1; type++)
        for (int smooth = 0; smooth <= 1; smooth++)
            for (int set = 0; set < 12; set++) {
                Curve c{};
                c.type = static_cast<uint8_t>(type);
                c.smooth = static_cast<uint8_t>(smooth);
                for (auto &p : c.points)
                    p = next() % 2 ? FEW[next() % sizeof FEW] : static_cast<int8_t>(next() & 0xFF);
                uint64_t h = 1469598103934665603ull;
                for (int32_t x = -10300; x <= 10300; x += 3) {
                    const uint32_t y = static_cast<uint32_t>(CURVE_Evaluate(x, c));
                    for (int b = 0; b < 4; b++) {
                        h ^= (y >> (8 * b)) & 0xFF;
                        h *= 1099511628211ull;
                    }
                }
                char line[80];
                snprintf(line, sizeof line, "table type %d smooth %d set %d: %016llx", type, smooth, set,
                         static_cast<unsigned long long>(h));
                lines.push_back(line);
            }
}

std::vector<std::string> all_outputs() {
    HOST_Install(&mixer_model::silent);
    mixer_model::full_model();
    std::vector<std::string> lines;
    sweep(lines, "stock");
    Transmitter.ignored_inputs = 0x7FFFF860; // the default: extended layout, no extra switches
    sweep(lines, "default");
    Transmitter.ignored_inputs = 0x780; // extended layout, every switch fitted
    sweep(lines, "extended");
    for (int i = 0; i < NUM_MIXERS; i++) {
        const Curve &c = Model.mixers[i].curve;
        char line[80];
        snprintf(line, sizeof line, "curve %d type %d smooth %d: %016llx", i, c.type, c.smooth,
                 static_cast<unsigned long long>(curve_hash(c)));
        lines.push_back(line);
    }
    curve_table(lines);
    return lines;
}

TEST(MixerSweep, OutputsOfTheBusiestModelMatchTheRecordedOnes) {
    const std::vector<std::string> got = all_outputs();
    const std::string path = fixture_path();
    if (getenv("REBASELINE")) {
        std::ofstream out(path);
        for (const auto &l : got)
            out << l << '\n';
        ASSERT_TRUE(out.good()) << "cannot write " << path;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "no recorded outputs " << path << " (run with REBASELINE=1 to create them)";
    std::vector<std::string> want;
    for (std::string l; std::getline(in, l);)
        want.push_back(l);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
}

} // namespace
