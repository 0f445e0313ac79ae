// The set-up every protocol benchmark shares: a transmitter on the headless front end with one radio
// module wired, model 1 on the protocol under test, and its timer callback run by hand, with the RF
// capture off or decoding every transaction into a sink, as with --rf-log.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "emulator/headless/headless.h"
#include "emulator/host.h"
#include "emulator/radio.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/protocol/protocol.h"
#include "firmware/protocol/spi/spi.h"
#include "firmware/target.h"

namespace protocol_bench {

enum Capture { CAPTURE_OFF, CAPTURE_ON };

// A fresh transmitter with only `module` enabled (on `pin`) and model 1 cleared and set to
// `protocol`; the caller sets the model's other fields, then calls `begin`.
inline void prepare(unsigned module, uint32_t pin, uint8_t protocol) {
    HEADLESS_Install(nullptr, nullptr);
    CLOCK_Init();
    memset(&Transmitter, 0, sizeof Transmitter);
    Transmitter.module_enable[module] = {1, pin};
    clear_model(1);
    Model.protocol = protocol;
}

// Channels 0 to count - 1 spread from -90 % upwards in `step`s.
inline void spread_channels(unsigned count, int32_t step) {
    for (unsigned i = 0; i < count; i++)
        Channels[i] = static_cast<int32_t>(i) * step - 9000;
}

// Runs the protocol callback now, as the timer would when it is due.
inline void callback() {
    msec_cbtime[2] = 0;
    ALARMhandler();
}

// Starts the protocol, runs `setup_callbacks` callbacks that come before the measured cycle, then
// starts the capture when asked.
inline void begin(Capture capture, unsigned setup_callbacks = 0) {
    RADIO_CaptureStop();
    PROTOCOL_Init(true);
    for (unsigned i = 0; i < setup_callbacks; i++)
        callback();
    if (capture == CAPTURE_ON) {
        static FILE *sink = fopen("/dev/null", "w");
        RadioCaptureOptions o;
        o.log = sink;
        RADIO_CaptureStart(o);
    }
}

// The measured loop: `callbacks` callbacks per iteration; with `count_calls` the rate of callbacks
// as the counter "callbacks". Stops the capture at the end.
inline void run(benchmark::State &state, unsigned callbacks, bool count_calls = false) {
    unsigned calls = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < callbacks; i++)
            callback();
        calls += callbacks;
    }
    if (count_calls) state.counters["callbacks"] = benchmark::Counter(calls, benchmark::Counter::kIsRate);
    RADIO_CaptureStop();
}

} // namespace protocol_bench
