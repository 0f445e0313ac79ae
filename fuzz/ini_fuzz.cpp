// Fuzzes the INI parser with arbitrary bytes: every pair it hands over must be trimmed and fit the
// parser's buffers, and the reported line must be one of the lines read.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/ini.h"

namespace {

volatile size_t sink;
struct Seen {
    int calls;
    size_t bytes;
};

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool trimmed(const char *s) {
    const size_t n = strlen(s);
    return n == 0 ||
           (!isspace(static_cast<unsigned char>(s[0])) && !isspace(static_cast<unsigned char>(s[n - 1])));
}

int handler(void *user, const char *section, const char *name, const char *value) {
    auto *seen = static_cast<Seen *>(user);
    check(strlen(section) < INI_MAX_SECTION);
    check(strlen(name) + strlen(value) < INI_MAX_LINE);
    check(trimmed(name) && trimmed(value));
    seen->calls++;
    seen->bytes += strlen(section) + strlen(name) + strlen(value);
    // Reject some pairs so the error paths run too.
    return name[0] == 'x' ? 0 : name[0] == 'y' ? -1 : 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
    if (!f) return 0;
    Seen seen{0, 0};
    const int result = ini_parse_file(f, handler, &seen);
    fclose(f);
    size_t lines = 1;
    for (size_t i = 0; i < size; i++)
        lines += data[i] == '\n';
    // A line longer than the buffer counts as several lines, at most one per 199 bytes.
    check(result >= 0 && static_cast<size_t>(result) <= lines + size / (INI_MAX_LINE - 1));
    sink = seen.bytes + static_cast<size_t>(seen.calls) + static_cast<size_t>(result);
    return 0;
}
