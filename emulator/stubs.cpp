// Placeholders of the transmitter hardware the desktop does not have, and the file system: the
// transmitter's flash is the host directory tree below the start directory.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include "emulator/host.h"
#include "emulator/radio.h"
#include "emulator/stubs.h"
#include "firmware/config/tx.h"
#include "firmware/misc.h"
#include "firmware/target.h"

void PWR_Init() {}
void UART_Initialize() {}
void Initialize_ButtonMatrix() {}
void SPIFlash_Init() {}
namespace {
unsigned backlight_level;
bool flash_writes = true;
} // namespace
unsigned STUBS_Backlight() { return backlight_level; }
bool STUBS_FlashWritesEnabled() { return flash_writes; }

void SPI_FlashBlockWriteEnable(unsigned enable) { flash_writes = enable != 0; }
void SPITouch_Init() {}
void BACKLIGHT_Init() {}
void BACKLIGHT_Brightness(unsigned brightness) { backlight_level = brightness; }
void PPMin_TIM_Init() {}
void SPI_ProtoInit() {}
void USB_Enable() {}
void USB_Disable() {}
void TOUCH_Handler() {}
void PWR_JumpToProgrammer() {}
unsigned PWR_ReadVoltage() { return 5100; }
void VIBRATINGMOTOR_Init() {}
void VIBRATINGMOTOR_Start() {}
void VIBRATINGMOTOR_Stop() {}
void VIDEO_SetChannel(int) {}
void VIDEO_Enable(int) {}
void VIDEO_Brightness(int) {}
void VIDEO_Contrast(int) {}
void PPMin_Start() {}
void PPMin_Stop() {}
// The USB joystick has no USB side here: its reports go to the RF capture and to the front end's
// sink (the window's virtual joystick), if one is installed.
namespace {
const StubsHidSink *hid_sink;
} // namespace
void STUBS_SetHidSink(const StubsHidSink *sink) { hid_sink = sink; }
void HID_Enable() {
    if (hid_sink && hid_sink->enable) hid_sink->enable();
}
void HID_Disable() {
    if (hid_sink && hid_sink->disable) hid_sink->disable();
}
int HID_Write(const int8_t *data, uint8_t length) {
    RADIO_HidReport(data, length);
    if (hid_sink && hid_sink->report) hid_sink->report(data, length);
    return length;
}

// The SPI bus, chip selects and module switch are in radio.cpp (with the RF capture).
void SPI_AVRProgramInit() {}
void PWM_Initialize() {}
void PWM_Stop() {}

void PPM_Enable(unsigned, volatile uint16_t *pulses) {
    // No pulse generator: the capture records the widths, up to the terminating 0.
    RADIO_PpmFrame(pulses);
}

namespace {
// The open listing, read whole and sorted by name, byte by byte: the host's own order differs
// between file systems and changes as files are added, and the firmware numbers entries by their
// place in the listing (languages, templates), so a tree must list the same everywhere.
struct Listing {
    bool open = false;
    std::vector<std::string> names;
    size_t next = 0;
};
Listing listing;
bool read_only_storage; // the storage refuses writes (a locked card)
} // namespace

void STUBS_SetReadOnlyStorage(bool read_only) { read_only_storage = read_only; }

int FS_Mount() { return chdir("filesystem/voza7d-256") == 0 ? 1 : 0; }

int FS_OpenDir(const char *path) {
    FS_CloseDir();
    DIR *dir = opendir(path);
    if (!dir) return 0;
    while (const dirent *e = readdir(dir))
        listing.names.emplace_back(e->d_name);
    closedir(dir);
    std::sort(listing.names.begin(), listing.names.end());
    listing.open = true;
    return 1;
}

int FS_ReadDir(char *name) {
    if (!listing.open || listing.next >= listing.names.size()) return 0;
    strncpy(name, listing.names[listing.next++].c_str(), 12);
    name[12] = '\0';
    return 1;
}

int FS_OpenForUpdate(const char *path) {
    if (read_only_storage) {
        errno = EROFS;
        return -1;
    }
    return open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
}

int FS_Sync(FILE *file) { return fflush(file) == 0 && fsync(fileno(file)) == 0 ? 1 : 0; }

void FS_WriteFailed(const char *path, int error) { HOST_SaveFailed(path, strerror(error ? error : EIO)); }

void FS_CloseDir() { listing = Listing{}; }

void MCU_InitModules() {
    // Module 0 (CYRF6936) is selected by port B, pin 12; it has a power amplifier.
    Transmitter.module_enable[0] = {0xBBBBBBBB, 1u << 12};
    Transmitter.module_has_pa = 1;
}

namespace {

// A nonempty run of digits in `base` filling the whole text; false on anything else or overflow.
bool parse_whole(const char *text, int base, uint32_t *value) {
    if (!*text) return false;
    uint64_t v = 0;
    for (; *text; text++) {
        const int c = tolower(static_cast<unsigned char>(*text));
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        if (v > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

} // namespace

bool MCU_SetPin(ModulePin *pin, const char *text) {
    ModulePin parsed{};
    if (strcasecmp(text, "None") != 0) {
        uint32_t number;
        switch (toupper(static_cast<unsigned char>(text[0]))) {
        case 'A':
            parsed.port = 0xAAAAAAAA;
            break;
        case 'B':
            parsed.port = 0xBBBBBBBB;
            break;
        case 'C':
            parsed.port = 0xCCCCCCCC;
            break;
        case 'D':
            parsed.port = 0xDDDDDDDD;
            break;
        case 'E':
            parsed.port = 0xEEEEEEEE;
            break;
        case 'G':
            parsed.port = 0xABCDEFAB;
            break;
        case 'F':
        case 'S':
            // A pin on the external module switch: the mask is given in hexadecimal.
            if (!parse_whole(text + 1, 16, &number)) return false;
            parsed = {0xFFFFFFFF, number};
            break;
        default:
            return false;
        }
        if (parsed.port != 0xFFFFFFFF) {
            if (!parse_whole(text + 1, 10, &number) || number > 15) return false;
            parsed.pin = 1u << number;
        }
    }
    *pin = parsed;
    for (int m = 0; m < 4; m++)
        if (pin == &Transmitter.module_enable[m]) return true;
    return false;
}

void MCU_SerialNumber(uint8_t *buffer, int length) {
    static constexpr uint8_t FIXED[12] = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF,
                                          0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const int n = length < 0 ? 0 : length > 12 ? 12 : length;
    if (Transmitter.txid == 0) {
        memcpy(buffer, FIXED, static_cast<size_t>(n));
        return;
    }
    uint32_t state = 0x4D3AB5D0;
    for (int i = 0; i < 4; i++)
        rand32_r(&state, static_cast<uint8_t>(Transmitter.txid >> (8 * i)));
    uint8_t serial[12];
    rand32_r(&state, 0); // w0 is not part of the number
    for (int w = 0; w < 3; w++) {
        const uint32_t word = rand32_r(&state, 0);
        for (int b = 0; b < 4; b++)
            serial[4 * w + b] = static_cast<uint8_t>(word >> (8 * b));
    }
    memcpy(buffer, serial, static_cast<size_t>(n));
}

void fempty(FILE *file) {
    fflush(file);
    const int fd = fileno(file);
    const off_t size = lseek(fd, 0, SEEK_END);
    // Truncating drops the old bytes; growing back fills with zeros. If growing back fails the
    // file stays empty, which still holds none of the old data.
    if (size > 0 && ftruncate(fd, 0) == 0) (void)!ftruncate(fd, size);
    rewind(file);
}
