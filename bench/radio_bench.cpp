// The cost the radio drivers and the RF capture add to a protocol callback: one 16-byte CYRF6936
// packet (four transactions) with the capture off, decoded at once (headless), and copied into the
// window's ring for the log writer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "emulator/host.h"
#include "emulator/radio.h"
#include "firmware/protocol/spi/cyrf6936.h"

namespace {

uint32_t zero_ms() { return 0; }
HostFrontEnd front_end() {
    HostFrontEnd fe{};
    fe.now_ms = zero_ms;
    return fe;
}
const HostFrontEnd clock_only = front_end();
const uint8_t PACKET[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

void BM_PacketCaptureOff(benchmark::State &state) {
    HOST_Install(&clock_only);
    RADIO_CaptureStop();
    for (auto _ : state)
        CYRF_WriteDataPacket(PACKET);
}
BENCHMARK(BM_PacketCaptureOff);

void BM_PacketDecodedHeadless(benchmark::State &state) {
    HOST_Install(&clock_only);
    RadioCaptureOptions o;
    o.keep_events = true;
    RADIO_CaptureStart(o);
    unsigned n = 0;
    for (auto _ : state) {
        CYRF_WriteDataPacket(PACKET);
        if (++n % 1024 == 0) benchmark::DoNotOptimize(RADIO_TakeEvents()); // what a script's rf does
    }
    RADIO_CaptureStop();
}
BENCHMARK(BM_PacketDecodedHeadless);

void BM_PacketIntoWindowRing(benchmark::State &state) {
    HOST_Install(&clock_only);
    FILE *sink = fopen("/dev/null", "w");
    RadioCaptureOptions o;
    o.log = sink;
    o.threaded = true;
    RADIO_CaptureStart(o);
    unsigned n = 0;
    for (auto _ : state) {
        CYRF_WriteDataPacket(PACKET);
        // Let the writer drain before the ring fills, so every packet is copied, none dropped.
        if (++n % 512 == 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            state.ResumeTiming();
        }
    }
    RADIO_CaptureStop();
    fclose(sink);
}
BENCHMARK(BM_PacketIntoWindowRing);

} // namespace
