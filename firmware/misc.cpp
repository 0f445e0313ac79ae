// Small shared utilities and the firmware's version text.
#include "misc.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "battery.h"
#include "buttons.h"
#include "target.h"

// Gives the rest of the firmware small helpers for checksums, text decoding and copying, number
// parsing, random values and blocking waits. The decimal parsers share one range-checked strtoll
// wrapper, so malformed or out-of-range text yields 0, which callers cannot tell from a real zero.
// Two pieces of state are shared: the generator's seed and the scratch text buffer, which each
// copy overwrites. The waits run outside the main loop, so they watch the power switch themselves.
const char QuorvantaVersion[] = "emu_voza7d-256-v5.0.0-2019-08-26";

char tempstring[TEMPSTRING_LEN];

namespace {
uint32_t rand_seed = RAND_SEED_INIT;
} // namespace

void USB_Connect() {
    USB_Enable();
    // Nothing else refreshes the screen in USB mode: show the picture drawn before the wait.
    LCD_DrawStop();
    LCD_ForceUpdate();
    while (!PWR_CheckPowerSwitch())
        PWR_Sleep();
    PWR_Shutdown();
}

// Works bit by bit, low bit first, without a table. A length of 0 returns 0, since the all-ones
// start value is inverted straight away.
uint32_t Crc(const void *data, size_t length) {
    const auto *p = static_cast<const uint8_t *>(data);
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; i++) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; bit++)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0u);
    }
    return ~crc;
}

// The lead byte gives the count of continuation bytes and the top bits, and each continuation byte
// then adds six bits. For 0xC3 0xA9, 3 shifted left by six plus 0x29 gives 0xE9. On nullptr `code`
// stays unwritten. At an empty string the result points past the terminator, so callers must test
// for the end first.
const char *utf8_to_u32(const char *text, uint32_t *code) {
    const auto lead = static_cast<uint8_t>(*text);
    unsigned extra;
    uint32_t value;
    if (lead < 0x80) {
        extra = 0;
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
        extra = 4;
        value = lead & 0x03;
    } else if ((lead & 0xFE) == 0xFC) {
        extra = 5;
        value = lead & 0x01;
    } else {
        return nullptr;
    }
    text++;
    for (unsigned i = 0; i < extra; i++) {
        // A terminator inside the sequence ends it there, so the caller never reads past the text.
        if (*text == '\0') break;
        value = (value << 6) | (static_cast<uint8_t>(*text) & 0x3F);
        text++;
    }
    *code = value;
    return text;
}

size_t strlcpy(char *dst, const char *src, size_t size) {
    size_t len = 0;
    while (src[len])
        len++;
    if (size) {
        // With size 4 and "hello", n is 3, "hel" is stored and 5 returned; a result of at least
        // `size` means the text was cut.
        const size_t n = len < size - 1 ? len : size - 1;
        for (size_t i = 0; i < n; i++)
            dst[i] = src[i];
        dst[n] = '\0';
    }
    return len;
}

namespace {
// strtoll over the leading number; false when there is none or it lies outside lo..hi (an
// overflow of long long itself comes back clamped, so outside any 32-bit range).
bool leading_number(const char *text, long long lo, long long hi, long long *value, const char **end) {
    char *stop;
    // strtoll sets errno only on failure, so an old ERANGE would otherwise reject a good number.
    errno = 0;
    const long long v = strtoll(text, &stop, 10);
    *end = stop;
    if (stop == text || errno == ERANGE || v < lo || v > hi) return false;
    *value = v;
    return true;
}
} // namespace

int exact_atoi(const char *text) {
    long long value;
    const char *end;
    if (!leading_number(text, INT_MIN, INT_MAX, &value, &end) || *end != '\0') return 0;
    return static_cast<int>(value);
}

int lead_atoi(const char *text) {
    long long value;
    const char *end;
    return leading_number(text, INT_MIN, INT_MAX, &value, &end) ? static_cast<int>(value) : 0;
}

uint32_t lead_atou(const char *text) {
    long long value;
    const char *end;
    // "-1" passes the range check and the cast makes it 4294967295.
    return leading_number(text, INT32_MIN, UINT32_MAX, &value, &end) ? static_cast<uint32_t>(value) : 0;
}

uint32_t lead_hextou(const char *text) {
    // Digits only after the optional white space and prefix: strtoull would take a sign too.
    const char *p = text;
    while (isspace(static_cast<unsigned char>(*p)))
        p++;
    // The prefix is skipped only when a hex digit follows, so "0x" alone reads as the digit 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isxdigit(static_cast<unsigned char>(p[2]))) p += 2;
    if (!isxdigit(static_cast<unsigned char>(*p))) return 0;
    char *end;
    errno = 0;
    const unsigned long long v = strtoull(p, &end, 16);
    if (errno == ERANGE || v > UINT32_MAX) return 0;
    return static_cast<uint32_t>(v);
}

uint32_t rand32_r(uint32_t *state, uint8_t byte) {
    uint32_t *s = state ? state : &rand_seed;
    uint32_t v = *s;
    for (int i = 0; i < 8; i++) {
        const uint32_t feedback = (v & 1) ? LFSR_FEEDBACK : 0;
        const uint32_t in = static_cast<uint32_t>((byte >> i) & 1) << LFSR_INTAP;
        // The inversion keeps an all-zero state from sticking at zero when zero bits are fed in.
        v = ~((v >> 1) ^ feedback ^ in);
    }
    *s = v;
    return v;
}

uint32_t rand32() { return rand32_r(nullptr, 0); }

bool fexists(const char *path) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    fclose(f);
    return true;
}

namespace {
constexpr uint32_t ENTER_MASK = CHAN_ButtonMask(BUT_ENTER);

void wait_enter(bool pressed) {
    for (;;) {
        // The main loop is not running here, so the watchdog must be reset on every turn.
        CLOCK_ResetWatchdog();
        if (((ScanButtons() & ENTER_MASK) != 0) == pressed) return;
        if (PWR_CheckPowerSwitch()) PWR_Shutdown();
        CLOCK_Idle();
    }
}
} // namespace

void wait_press() { wait_enter(true); }
void wait_release() { wait_enter(false); }

void Delay(uint32_t count) {
    // The volatile counter stops the compiler from removing the empty loop.
    for (volatile uint32_t i = 0; i < count;) {
        i = i + 1;
    }
}

char *tempstring_cpy(const char *text) {
    strlcpy(tempstring, text, sizeof(tempstring));
    return tempstring;
}
