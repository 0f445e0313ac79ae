// The model record and its file.
#pragma once
#include <cstdint>
uint8_t CONFIG_GetCurrentModel();
int CONFIG_ReadModel(int model_num);
void CONFIG_SaveModelIfNeeded();
