// Fuzzes the model reader: whatever a model file holds, the model it gives is written, read back
// and written again to the same text (the writer's text is a fixed point of reading).
#include <cstring>
#include <string>

#include "fuzz_tree.h"
#include "config/model.h"
#include "config/tx.h"
#include "tests/firmware/config/model_stand_ins.h"

namespace {
std::string slurp(const char *path) {
    std::string text;
    FILE *f = fopen(path, "rb");
    fuzz_check(f != nullptr);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    fclose(f);
    return text;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzTree tree;
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.mode = MODE_2;
    // Every radio module fitted, so that protocol option lists are read and written too.
    for (int m = 0; m < 4; m++)
        Transmitter.module_enable[m] = {0xAAAAAAAA, 1u << m};
    Transmitter.module_has_pa = 0x0F;
    FuzzTree::store("models/model1.ini", data, size);
    CONFIG_ReadModel(1);
    fuzz_check(CONFIG_WriteModel(2) == 1);
    const std::string first = slurp("models/model2.ini");
    CONFIG_ReadModel(2);
    fuzz_check(CONFIG_WriteModel(3) == 1);
    const std::string second = slurp("models/model3.ini");
    // QV_FUZZ_SHOW=1 prints both texts, to see why a finding is not a fixed point.
    if (second != first && getenv("QV_FUZZ_SHOW"))
        fprintf(stderr, "--- first\n%s--- second\n%s---\n", first.c_str(), second.c_str());
    fuzz_check(second == first);
    // The text the writer produced is accepted line by line.
    clear_model(1);
    fuzz_check(CONFIG_ParseModelFile("models/model2.ini") == 0);
    return 0;
}
