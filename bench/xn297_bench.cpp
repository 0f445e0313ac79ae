// The XN297 and HS6200 frame builders inside a protocol callback: one 15-byte frame built and
// written to the NRF24L01 with the capture off.
#include <benchmark/benchmark.h>

#include "emulator/host.h"
#include "emulator/radio.h"
#include "firmware/protocol/spi/hs6200.h"
#include "firmware/protocol/spi/nrf24l01.h"
#include "firmware/protocol/spi/xn297.h"

namespace {

// The clock stands still at 0, so reading the time costs next to nothing inside the measured loop.
uint32_t zero_ms() { return 0; }
HostFrontEnd front_end() {
    HostFrontEnd fe{};
    // The braces null every callback of the front end; only the clock is then filled in.
    fe.now_ms = zero_ms;
    return fe;
}
// HOST_Install is given this object's address, so it lives at namespace scope and outlasts every
// benchmark.
const HostFrontEnd clock_only = front_end();
const uint8_t ADDR[5] = {0x6A, 0x29, 0xC3, 0x5E, 0x91};
const uint8_t PACKET[15] = {0xA5, 0xFA, 0,    0,    0x21, 0xFF, 0x21, 0xFF,
                            0x7D, 0xFF, 0x22, 0x00, 0x47, 0x0A, 0x5C};

// Sets up both frame builders on the same address, whichever is measured, so each benchmark can
// run alone or in any order. Called ahead of the timed loop, it adds nothing to the result.
void start() {
    HOST_Install(&clock_only);
    RADIO_CaptureStop();
    NRF24L01_Initialize();
    XN297_SetTXAddr(ADDR, 5);
    XN297_Configure(0x0E);
    HS6200_SetTXAddr(ADDR, 5);
    HS6200_Configure(0x0E);
}

void BM_Xn297Frame(benchmark::State &state) {
    start();
    for (auto _ : state)
        benchmark::DoNotOptimize(XN297_WritePayload(PACKET, sizeof PACKET));
}
BENCHMARK(BM_Xn297Frame);

// The last two arguments stay fixed, so every iteration builds from identical input.
void BM_Xn297EnhancedFrame(benchmark::State &state) {
    start();
    for (auto _ : state)
        benchmark::DoNotOptimize(XN297_WriteEnhancedPayload(PACKET, sizeof PACKET, false, 0x1234));
}
BENCHMARK(BM_Xn297EnhancedFrame);

void BM_Hs6200Frame(benchmark::State &state) {
    start();
    for (auto _ : state)
        benchmark::DoNotOptimize(HS6200_WritePayload(PACKET, sizeof PACKET));
}
BENCHMARK(BM_Hs6200Frame);

} // namespace
