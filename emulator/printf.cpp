// The firmware's printf-style formatter and its front ends (buffer, bounded buffer, file stream,
// console). It knows only what the firmware uses: %d %u %x %X %c %s %% with an optional zero flag
// and width.
#include <cstdint>

#include "firmware/tfp_printf.h"

namespace {

// A width larger than any text the firmware writes; it bounds the fill loop on a hostile format.
constexpr unsigned MAX_WIDTH = 1000;

void put_padded(void *putp, void (*putf)(void *, char), unsigned width, char fill, const char *sign,
                const char *text) {
    unsigned len = 0;
    for (const char *p = sign; *p; p++)
        len++;
    for (const char *p = text; *p; p++)
        len++;
    // With zero fill the sign comes first ("-007"); with spaces it stays next to the digits.
    if (fill == '0')
        for (; *sign; sign++)
            putf(putp, *sign);
    for (; len < width; len++)
        putf(putp, fill);
    for (; *sign; sign++)
        putf(putp, *sign);
    for (; *text; text++)
        putf(putp, *text);
}

// Digits of `value` in `base` into `out` (at least 23 bytes), most significant first.
void to_digits(unsigned long long value, unsigned base, bool upper, char *out) {
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = digits[value % base];
        value /= base;
    } while (value);
    while (n)
        *out++ = tmp[--n];
    *out = '\0';
}

} // namespace

void tfp_format(void *putp, void (*putf)(void *, char), const char *format, va_list args) {
    char digits[24];
    for (char ch; (ch = *format++);) {
        if (ch != '%') {
            putf(putp, ch);
            continue;
        }
        char fill = ' ';
        unsigned width = 0;
        bool is_long = false;
        ch = *format++;
        if (ch == '0') {
            fill = '0';
            ch = *format++;
        }
        while (ch >= '0' && ch <= '9') {
            width = width * 10 + static_cast<unsigned>(ch - '0');
            if (width > MAX_WIDTH) width = MAX_WIDTH;
            ch = *format++;
        }
        if (ch == 'l') {
            is_long = true;
            ch = *format++;
        }
        switch (ch) {
        case '\0':
            return;
        case 'd': {
            const long long v = is_long ? va_arg(args, long) : va_arg(args, int);
            const unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v) : v;
            to_digits(mag, 10, false, digits);
            put_padded(putp, putf, width, fill, v < 0 ? "-" : "", digits);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            const unsigned long long v = is_long ? va_arg(args, unsigned long) : va_arg(args, unsigned);
            to_digits(v, ch == 'u' ? 10 : 16, ch == 'X', digits);
            put_padded(putp, putf, width, fill, "", digits);
            break;
        }
        case 'c': {
            const char text[2] = {static_cast<char>(va_arg(args, int)), '\0'};
            if (text[0] == '\0') {
                for (unsigned i = 1; i < width; i++)
                    putf(putp, ' ');
                putf(putp, '\0');
            } else {
                put_padded(putp, putf, width, ' ', "", text);
            }
            break;
        }
        case 's': {
            const char *text = va_arg(args, const char *);
            put_padded(putp, putf, width, ' ', "", text ? text : "");
            break;
        }
        case '%':
            putf(putp, '%');
            break;
        default:
            break; // unknown conversion: dropped, takes no argument
        }
    }
}

namespace {

void put_unbounded(void *p, char c) {
    char **out = static_cast<char **>(p);
    *(*out)++ = c;
    **out = '\0';
}

struct Bounded {
    char *buffer;
    size_t size;
    size_t count; // characters produced, written or not
};

void put_bounded(void *p, char c) {
    auto *b = static_cast<Bounded *>(p);
    if (b->count + 1 < b->size) b->buffer[b->count] = c;
    b->count++;
}

void put_file(void *p, char c) { fputc(static_cast<unsigned char>(c), static_cast<FILE *>(p)); }

void put_nothing(void *, char) {}

} // namespace

int tfp_sprintf(char *buffer, const char *format, ...) {
    char *out = buffer;
    *out = '\0';
    va_list args;
    va_start(args, format);
    tfp_format(&out, put_unbounded, format, args);
    va_end(args);
    return static_cast<int>(out - buffer);
}

int tfp_snprintf(char *buffer, size_t size, const char *format, ...) {
    Bounded b{buffer, size, 0};
    va_list args;
    va_start(args, format);
    tfp_format(&b, put_bounded, format, args);
    va_end(args);
    if (size) buffer[b.count < size ? b.count : size - 1] = '\0';
    return static_cast<int>(b.count);
}

void tfp_fprintf(FILE *file, const char *format, ...) {
    va_list args;
    va_start(args, format);
    tfp_format(file, put_file, format, args);
    va_end(args);
}

void tfp_printf(const char *format, ...) {
    va_list args;
    va_start(args, format);
    tfp_format(nullptr, put_nothing, format, args);
    va_end(args);
}
