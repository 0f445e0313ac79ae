// Reading the model back while the transmitter runs, through the USB page: the model file is
// rewritten while the drive is on, and leaving the drive mode must stop the running protocol at
// once and start the protocol the file now names only once its safety check passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../config/file_tree.h"
#include "emulator/channels.h"
#include "emulator/headless/headless.h"
#include "emulator/host.h"
#include "emulator/radio.h"
#include "firmware/buttons.h"
#include "firmware/config/model.h"
#include "firmware/config/tx.h"
#include "firmware/mixer.h"
#include "firmware/pages/pages.h"
#include "firmware/protocol/modules.h"
#include "firmware/protocol/protocol.h"
#include "firmware/target.h"

namespace {

constexpr uint32_t ENTER = CHAN_ButtonMask(BUT_ENTER);
constexpr uint8_t PROTOCOL_TIMER = 0x04; // the protocol timer's bit in timer_enable
// Spans long enough for several ZARO packets, which come every 2.4 s at worst (while binding,
// when the chip never reports a finished transmission).
constexpr uint32_t DRIVE_MS = 5000, SPAN_MS = 5000;

// ZARO binding (no fixed id), throttle on channel 3.
const char ZARO_MODEL[] = "name=Zaro\n"
                          "[radio]\nprotocol=ZARO\nnum_channels=8\n"
                          "[protocol_opts]\nTelemetry=On\n"
                          "[channel3]\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch3\n";

// What the drive's user leaves in the model file: the file, and the millisecond at which the
// drive was switched off again.
std::string new_file;
uint32_t drive_on_ms, leave_ms;
enum class Drive { OFF, WAITING, ON, DONE } drive = Drive::OFF;
uint32_t drive_throttle = 0; // where the user leaves the throttle stick (0 lowest, 10 highest)

// The busy-waits of the drive mode: the first idle step with the drive on rewrites the model
// file; Enter goes down DRIVE_MS later and 50 ms after that up again, which ends the drive mode.
void drive_idle() {
    HEADLESS_Tick();
    const uint32_t now = CLOCK_getms();
    switch (drive) {
    case Drive::WAITING:
        drive = Drive::ON;
        drive_on_ms = now;
        FileTree::write("models/model1.ini", new_file);
        gui.analog[SLOT_LEFT_V] = static_cast<int32_t>(drive_throttle);
        break;
    case Drive::ON:
        if (now == drive_on_ms + DRIVE_MS) gui.buttons |= ENTER;
        if (now == drive_on_ms + DRIVE_MS + 50) {
            gui.buttons &= ~ENTER;
            leave_ms = now;
            drive = Drive::DONE;
        }
        break;
    default:
        break;
    }
}

struct RfEvent {
    uint32_t ms;
    std::string chip, what;
};

class Reload : public ::testing::Test {
  protected:
    void SetUp() override {
        HEADLESS_Install(nullptr, nullptr);
        front_end = HOST();
        front_end.idle = drive_idle;
        HOST_Install(&front_end);
        CLOCK_Init();
        memset(&Transmitter, 0, sizeof Transmitter);
        Transmitter.mode = MODE_2;
        Transmitter.module_enable[MODULE_CYRF6936] = {1, 1 << 12};
        Transmitter.module_enable[MODULE_CC2500] = {1, 1 << 4};
        Transmitter.module_has_pa = 0x05;
        set_stick_positions(); // throttle lowest
        gui.init_pending = 0;
        gui.buttons = 0;
        rf.clear();
        drive = Drive::OFF;
        RadioCaptureOptions o;
        o.keep_events = true;
        RADIO_CaptureStart(o);

        FileTree::write("models/model1.ini", ZARO_MODEL);
        CONFIG_ReadModel(1);
        MIXER_Init();
        CLOCK_SetMsecCallback(MEDIUM_PRIORITY, 5);
        PROTOCOL_Init(false);
        run(SPAN_MS);
        ASSERT_FALSE(cyrf_tx(0, CLOCK_getms()).empty()) << "ZARO runs before the drive";
        ASSERT_NE(PROTOCOL_Binding(), 0u);
        ASSERT_TRUE(PAGE_DialogVisible()) << "the binding dialog";
        // The binding dialog would take Enter, so the drive could not be switched while it is up;
        // building the page removes every object, the dialog with it (ZARO goes on binding).
        PAGE_USBInit(0);
    }
    void TearDown() override { PAGE_USBExit(); }

