// Fuzzes the tx.ini reader: whatever a file holds, the record it gives must be written and read
// back to exactly the same record.
#include <cstring>

#include "fuzz_tree.h"
#include "config/tx.h"
#include "misc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzTree tree;
    FuzzTree::store("tx.ini", data, size);
    CONFIG_LoadTx();
    const TransmitterRecord first = Transmitter;
    fuzz_check(CONFIG_WriteTx() == 1);
    CONFIG_LoadTx();
    fuzz_check(memcmp(&first, &Transmitter, sizeof first) == 0);
    return 0;
}
