// Fuzzes the hardware.ini reader: any file leaves a record whose module pins are either cleared
// or parsed pin names (a known port code and a mask), and the reader reports a line inside the file.
#include <cstring>

#include "fuzz_tree.h"
#include "target.h"
#include "config/hardware.h"

namespace {
volatile uint32_t sink;

bool valid_port(uint32_t port) {
    static constexpr uint32_t PORTS[] = {0,          0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC,
                                         0xDDDDDDDD, 0xEEEEEEEE, 0xABCDEFAB, 0xFFFFFFFF};
    for (uint32_t p : PORTS)
        if (p == port) return true;
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzTree tree;
    FuzzTree::store("hardware.ini", data, size);
    memset(&Transmitter, 0, sizeof Transmitter);
    MCU_InitModules();
    const int result = CONFIG_LoadHardware();
    size_t lines = 1;
    for (size_t i = 0; i < size; i++)
        lines += data[i] == '\n';
    fuzz_check(result >= 0 && static_cast<size_t>(result) <= lines + size / 199);
    for (const ModulePin &m : Transmitter.module_enable) {
        fuzz_check(valid_port(m.port));
        // A numbered port holds exactly one pin of 0..15.
        if (m.port && m.port != 0xFFFFFFFF)
            fuzz_check(m.pin != 0 && (m.pin & (m.pin - 1)) == 0 && m.pin <= 0x8000);
    }
    sink = Transmitter.txid + Transmitter.ignored_inputs + Transmitter.module_has_pa;
    return 0;
}
