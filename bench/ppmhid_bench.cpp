// The PPM output and the USB joystick as the protocol timer runs them: one callback each (the frame
// or report built from the channels and handed to the hardware call), with the RF capture off and
// recording every frame or report; and the builders alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "emulator/headless/headless.h"
#include "emulator/host.h"
#include "emulator/radio.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/protocol/ppmout.h"
#include "firmware/protocol/protocol.h"
#include "firmware/protocol/usbhid.h"
#include "firmware/target.h"

namespace {

enum Capture { CAPTURE_OFF, CAPTURE_ON };

void start(unsigned protocol, Capture capture) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    clear_model(1);
    Model.protocol = static_cast<uint8_t>(protocol);
    Model.num_channels = 12;
    for (int i = 0; i < NUM_OUT_CHANNELS; i++)
        Channels[i] = i * 1500 - 9000;
    RADIO_CaptureStop();
    PROTOCOL_Init(false);
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink;
        RADIO_CaptureStart(o);
    }
}

void callback() {
    msec_cbtime[2] = 0;
    ALARMhandler();
}

// Arg 0: the capture.
void BM_PpmFrameCallback(benchmark::State &state) {
    start(PROTOCOL_PPM, static_cast<Capture>(state.range(0)));
    for (auto _ : state)
        callback();
    RADIO_CaptureStop();
}
BENCHMARK(BM_PpmFrameCallback)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

void BM_UsbHidReportCallback(benchmark::State &state) {
    start(PROTOCOL_USBHID, static_cast<Capture>(state.range(0)));
    for (auto _ : state)
        callback();
    RADIO_CaptureStop();
}
BENCHMARK(BM_UsbHidReportCallback)->Arg(CAPTURE_OFF)->Arg(CAPTURE_ON);

void BM_PpmFrameBuild(benchmark::State &state) {
    start(PROTOCOL_PPM, CAPTURE_OFF);
    volatile uint16_t pulses[NUM_OUT_CHANNELS + 1];
    for (auto _ : state) {
        PPMOUT_BuildFrame(pulses);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PpmFrameBuild);

void BM_UsbHidReportBuild(benchmark::State &state) {
    start(PROTOCOL_USBHID, CAPTURE_OFF);
    int8_t report[USBHID_REPORT_LEN];
    for (auto _ : state) {
        USBHID_BuildReport(report);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_UsbHidReportBuild);

} // namespace
