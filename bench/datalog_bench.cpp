// One data-log record with every loggable value chosen (the largest record), written through the
// unbuffered file as the 100 ms update does when a record is due.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "emulator/host.h"
#include "firmware/config/model.h"
#include "firmware/datalog.h"
#include "firmware/mixer.h"

namespace {

// Simulated clock in milliseconds. Time stands still except where the benchmark adds to it, so the
// moment a record falls due does not depend on how fast the host runs.
uint32_t now;
uint32_t now_ms() { return now; }
// Every other callback stays null from the value initialisation; only the clock is supplied.
const HostFrontEnd clock_only = [] {
    HostFrontEnd f{};
    f.now_ms = now_ms;
    return f;
}();

void BM_DatalogRecord(benchmark::State &state) {
    HOST_Install(&clock_only);
    char dir[] = "/tmp/qv_datalog_bench_XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) {
        state.SkipWithError("no temporary directory");
        return;
    }
    FILE *f = fopen("datalog.bin", "wb");
    constexpr long SIZE = 1 << 20;
    // Writing one byte at offset SIZE - 1 stretches the file to its full 1048576 bytes. The result
    // of fclose counts too, because a buffered write may fail only there.
    if (!f || fseek(f, SIZE - 1, SEEK_SET) != 0 || fputc(0, f) == EOF || fclose(f) != 0) {
        state.SkipWithError("cannot make the log file");
        return;
    }
    clear_model(1);
    MIXER_Init();
    memset(Model.datalog.source, 0xFF, sizeof Model.datalog.source);
    Model.datalog.enable = 25;
    // Holds input 25, the one named as the log's enable source, at 10000.
    MIXER_GetInputs()[25] = 10000;
    now = 0;
    DATALOG_Init();
    const unsigned record = 1 + DATALOG_GetSize(Model.datalog.source);
    for (auto _ : state) {
        // Once the space left cannot take a record plus a header, the log is restarted outside the
        // timed part, so iterations keep having room to write.
        if (DATALOG_Remaining() < record + DATALOG_HEADER_SIZE) {
            state.PauseTiming();
            DATALOG_Reset();
            now += 4000;
            state.ResumeTiming();
        }
        now += 1000;
        DATALOG_Update();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * record);
    unlink("datalog.bin");
    rmdir(dir);
}
BENCHMARK(BM_DatalogRecord);

} // namespace
