// Test fixture for the protocol manager and the protocol modules: the headless clock driven one
// millisecond at a time and the RF capture's events, with the desktop's chip models on the SPI
// bus (a test sets what they read from their surroundings and queues what they receive).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/chips.h"
#include "emulator/headless/headless.h"
#include "emulator/host.h"
#include "emulator/radio.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/protocol/protocol.h"
#include "firmware/target.h"
#include "firmware/telemetry.h"

// One line of the RF capture: "MS CHIP WHAT ARGS".
struct RfEvent {
    uint32_t ms;
    std::string chip, what, args;
};

class ProtocolBench : public ::testing::Test {
  protected:
    void SetUp() override {
        HEADLESS_Install(nullptr, nullptr);
        CLOCK_Init();
        memset(&Transmitter, 0, sizeof Transmitter);
        Transmitter.mode = MODE_2;
        Transmitter.module_enable[0] = {1, 1 << 12}; // the CYRF6936 on an ordinary pin
        Transmitter.module_has_pa = 0x01;
        clear_model(1);
        Model.num_channels = 8;
        Model.tx_power = TXPOWER_150mW;
        MIXER_Init();
        RadioCaptureOptions o;
        o.keep_events = true;
        RADIO_CaptureStart(o);
        RADIO_SetProtocolSource([]() -> uint8_t {
            return static_cast<uint8_t>(Model.protocol);
        }); // the data lines, as in emu_voza7d
    }

    static void run_ms(uint32_t ms) {
        while (ms--)
            HEADLESS_Tick();
    }
    static uint32_t now() { return HEADLESS_Now(); }
    // Runs the protocol callback at once, whatever its deadline, and gives the delay it returned:
    // long sequences (thousands of bind packets) without their emulated hours. Slot 2 of
    // msec_cbtime is the protocol timer's.
    static uint32_t run_protocol_callback() {
        const uint32_t due = now();
        msec_cbtime[2] = due;
        ALARMhandler();
        return msec_cbtime[2] - due;
    }

    // The capture's events since the last call.
    static std::vector<RfEvent> events() {
        std::vector<RfEvent> out;
        std::istringstream in(RADIO_TakeEvents());
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream l(line);
            RfEvent e;
            l >> e.ms >> e.chip >> e.what;
            std::getline(l, e.args);
            if (!e.args.empty() && e.args[0] == ' ') e.args.erase(0, 1);
            out.push_back(e);
        }
        return out;
    }
    static std::vector<RfEvent> only(const std::vector<RfEvent> &ev, const std::string &what) {
        std::vector<RfEvent> out;
        for (const auto &e : ev)
            if (e.what == what) out.push_back(e);
        return out;
    }
    static std::vector<uint8_t> bytes(const std::string &hex) {
        std::vector<uint8_t> b;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            b.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return b;
    }
    static std::string hex(const uint8_t *data, size_t n) {
        static const char d[] = "0123456789abcdef";
        std::string s;
        for (size_t i = 0; i < n; i++) {
            s += d[data[i] >> 4];
            s += d[data[i] & 15];
        }
        return s;
    }
};
