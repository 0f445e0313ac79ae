// The real joystick: its map file, the scaling of axis values and the evdev reader (see
// gamepad.h).
#include "gamepad.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "firmware/config/ini.h"

namespace {

// Turns a joystick's evdev axis events into stick and knob positions from -10000 to 10000.
// GAMEPAD_LoadMap lays a map file over the defaults through map_handler. GamepadReader takes a
// descriptor in adopt, which asks the device for the range of each mapped axis; poll then cuts the
// bytes read into events, and handle scales them with GAMEPAD_Scale and calls back when a slot's
// position changes.
constexpr int32_t DEFAULT_DEADBAND = 200; // 2 % of a half deflection
// The ends assumed in handle for an axis whose range the device did not give.
constexpr int32_t FILE_MIN = -32768, FILE_MAX = 32767;
constexpr int MAX_AXIS = ABS_MAX;

struct MapParse {
    GamepadMap *map;
    std::vector<std::string> *problems;
    std::map<int, unsigned> ends; // per slot: 1 min given, 2 max given
};

// The whole text must be one decimal number: "12x" fails on the leftover character, and *out is
// written only on success.
bool parse_int(const char *text, long lo, long hi, long *out) {
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it.
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (!*text || *end || errno || v < lo || v > hi) return false;
    *out = v;
    return true;
}

GamepadAxis *entry_of(GamepadMap *map, AnalogSlot slot) {
    for (auto &a : *map)
        if (a.slot == slot) return &a;
    map->push_back({slot, -1, false, DEFAULT_DEADBAND, 0, 0, false});
    return &map->back();
}

// Called by ini_parse for each setting. A rejected line is added to the problems and leaves its
// field unchanged; GAMEPAD_LoadMap treats only a negative parse result as failure.
int map_handler(void *user, const char *section, const char *name, const char *value) {
    auto *p = static_cast<MapParse *>(user);
    const AnalogInput *in = CHAN_FindAnalog(section);
    auto problem = [&](const std::string &what) {
        p->problems->push_back("[" + std::string(section) + "] " + name + " = " + value + ": " + what);
        return 0;
    };
    if (!in) return problem("no such stick or knob (LEFT_H, LEFT_V, RIGHT_H, RIGHT_V, AUX4, AUX5)");
    GamepadAxis *a = entry_of(p->map, in->slot);
    long v;
    if (strcasecmp(name, "axis") == 0) {
        if (!parse_int(value, -1, MAX_AXIS, &v))
            return problem("not an axis number (0.." + std::to_string(MAX_AXIS) + ", -1 none)");
        a->axis = static_cast<int>(v);
    } else if (strcasecmp(name, "invert") == 0) {
        if (!parse_int(value, 0, 1, &v)) return problem("not 0 or 1");
        a->invert = v != 0;
    } else if (strcasecmp(name, "deadband") == 0) {
        if (!parse_int(value, 0, 50, &v)) return problem("not a percentage of 0 to 50");
        // Kept in hundredths of a percent, so 2 becomes 200. The limit of 50 keeps the divisor in
        // GAMEPAD_Scale at 5000 or more.
        a->deadband = static_cast<int32_t>(v * 100);
    } else if (strcasecmp(name, "min") == 0 || strcasecmp(name, "max") == 0) {
        if (!parse_int(value, INT32_MIN, INT32_MAX, &v)) return problem("not a whole number");
        const bool is_min = strcasecmp(name, "min") == 0;
        (is_min ? a->min : a->max) = static_cast<int32_t>(v);
        // Bits record which ends were given, because 0 is itself a valid end.
        p->ends[in->slot] |= is_min ? 1u : 2u;
    } else {
        return problem("unknown key (axis, invert, deadband, min, max)");
    }
    return 1;
}

} // namespace

