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
    FuzzTree::store("models/model1.ini", data, size);
    CONFIG_ReadModel(1);
    fuzz_check(CONFIG_WriteModel(2) == 1);
    const std::string first = slurp("models/model2.ini");
    CONFIG_ReadModel(2);
    fuzz_check(CONFIG_WriteModel(3) == 1);
    fuzz_check(slurp("models/model3.ini") == first);
    // The text the writer produced is accepted line by line.
    clear_model(1);
    fuzz_check(CONFIG_ParseModelFile("models/model2.ini") == 0);
    return 0;
}
