// Writes RGB pictures as PNG files.
#pragma once

#include <cstdint>

// `rgb` holds width x height pixels of 3 bytes, rows top to bottom. Returns false (and leaves no
// partial file behind) when the file cannot be written.
bool PNG_WriteRGB(const char *path, const uint8_t *rgb, unsigned width, unsigned height);