// The vertical axes are inverted because evdev Y values grow downward. The AUX slots have no
// deadband, which would otherwise flatten the middle of their travel.
GamepadMap GAMEPAD_DefaultMap() {
    return {
        {SLOT_LEFT_H, ABS_X, false, DEFAULT_DEADBAND, 0, 0, false},
        {SLOT_LEFT_V, ABS_Y, true, DEFAULT_DEADBAND, 0, 0, false},
        {SLOT_RIGHT_H, ABS_RX, false, DEFAULT_DEADBAND, 0, 0, false},
        {SLOT_RIGHT_V, ABS_RY, true, DEFAULT_DEADBAND, 0, 0, false},
        {SLOT_AUX4, ABS_Z, false, 0, 0, 0, false},
        {SLOT_AUX5, ABS_RZ, false, 0, 0, 0, false},
    };
}

// The file needs to name only what it changes. Rejected lines still give true with their problems
// listed; an unreadable file gives false and the default map.
bool GAMEPAD_LoadMap(const char *path, GamepadMap *map, std::vector<std::string> *problems) {
    GamepadMap loaded = GAMEPAD_DefaultMap();
    MapParse p{&loaded, problems, {}};
    if (ini_parse(path, map_handler, &p) < 0) {
        problems->push_back(std::string("cannot read '") + path + "': " + strerror(errno));
        *map = GAMEPAD_DefaultMap();
        return false;
    }
    // The ends are taken when both are given and they make a range; else the device's are used.
    for (auto &a : loaded) {
        const unsigned given = p.ends[a.slot];
        if (given && given != 3)
            problems->push_back(std::string(CHAN_AnalogOfSlot(a.slot)->label) +
                                ": min and max go together; the device's ends are used");
        a.ranged = given == 3;
        if (a.ranged && a.max <= a.min) {
            problems->push_back("min " + std::to_string(a.min) + " and max " + std::to_string(a.max) +
                                " of " + CHAN_AnalogOfSlot(a.slot)->label +
                                " make no range; the device's are used");
            a.ranged = false;
        }
    }
    *map = loaded;
    return true;
}

// Example: raw 191 in 0..255 gives (382 - 255) * 10000 / 255 = 4980, and a deadband of 200 makes
// that 4780 * 10000 / 9800 = 4877.
int32_t GAMEPAD_Scale(const GamepadAxis &m, int32_t raw, int32_t min, int32_t max) {
    if (m.ranged) {
        min = m.min;
        max = m.max;
    }
    if (max <= min) return 0;
    // Doubling raw avoids halving an odd min + max, and 64 bits hold the product for any 32-bit
    // input.
    int64_t v = ((2 * int64_t{raw} - min - max) * 10000) / (int64_t{max} - min);
    // Ends set in the map file can be narrower than what the device sends.
    v = v < -10000 ? -10000 : v > 10000 ? 10000 : v;
    if (m.invert) v = -v;
    const int64_t d = m.deadband;
    const int64_t mag = v < 0 ? -v : v;
    if (mag <= d) return 0;
    // Stretches the rest of the travel so that output starts from 0 at the deadband's edge and
    // still reaches 10000.
    const int64_t out = (mag - d) * 10000 / (10000 - d);
    return static_cast<int32_t>(v < 0 ? -out : out);
}

GamepadReader::~GamepadReader() {
    if (fd_ >= 0) close(fd_);
}

// Takes ownership of fd and closes the one held before. An axis without a usable range is left out
// of range_, so handle falls back to the 16-bit ends.
void GamepadReader::adopt(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    range_.clear();
    for (const auto &a : map_) {
        input_absinfo info{};
        if (a.axis >= 0 && ioctl(fd_, EVIOCGABS(a.axis), &info) == 0 && info.maximum > info.minimum)
            range_[a.axis] = {info.minimum, info.maximum};
    }
    char name[128] = {};
    name_ = ioctl(fd_, EVIOCGNAME(sizeof name - 1), name) > 0 ? name : "";
}

// The new device is opened first, so a failure leaves the current one in use. Non-blocking mode
// lets poll return once the queue is empty.
bool GamepadReader::open(const std::string &path, std::string *why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = strerror(errno);
        return false;
    }
    adopt(fd);
    return true;
}

// On false the outputs are untouched, which handle relies on to keep its defaults.
bool GamepadReader::device_range(int axis, int32_t *min, int32_t *max) const {
    const auto it = range_.find(axis);
    if (it == range_.end()) return false;
    *min = it->second.first;
    *max = it->second.second;
    return true;
}

