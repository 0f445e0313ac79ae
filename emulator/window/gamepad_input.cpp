// The joystick in the window: the reader's descriptor is watched by the toolkit, so its events
// are handled on the firmware thread like key presses; an unplugged device leaves the controls
// where they were and is reported once.
#include "gamepad_input.h"

#include <FL/Fl.H>
#include <cstdio>
#include <memory>
#include <string>

#include "emulator/tools/gamepad.h"
#include "emulator/tools/record.h"
#include "firmware/target.h"
#include "rtclock.h"

namespace {

// The path is relative, so it is looked up from the working directory at the moment
// GAMEPADINPUT_Start runs.
constexpr const char *MAP_FILE = "filesystem/voza7d-256/joystick.ini";

// Stays set once the descriptor is watched: readable_cb uses it without a null check.
std::unique_ptr<GamepadReader> reader;
std::string device_name;

void apply(AnalogSlot slot, int32_t position, void *) {
    CHAN_SetAnalog(slot, position);
    RECORD_Stick(slot, position, CLOCK_getms());
}

// The firmware section spans just the poll, because apply changes firmware state from inside it.
// The status decides the rest: MORE keeps the watch, anything else ends it, and GONE alone is
// reported.
void readable_cb(int fd, void *) {
    const bool entered = RTCLOCK_EnterFirmware();
    std::string why;
    const GamepadReader::Status status = reader->poll(apply, nullptr, &why);
    RTCLOCK_LeaveFirmware(entered);
    if (status == GamepadReader::Status::MORE) return;
    // A descriptor at its end or in error keeps counting as readable, so leaving it watched would
    // call this function again and again.
    Fl::remove_fd(fd);
    if (status == GamepadReader::Status::GONE)
        fprintf(stderr,
                "emu_voza7d: the joystick '%s' is gone (%s); the sticks and knobs keep their positions\n",
                device_name.c_str(), why.c_str());
}

} // namespace

void GAMEPADINPUT_Start(const char *device) {
    GamepadMap map = GAMEPAD_DefaultMap();
    std::vector<std::string> problems;
    // The open is a probe: without a map file the default map stays and nothing is printed.
    // Problems found while loading are printed but do not stop the start.
    if (FILE *f = fopen(MAP_FILE, "r")) {
        fclose(f);
        GAMEPAD_LoadMap(MAP_FILE, &map, &problems);
        for (const auto &p : problems)
            fprintf(stderr, "emu_voza7d: %s: %s\n", MAP_FILE, p.c_str());
    }
    device_name = device;
    if (device_name == "auto") {
        device_name = GAMEPAD_FindFirst();
        if (device_name.empty()) {
            fprintf(stderr,
                    "emu_voza7d: no joystick found in /dev/input; the keys and the mouse gimbals (F5) "
                    "still work\n");
            return;
        }
    }
    reader = std::make_unique<GamepadReader>(map);
    std::string why;
    if (!reader->open(device_name, &why)) {
        fprintf(stderr,
                "emu_voza7d: cannot read the joystick '%s': %s; the keys and the mouse gimbals (F5) still "
                "work\n",
                device_name.c_str(), why.c_str());
        reader.reset();
        return;
    }
    // Watched last, after a successful open, so the callback finds a working reader.
    Fl::add_fd(reader->fd(), FL_READ, readable_cb);
}
