// Placeholders of the transmitter hardware the desktop does not have, and the file system: the
// transmitter's flash is the host directory tree below the start directory.
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "firmware/config/tx.h"
#include "firmware/target.h"

void PWR_Init() {}
void UART_Initialize() {}
void Initialize_ButtonMatrix() {}
void SPIFlash_Init() {}
void SPI_FlashBlockWriteEnable(unsigned) {}
void SPITouch_Init() {}
void BACKLIGHT_Init() {}
void BACKLIGHT_Brightness(unsigned) {}
void PPMin_TIM_Init() {}
void SPI_ProtoInit() {}
void USB_Enable() {}
void USB_Disable() {}
void TOUCH_Handler() {}

namespace {
DIR *open_dir;
}

int FS_Mount() { return chdir("filesystem/voza7d-256") == 0 ? 1 : 0; }

int FS_OpenDir(const char *path) {
    FS_CloseDir();
    open_dir = opendir(path);
    return open_dir ? 1 : 0;
}

int FS_ReadDir(char *name) {
    if (!open_dir)
        return 0;
    const dirent *e = readdir(open_dir);
    if (!e)
        return 0;
    strncpy(name, e->d_name, 12);
    name[12] = '\0';
    return 1;
}

void FS_CloseDir() {
    if (open_dir)
        closedir(open_dir);
    open_dir = nullptr;
}

void MCU_InitModules() {
    // Module 0 (CYRF6936) is selected by port B, pin 12; it has a power amplifier.
    Transmitter.module_enable[0] = {0xBBBBBBBB, 1u << 12};
    Transmitter.module_has_pa = 1;
}