// Raw extremes are tracked even for unmapped axes. One axis may drive several slots, so the loop
// does not stop at the first match.
void GamepadReader::handle(const GamepadEvent &e, void (*apply)(AnalogSlot, int32_t, void *), void *user) {
    if (e.type != GAMEPAD_EV_ABS) return;
    auto [it, fresh] = seen_.try_emplace(e.code, Seen{e.value, e.value});
    if (!fresh) {
        it->second.min = e.value < it->second.min ? e.value : it->second.min;
        it->second.max = e.value > it->second.max ? e.value : it->second.max;
    }
    for (const auto &a : map_) {
        if (a.axis != e.code) continue;
        int32_t min = FILE_MIN, max = FILE_MAX;
        device_range(a.axis, &min, &max);
        const int32_t pos = GAMEPAD_Scale(a, e.value, min, max);
        const uint16_t bit = static_cast<uint16_t>(1u << a.slot);
        // The bit makes a slot's first position go out whatever last_ holds.
        if ((last_known_ & bit) && last_[a.slot] == pos) continue;
        last_known_ |= bit;
        last_[a.slot] = pos;
        apply(a.slot, pos, user);
    }
}

// MORE means drained for now and END means end of input with the descriptor still open. After a
// read error the descriptor is closed, and this and later calls return GONE.
GamepadReader::Status GamepadReader::poll(void (*apply)(AnalogSlot, int32_t, void *), void *user,
                                          std::string *why) {
    if (fd_ < 0) {
        *why = "not open";
        return Status::GONE;
    }
    for (;;) {
        unsigned char buf[64 * sizeof(input_event)];
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Status::MORE;
        if (n < 0) {
            *why = strerror(errno);
            close(fd_);
            fd_ = -1;
            return Status::GONE;
        }
        if (n == 0) return Status::END;
        // A read may end inside an event, so the tail waits for the next one: with 24-byte events,
        // 60 bytes yield two and leave 12.
        partial_.insert(partial_.end(), buf, buf + n);
        size_t used = 0;
        for (; used + sizeof(input_event) <= partial_.size(); used += sizeof(input_event)) {
            input_event ev;
            // Copied out because the byte buffer need not be aligned for the struct.
            memcpy(&ev, partial_.data() + used, sizeof ev);
            handle({ev.type, ev.code, ev.value}, apply, user);
        }
        partial_.erase(partial_.begin(), partial_.begin() + static_cast<long>(used));
    }
}

// Picks the first device with X and Y axes and at least one button from BTN_JOYSTICK up to, but
// not including, BTN_DIGI, where the tablet and touch codes begin. Returns an empty string if none
// fits.
std::string GAMEPAD_FindFirst() {
    std::vector<std::string> names;
    if (DIR *d = opendir("/dev/input")) {
        while (const dirent *e = readdir(d))
            if (strncmp(e->d_name, "event", 5) == 0) names.push_back(e->d_name);
        closedir(d);
    }
    // event2 before event10
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        // The names share a prefix, so the shorter one has the smaller number.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const auto &n : names) {
        const std::string path = "/dev/input/" + n;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Devices this user may not open are passed over.
        if (fd < 0) continue;
        unsigned long abs_bits[(ABS_MAX + 64) / 64] = {}, key_bits[(KEY_MAX + 64) / 64] = {};
        const bool abs_ok = ioctl(fd, EVIOCGBIT(EV_ABS, sizeof abs_bits), abs_bits) >= 0;
        const bool key_ok = ioctl(fd, EVIOCGBIT(EV_KEY, sizeof key_bits), key_bits) >= 0;
        close(fd);
        auto has = [](const unsigned long *bits, int b) { return (bits[b / 64] >> (b % 64)) & 1; };
        bool buttons = false;
        for (int b = BTN_JOYSTICK; b < BTN_DIGI && key_ok; b++)
            buttons = buttons || has(key_bits, b);
        if (abs_ok && has(abs_bits, ABS_X) && has(abs_bits, ABS_Y) && buttons) return path;
    }
    return "";
}
