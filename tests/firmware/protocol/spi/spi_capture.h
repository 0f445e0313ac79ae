// Test fixture for the radio chip drivers: records what a driver clocks out, in order, as text:
// one line per chip transaction ("CYRF6936 9d01": the chip and the bytes sent between select and
// deselect), per module switch configuration ("switch 8f 8e") and per wait ("wait 200", in µs).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "emulator/host.h"
#include "emulator/radio.h"
#include "firmware/config/tx.h"

class SpiCapture : public ::testing::Test {
  protected:
    void SetUp() override {
        memset(&Transmitter, 0, sizeof Transmitter);
        current = this;
        HOST_Install(&front_end);
        RadioCaptureOptions o;
        o.keep_transactions = true;
        RADIO_CaptureStart(o);
    }
    void TearDown() override {
        RADIO_SetResponder(nullptr, nullptr);
        current = nullptr;
    }

    // Everything clocked out since the last call.
    std::vector<std::string> take() {
        flush();
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    // Runs `op` and returns what it clocked out.
    std::vector<std::string> run(const std::function<void()> &op) {
        take();
        op();
        return take();
    }

  private:
    void flush() {
        for (const auto &t : RADIO_TakeTransactions())
            log.push_back(RADIO_FormatTransaction(t));
    }
    static uint32_t now() { return 0; }
    static void usleep(uint32_t usec) {
        current->flush();
        current->log.push_back("wait " + std::to_string(usec));
    }

    std::vector<std::string> log;
    static inline SpiCapture *current;
    static inline const HostFrontEnd front_end = {.now_ms = now, .usleep = usleep};
};

// A driver operation and the exact sequence it must clock out.
struct SpiCase {
    const char *name;
    std::function<void()> op;
    std::vector<std::string> expected;
};

inline void PrintTo(const SpiCase &c, std::ostream *os) { *os << c.name; }
