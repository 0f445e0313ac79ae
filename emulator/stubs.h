// What the hardware placeholders were last told, for the front ends and the tests: the backlight
// level and whether flash writes are allowed.
#pragma once

unsigned STUBS_Backlight();
bool STUBS_FlashWritesEnabled();
