// The firmware's small printf: every text written to a file or a buffer goes through it.
// Conversions: %[0][width][l](d|u|x|X|c|s|%). There is no precision and no left alignment; any
// other conversion character is dropped and takes no argument.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdio>

#define TFP_FORMAT(f, a) __attribute__((format(printf, f, a)))

// Formats `format` with `args`, handing every output character to `putf(putp, c)`.
void tfp_format(void *putp, void (*putf)(void *putp, char c), const char *format, va_list args);
// No size limit; the buffer is terminated after every character. Returns the characters written.
int tfp_sprintf(char *buffer, const char *format, ...) TFP_FORMAT(2, 3);
// Writes at most size - 1 characters, then terminates (nothing with size 0). Returns the length
// the whole text would have.
int tfp_snprintf(char *buffer, size_t size, const char *format, ...) TFP_FORMAT(3, 4);
// Character by character to a C file stream; errors show in ferror(file).
void tfp_fprintf(FILE *file, const char *format, ...) TFP_FORMAT(2, 3);
// Console output, discarded on the desktop.
void tfp_printf(const char *format, ...) TFP_FORMAT(1, 2);