    // Lets `ms` pass as the event loop does: buttons every 5 ms, the dialogs every 100 ms, and the
    // capture's events collected.
    void run(uint32_t ms) {
        for (uint32_t i = 0; i < ms; i++) {
            HEADLESS_Tick();
            if (CLOCK_getms() % 5 == 0) BUTTON_Handler();
            if (CLOCK_getms() % 100 == 0) PROTOCOL_CheckDialogs();
            collect();
        }
    }
    void collect() {
        std::istringstream in(RADIO_TakeEvents());
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream l(line);
            RfEvent e;
            l >> e.ms >> e.chip >> e.what;
            rf.push_back(e);
        }
    }
    // The CYRF6936 packets sent in [from, to].
    std::vector<uint32_t> cyrf_tx(uint32_t from, uint32_t to) {
        collect();
        std::vector<uint32_t> at;
        for (const auto &e : rf)
            if (e.chip == "CYRF6936" && e.what == "tx" && e.ms >= from && e.ms <= to) at.push_back(e.ms);
        return at;
    }

    // Enter on the USB page switches the drive on; the user rewrites the model file to `file` and
    // ends the drive mode with Enter (see drive_idle). Returns once the page is back.
    void use_drive(const std::string &file, uint32_t throttle = 0) {
        new_file = file;
        drive_throttle = throttle;
        gui.buttons |= ENTER;
        run(50);
        drive = Drive::WAITING;
        gui.buttons &= ~ENTER;
        run(10);
        ASSERT_EQ(drive, Drive::DONE) << "the drive mode did not end";
    }

    FileTree tree;
    HostFrontEnd front_end{};
    std::vector<RfEvent> rf;
};

TEST_F(Reload, TheOldProtocolFallsSilentWhenTheFileNamesAnotherOrNone) {
    struct Case {
        const char *name;
        const char *file;
        unsigned protocol;
        ProtoCmdFunc cmds;
    } cases[] = {
        {"None", "name=Off\n[radio]\nprotocol=None\n", PROTOCOL_NONE, nullptr},
        {"FrskyX", "name=Other\n[radio]\nprotocol=FrskyX\nnum_channels=8\n", 16, FRSKYX_Cmds},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        use_drive(c.file);
        run(SPAN_MS);
        EXPECT_FALSE(cyrf_tx(drive_on_ms, leave_ms).empty()) << "ZARO sends while the drive is on";
        EXPECT_EQ(cyrf_tx(leave_ms + 1, CLOCK_getms()), std::vector<uint32_t>{}) << "ZARO after the reload";
        EXPECT_EQ(Model.protocol, c.protocol);
        EXPECT_EQ(PROTO_Cmds, c.cmds);
        EXPECT_FALSE(PROTOCOL_WaitingForSafe());
        EXPECT_EQ(PROTOCOL_Binding(), 0u) << "the old protocol's binding ends with it";
        // No dialog is opened for the new protocol.
        EXPECT_FALSE(PAGE_DialogVisible());
        if (!c.cmds) EXPECT_FALSE(timer_enable & PROTOCOL_TIMER) << "a protocol timer without a protocol";
    }
}

TEST_F(Reload, TheNewProtocolWaitsForItsSafetyCheck) {
    // The file now holds a bound ZARO model whose throttle must be lowest to start; the user
    // leaves the throttle up.
    use_drive("name=Bound\n[radio]\nprotocol=ZARO\nnum_channels=8\nfixed_id=4660\n"
              "[protocol_opts]\nTelemetry=On\n[channel3]\ntemplate=simple\n[mixer]\nsrc=THR\ndest=Ch3\n"
              "[safety]\nAuto=min\n",
              10);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    run(SPAN_MS);
    EXPECT_FALSE(cyrf_tx(drive_on_ms, leave_ms).empty());
    EXPECT_EQ(cyrf_tx(leave_ms + 1, CLOCK_getms()), std::vector<uint32_t>{}) << "sent before it was safe";
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_TRUE(PAGE_DialogVisible()) << "the safety dialog";

    gui.analog[SLOT_LEFT_V] = 0;
    const uint32_t safe_ms = CLOCK_getms();
    run(SPAN_MS);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_FALSE(cyrf_tx(safe_ms, CLOCK_getms()).empty()) << "the new model's ZARO starts once safe";
    EXPECT_FALSE(PAGE_DialogVisible()) << "the safety dialog closed itself";
    EXPECT_EQ(PROTOCOL_CurrentID(), 4660u);
    EXPECT_EQ(PROTOCOL_Binding(), 0u) << "a fixed id does not bind";
}

} // namespace
