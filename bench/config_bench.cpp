// The configuration files: reading and writing the bundled helicopter model (the largest ready
// model), reading and writing tx.ini, and the CRC-32 of the model record that decides whether a
// save is needed. Runs in a temporary copy of the bundled tree (started from the repository root).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/misc.h"

namespace {

struct Tree {
    char dir[32] = "/tmp/qv_bench_XXXXXX";
    char home[4096] = {};
    Tree() {
        if (!getcwd(home, sizeof home) || !mkdtemp(dir)) abort();
        if (system(("cp -r filesystem/voza7d-256/. " + std::string(dir)).c_str()) != 0 || chdir(dir) != 0)
            abort();
        CONFIG_LoadTx();
    }
    ~Tree() {
        if (chdir(home) != 0 || system(("rm -rf " + std::string(dir)).c_str()) != 0) abort();
    }
};

void BM_ReadModel(benchmark::State &state) {
    Tree tree;
    for (auto _ : state) {
        CONFIG_ReadModel(2);
        benchmark::DoNotOptimize(Model.mixers[0].src);
    }
}
BENCHMARK(BM_ReadModel);

void BM_WriteModel(benchmark::State &state) {
    Tree tree;
    CONFIG_ReadModel(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(CONFIG_WriteModel(9));
}
BENCHMARK(BM_WriteModel);

void BM_LoadTx(benchmark::State &state) {
    Tree tree;
    for (auto _ : state) {
        CONFIG_LoadTx();
        benchmark::DoNotOptimize(Transmitter.mode);
    }
}
BENCHMARK(BM_LoadTx);

void BM_WriteTx(benchmark::State &state) {
    Tree tree;
    for (auto _ : state)
        benchmark::DoNotOptimize(CONFIG_WriteTx());
}
BENCHMARK(BM_WriteTx);

void BM_ModelCrc(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Crc(&Model, sizeof Model));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sizeof Model));
}
BENCHMARK(BM_ModelCrc);

} // namespace
