// The data logger: while the model's logging switch is on, appends a record of the chosen values to
// "datalog.bin" at the chosen interval. The file has a fixed size made outside the firmware; the
// logger only fills its zero bytes, from the end of what was logged, and never grows it.
#include "datalog.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "inputs.h"
#include "misc.h"
#include "mixer.h"
#include "target.h"
#include "telemetry.h"
#include "timer.h"
#include "config/language.h"
#include "config/model.h"

namespace {
constexpr char DATALOG_FILE[] = "datalog.bin";
constexpr unsigned NUM_TIMER_VALUES = 4;
constexpr const char *RATE_NAMES[DATALOG_NUM_RATES] = {
    _tr_noop("1 sec"), _tr_noop("5 sec"), _tr_noop("10 sec"), _tr_noop("30 sec"), _tr_noop("60 sec")};
constexpr uint32_t RATE_MS[DATALOG_NUM_RATES] = {1000, 5000, 10000, 30000, 60000};
constexpr const char *GPS_NAMES[] = {_tr_noop("GPS Coords"), _tr_noop("GPS Alt."), _tr_noop("GPS Speed"),
                                     _tr_noop("GPS Time")};
constexpr unsigned NUM_VALUES = DATALOG_FIRST_GPS + sizeof(GPS_NAMES) / sizeof(GPS_NAMES[0]);
static_assert(NUM_VALUES == NUM_DATALOG_SOURCES && DATALOG_SOURCE_BYTES == DATALOG_HEADER_SIZE - 3);
constexpr uint32_t SETTINGS_CHANGED_DELAY_MS = 4000;
// Positions stay within 32 bits; a larger file is used up to this size only.
constexpr off_t MAX_FILE_SIZE = 0x7FFFFFFF;

constexpr unsigned value_size(unsigned value) {
    if (value < DATALOG_FIRST_SOURCE) return 2;
    if (value < DATALOG_FIRST_GPS) return 1;
    if (value == DATALOG_FIRST_GPS) return 8;
    return value < NUM_VALUES ? 4 : 0;
}
constexpr unsigned all_values_size() {
    unsigned size = 0;
    for (unsigned v = 0; v < NUM_VALUES; v++)
        size += value_size(v);
    return size;
}
// A header and a record with every value chosen.
constexpr unsigned MAX_WRITE = DATALOG_HEADER_SIZE + 1 + all_values_size();

FILE *fh;                // the open log, or none
uint32_t dlog_size;      // its size, fixed for the run
uint32_t dlog_pos;       // where the next byte goes
uint32_t next_update;    // clock ms of the next record
unsigned data_size;      // data bytes of a record with the current settings
bool need_header_update; // the next record starts a new run
int open_error = ENOENT; // why there is no open log: 0 while there is, else an errno value

int32_t clamp_value(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

bool chosen(const uint8_t *set, unsigned value) { return (set[value / 8] >> (value % 8)) & 1; }

void put16(uint8_t *&p, uint32_t v) {
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t *&p, uint32_t v) {
    put16(p, v);
    put16(p, v >> 16);
}

// Appends the bytes of loggable value `v` as read now.
void put_value(uint8_t *&p, unsigned v) {
    if (v < NUM_TIMER_VALUES) {
        // Whole seconds; a value beyond 16 bits (a permanent timer past nine hours) holds at the
        // limit rather than wrapping to the other sign.
        const int32_t s = clamp_value(TIMER_GetValue(v) / 1000, -32768, 32767);
        put16(p, static_cast<uint32_t>(s));
    } else if (v < DATALOG_FIRST_SOURCE) {
        // The low 16 bits, so both signed and unsigned values of up to 16 bits come back whole.
        put16(p, static_cast<uint32_t>(TELEMETRY_GetValue(v - DATALOG_FIRST_TELEMETRY + 1)));
    } else if (v < DATALOG_FIRST_GPS) {
        const int32_t value = MIXER_GetSourceVal(v - DATALOG_FIRST_SOURCE + 1, APPLY_SAFETY | APPLY_SCALAR);
        *p++ = static_cast<uint8_t>(clamp_value(value / 100, -128, 127));
    } else if (v == DATALOG_FIRST_GPS) {
        put32(p, static_cast<uint32_t>(Telemetry.gps.latitude));
        put32(p, static_cast<uint32_t>(Telemetry.gps.longitude));
    } else if (v == DATALOG_FIRST_GPS + 1) {
        put32(p, static_cast<uint32_t>(Telemetry.gps.altitude));
    } else if (v == DATALOG_FIRST_GPS + 2) {
        put32(p, Telemetry.gps.velocity);
    } else {
        put32(p, Telemetry.gps.time);
    }
}

// Reads the file through a window of its bytes, so that finding the end of a full log costs a few
// reads rather than one per record.
struct Scan {
    uint8_t buf[2048];
    uint32_t base = 0, len = 0;
    bool error = false;
    // Copies up to n bytes at p into out; returns how many the file holds there.
    unsigned peek(uint32_t p, uint8_t *out, unsigned n) {
        if (p < base || p + n > base + len) {
            base = p;
            len = 0;
            if (fseek(fh, static_cast<long>(p), SEEK_SET) == 0)
                len = static_cast<uint32_t>(fread(buf, 1, sizeof buf, fh));
            if (ferror(fh)) error = true;
        }
        const uint32_t have = len - (p - base);
        const unsigned count = have < n ? have : n;
        memcpy(out, buf + (p - base), count);
        return count;
    }
};

// End of the logged data: runs of a header and its records, then zero bytes. A record's length
// comes from the chosen-value set of the header before it (a record before any header is its
// marker alone). An end past the size of the file (a cut record) counts as a full file.
uint32_t find_end(Scan &scan) {
    uint32_t p = 0, length = 1;
    uint8_t item[DATALOG_HEADER_SIZE];
    while (p < dlog_size) {
        const unsigned n = scan.peek(p, item, DATALOG_HEADER_SIZE);
        if (n == 0 || item[0] == 0) return p;
        if (item[0] == DATALOG_RECORD_MARK) {
            p += length;
        } else {
            if (n < DATALOG_HEADER_SIZE) return dlog_size; // a header cut by the end of the file
            p += DATALOG_HEADER_SIZE;
            length = 1 + DATALOG_GetSize(item + 3);
        }
    }
    return dlog_size;
}

void close_log(int error) {
    if (fh) fclose(fh);
    fh = nullptr;
    dlog_size = dlog_pos = 0;
    open_error = error;
}

// The failed write is reported once and logging stops for the run; bytes of it that reached the
// file are cleared again, so the log still ends where its last whole record ends.
void write_failed(int error, size_t written) {
    if (written) {
        static constexpr uint8_t zeros[MAX_WRITE] = {};
        clearerr(fh);
        if (fseek(fh, static_cast<long>(dlog_pos), SEEK_SET) == 0) (void)!fwrite(zeros, 1, written, fh);
    }
    close_log(error ? error : EIO);
    FS_WriteFailed(DATALOG_FILE, error ? error : EIO);
}

} // namespace

unsigned DATALOG_ValueSize(unsigned value) { return value_size(value); }

unsigned DATALOG_GetSize(const uint8_t *set) {
    unsigned size = 0;
    for (unsigned v = 0; v < NUM_VALUES; v++)
        if (!set || chosen(set, v)) size += value_size(v);
    return size;
}

void DATALOG_Init() {
    close_log(0);
    // Only a regular file of that name is used: never a link, which would carry records into
    // whatever file it points to, nor a device or a folder. It is never created.
    errno = 0;
    const int fd = FS_OpenForUpdate(DATALOG_FILE);
    if (fd < 0) {
        open_error = errno ? errno : EIO;
        return;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !(fh = fdopen(fd, "r+b"))) {
        close(fd);
        open_error = EINVAL;
        return;
    }
    setvbuf(fh, nullptr, _IONBF, 0);
    dlog_size = static_cast<uint32_t>(st.st_size < MAX_FILE_SIZE ? st.st_size : MAX_FILE_SIZE);
    Scan scan;
    dlog_pos = find_end(scan);
    // A file that cannot be read cannot be trusted to hold zero bytes where it seems to end.
    if (scan.error) close_log(EIO);
    data_size = DATALOG_GetSize(Model.datalog.source);
    next_update = CLOCK_getms();
    need_header_update = true;
}

void DATALOG_UpdateState() {
    next_update = CLOCK_getms() + SETTINGS_CHANGED_DELAY_MS;
    data_size = DATALOG_GetSize(Model.datalog.source);
    need_header_update = true;
}

void DATALOG_Reset() {
    if (fh) {
        fempty(fh);
        // The size is taken again: if the file could not be grown back it is now empty.
        struct stat st;
        const off_t size = fstat(fileno(fh), &st) == 0 ? st.st_size : 0;
        dlog_size = static_cast<uint32_t>(size < MAX_FILE_SIZE ? size : MAX_FILE_SIZE);
        dlog_pos = 0;
    }
    DATALOG_UpdateState();
}

int DATALOG_OpenError() { return open_error; }

uint32_t DATALOG_Remaining() { return fh ? dlog_size - dlog_pos : 0; }

void DATALOG_Update() {
    if (!fh || !MIXER_SourceAsBoolean(Model.datalog.enable)) return;
    // Room for the whole record, and for the run header when one is due, so the file never grows.
    const unsigned length = (need_header_update ? DATALOG_HEADER_SIZE : 0) + 1 + data_size;
    if (dlog_size - dlog_pos < length) return;
    const uint32_t now = CLOCK_getms();
    if (static_cast<int32_t>(now - next_update) < 0) return;

    uint8_t buffer[MAX_WRITE];
    uint8_t *p = buffer;
    if (need_header_update) {
        *p++ = DATALOG_HEADER_ID0;
        *p++ = DATALOG_HEADER_ID1;
        *p++ = Model.datalog.rate;
        memcpy(p, Model.datalog.source, DATALOG_SOURCE_BYTES);
        p += DATALOG_SOURCE_BYTES;
    }
    next_update = now + (Model.datalog.rate < DATALOG_NUM_RATES ? RATE_MS[Model.datalog.rate] : RATE_MS[0]);
    *p++ = DATALOG_RECORD_MARK;
    for (unsigned v = 0; v < NUM_VALUES; v++)
        if (chosen(Model.datalog.source, v)) put_value(p, v);
    // The settings may have changed without DATALOG_UpdateState; the record is what was written.
    const size_t size = static_cast<size_t>(p - buffer);
    if (size > dlog_size - dlog_pos) return;

    // Header and record go out in one unbuffered write, so the file never holds a header alone.
    errno = 0;
    size_t written = 0;
    if (fseek(fh, static_cast<long>(dlog_pos), SEEK_SET) != 0) {
        write_failed(errno, 0);
        return;
    }
    written = fwrite(buffer, 1, size, fh);
    if (written != size) {
        write_failed(errno, written);
        return;
    }
    dlog_pos += static_cast<uint32_t>(size);
    need_header_update = false;
}

void DATALOG_ApplyMask(unsigned value, bool on) {
    if (value >= NUM_VALUES) return;
    const uint8_t bit = static_cast<uint8_t>(1u << (value % 8));
    if (on)
        Model.datalog.source[value / 8] |= bit;
    else
        Model.datalog.source[value / 8] &= static_cast<uint8_t>(~bit);
}

const char *DATALOG_RateString(unsigned rate) {
    return rate < DATALOG_NUM_RATES ? _tr(RATE_NAMES[rate]) : "";
}

const char *DATALOG_Source(char *buffer, unsigned value) {
    if (value < NUM_TIMER_VALUES) return TIMER_Name(buffer, value);
    if (value < DATALOG_FIRST_SOURCE) return TELEMETRY_Name(buffer, value - DATALOG_FIRST_TELEMETRY + 1);
    if (value < DATALOG_FIRST_GPS)
        return INPUT_SourceName({buffer, DATALOG_NAME_LEN}, value - DATALOG_FIRST_SOURCE + 1);
    strlcpy(buffer, value < NUM_VALUES ? _tr(GPS_NAMES[value - DATALOG_FIRST_GPS]) : "", DATALOG_NAME_LEN);
    return buffer;
}
