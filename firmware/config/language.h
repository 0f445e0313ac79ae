// Language files and the translation of texts.
#pragma once
#include <cstdint>
void CONFIG_ReadLang(unsigned idx);
const char *_tr(const char *text);
