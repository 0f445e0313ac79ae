// A real joystick or gamepad (a Linux evdev device) as the sticks and knobs: a map (joystick.ini)
// says which axis moves which control, whether it is turned round and how wide a dead band sits
// around its centre; a reader takes the device's events and hands each mapped axis move on as a
// position on the -10000..10000 scale. The reader reads input events from a file descriptor, so
// a file of recorded events stands in for a device.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "emulator/channels.h"

// How one control follows one axis.
struct GamepadAxis {
    AnalogSlot slot;
    int axis;         // the evdev axis code (0 X, 1 Y, 2 Z, 3 RX, 4 RY, 5 RZ ...)
    bool invert;      // turn the axis round (evdev Y axes grow downwards)
    int32_t deadband; // on the 0..10000 scale of a half deflection: nearer the centre reads 0
    int32_t min, max; // the axis's ends; used when `ranged`, else the device's own
    bool ranged;
};
using GamepadMap = std::vector<GamepadAxis>;

// The map used without a joystick.ini: a gamepad's left stick (axes 0, 1) moves LEFT_H and
// LEFT_V, its right stick (3, 4) RIGHT_H and RIGHT_V, its triggers (2, 5) AUX4 and AUX5; both Y
// axes turned round; a dead band of 2 %.
GamepadMap GAMEPAD_DefaultMap();
// Reads a map file over the default map: one section per control (its readout name LEFT_H ... or
// source name AIL ...), keys axis, invert (0/1), deadband (percent, 0..50), min and max. A line it
// cannot use is named in `problems` (one message each) and changes nothing. False (and `problems`
// says why) when the file cannot be read; the map stays the default then.
bool GAMEPAD_LoadMap(const char *path, GamepadMap *map, std::vector<std::string> *problems);
// The position an axis value gives on the -10000..10000 scale, by the map's entry and the axis's
// ends: linear between them, inverted if asked, the dead band cut out around the centre (the
// positions beyond it are stretched so that the ends still reach +-10000), clamped.
int32_t GAMEPAD_Scale(const GamepadAxis &m, int32_t raw, int32_t min, int32_t max);

// One input event (type, code and value of the kernel's struct input_event).
struct GamepadEvent {
    uint16_t type, code;
    int32_t value;
};
enum { GAMEPAD_EV_SYN = 0, GAMEPAD_EV_ABS = 3 };

// Reads a device's events and hands on the mapped axis moves.
class GamepadReader {
  public:
    explicit GamepadReader(GamepadMap map) : map_(std::move(map)) {}
    ~GamepadReader();
    // Opens an evdev device (or a file of recorded struct input_event records) for reading
    // without blocking and learns each mapped axis's ends from it (a file has none: -32768..32767
    // unless the map gives them). False (and `why`) when it cannot be opened.
    bool open(const std::string &path, std::string *why);
    // Takes over an open descriptor (the reader closes it).
    void adopt(int fd);
    int fd() const { return fd_; }
    const std::string &name() const { return name_; }

    enum class Status { MORE, END, GONE };
    // Reads the events that are there. Each mapped axis move calls `apply(slot, position, user)`
    // (a position repeated is not handed on again). MORE: read again when the descriptor is
    // readable; END: the end of a file of recorded events; GONE: the device went away (unplugged)
    // or failed, `why` says how; the reader is closed then.
    Status poll(void (*apply)(AnalogSlot slot, int32_t position, void *user), void *user, std::string *why);
    // Every axis value seen so far, with its smallest and largest (--joystick-calibrate).
    struct Seen {
        int32_t min, max;
    };
    const std::map<int, Seen> &seen() const { return seen_; }
    // The ends the device reports for `axis`, if it reports them.
    bool device_range(int axis, int32_t *min, int32_t *max) const;

  private:
    void handle(const GamepadEvent &e, void (*apply)(AnalogSlot, int32_t, void *), void *user);
    GamepadMap map_;
    int fd_ = -1;
    std::string name_;
    std::map<int, Seen> seen_;
    std::map<int, std::pair<int32_t, int32_t>> range_;
    int32_t last_[NUM_ANALOG_SLOTS] = {};
    uint16_t last_known_ = 0;
    std::vector<unsigned char> partial_;
};

// The first joystick or gamepad among /dev/input/event*: an evdev device with absolute X and Y
// axes and joystick or gamepad buttons. "" when there is none.
std::string GAMEPAD_FindFirst();
