// Writes the 104-rule model of bench/mixer_model.h on a protocol as model 1 of a file tree, for
// the headless runner's speed with a busy model: model_tree TREE PROTOCOL (a protocol name as the
// model file stores it). The file is read back and must give the same channel outputs over a sweep
// of the sticks and knobs.
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "bench/mixer_model.h"
#include "emulator/headless/headless.h"
#include "firmware/protocol/protocol.h"

// The outputs of 40 passes from a fresh start while the sticks and knobs step through their range.
static std::vector<int32_t> sweep() {
    std::vector<int32_t> out;
    MIXER_Init();
    for (int step = 0; step < 40; step++) {
        for (int i = 0; i < NUM_ANALOG_SLOTS; i++)
            gui.analog[i] = (step + 3 * i) % 11;
        MIXER_CalcChannels();
        for (int32_t c : Channels)
            out.push_back(c);
    }
    return out;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: model_tree TREE PROTOCOL\n");
        return 2;
    }
    int protocol = -1;
    for (int p = 1; p < PROTOCOL_COUNT; p++)
        if (strcmp(ProtocolNames[p], argv[2]) == 0) protocol = p;
    if (protocol < 0) {
        fprintf(stderr, "model_tree: unknown protocol '%s'\n", argv[2]);
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        fprintf(stderr, "model_tree: cannot enter '%s'\n", argv[1]);
        return 1;
    }
    HEADLESS_Install(nullptr, nullptr);
    mixer_model::full_model();
    // A model file keeps the rules of channels whose template is Complex (the swash plate's
    // templates drop them): all 104 rules are kept that way.
    for (unsigned ch = 0; ch < NUM_CHANNELS; ch++)
        MIXER_SetTemplate(ch, TEMPLATE_COMPLEX);
    snprintf(Model.name, sizeof Model.name, "Bench104");
    Model.protocol = static_cast<uint8_t>(protocol);
    Model.num_channels = 12;
    Model.tx_power = TXPOWER_100mW;
    Transmitter.current_model = 1;
    if (!CONFIG_WriteModel(1)) {
        fprintf(stderr, "model_tree: cannot write model 1 in '%s'\n", argv[1]);
        return 1;
    }
    const std::vector<int32_t> written = sweep();
    CONFIG_ReadModel(1);
    if (sweep() != written || Model.protocol != static_cast<unsigned>(protocol)) {
        fprintf(stderr, "model_tree: model 1 read back differs from what was written\n");
        return 1;
    }
    return 0;
}
