// Reads a data log back as CSV. The log describes itself: every run starts with a header holding
// the set of values its records carry, so no settings are needed to split it into records; the
// current model only supplies the names of the values.
#include "emulator/tools/datalog_csv.h"

#include <vector>

#include "firmware/config/model.h"
#include "firmware/datalog.h"

namespace {

bool chosen(const uint8_t *set, unsigned value) { return (set[value / 8] >> (value % 8)) & 1; }

struct Record {
    unsigned run;        // 1-based
    const uint8_t *set;  // the run's chosen values
    const uint8_t *data; // the bytes after the marker
};

int32_t get16(const uint8_t *p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t *p) {
    return p[0] | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

std::string hex_byte(uint8_t b) {
    char text[8];
    snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// Splits the log into records; stops at the end of the logged data or at the first fault.
bool parse(std::span<const uint8_t> log, std::vector<Record> *records, std::string *why) {
    const size_t size = log.size();
    const uint8_t *set = nullptr;
    unsigned run = 0, length = 0;
    size_t p = 0;
    while (p < size) {
        const uint8_t b = log[p];
        if (b == 0) {
            // Free space is zero bytes to the end of the file.
            for (size_t q = p; q < size; q++)
                if (log[q]) {
                    *why = "byte " + hex_byte(log[q]) + " at offset " + std::to_string(q) +
                           " after the end of the log at offset " + std::to_string(p);
                    return false;
                }
            return true;
        }
        if (b == DATALOG_RECORD_MARK) {
            if (!set) {
                *why = "a record before any run header at offset " + std::to_string(p);
                return false;
            }
            if (size - p < length) {
                *why = "the record at offset " + std::to_string(p) + " is cut off (" +
                       std::to_string(size - p) + " of " + std::to_string(length) + " bytes)";
                return false;
            }
            records->push_back({run, set, &log[p + 1]});
            p += length;
            continue;
        }
        if (b != DATALOG_HEADER_ID0 || (p + 1 < size && log[p + 1] != DATALOG_HEADER_ID1)) {
            *why = "byte " + hex_byte(b) + " at offset " + std::to_string(p) +
                   " starts neither a record nor a run header";
            return false;
        }
        if (size - p < DATALOG_HEADER_SIZE) {
            *why = "the run header at offset " + std::to_string(p) + " is cut off (" +
                   std::to_string(size - p) + " of " + std::to_string(DATALOG_HEADER_SIZE) + " bytes)";
            return false;
        }
        set = &log[p + 3];
        length = 1 + DATALOG_GetSize(set);
        run++;
        p += DATALOG_HEADER_SIZE;
    }
    return true;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string field(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string value_name(unsigned v) {
    char name[DATALOG_NAME_LEN];
    DATALOG_Source(name, v);
    // A telemetry id the model's layout does not name still gets a column heading of its own.
    if (!name[0]) return "Telem" + std::to_string(v - DATALOG_FIRST_TELEMETRY + 1);
    return name;
}

std::string value_text(unsigned v, const uint8_t *p) {
    if (v < DATALOG_FIRST_SOURCE) return std::to_string(get16(p));
    if (v < DATALOG_FIRST_GPS) return std::to_string(static_cast<int8_t>(p[0]));
    if (v == DATALOG_FIRST_GPS)
        return std::to_string(static_cast<int32_t>(get32(p))) + "," +
               std::to_string(static_cast<int32_t>(get32(p + 4)));
    const uint32_t word = get32(p);
    if (v == DATALOG_FIRST_GPS + 1) return std::to_string(static_cast<int32_t>(word));
    if (v == DATALOG_FIRST_GPS + 2) return std::to_string(word);
    char text[32];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 2000 + (word >> 26), (word >> 22) & 0x0F,
             (word >> 17) & 0x1F, (word >> 12) & 0x1F, (word >> 6) & 0x3F, word & 0x3F);
    return text;
}

} // namespace

bool DATALOG_WriteCsv(std::span<const uint8_t> log, FILE *out, std::string *why) {
    std::vector<Record> records;
    const bool whole = parse(log, &records, why);

    // The columns: every value some run logs.
    uint8_t used[DATALOG_SOURCE_BYTES] = {};
    for (const Record &r : records)
        for (unsigned i = 0; i < DATALOG_SOURCE_BYTES; i++)
            used[i] |= r.set[i];

    std::string line = "run";
    for (unsigned v = 0; v < NUM_DATALOG_SOURCES; v++) {
        if (!chosen(used, v)) continue;
        if (v == DATALOG_FIRST_GPS)
            line += "," + field(value_name(v) + " lat") + "," + field(value_name(v) + " long");
        else
            line += "," + field(value_name(v));
    }
    fprintf(out, "%s\n", line.c_str());

    for (const Record &r : records) {
        line = std::to_string(r.run);
        const uint8_t *p = r.data;
        for (unsigned v = 0; v < NUM_DATALOG_SOURCES; v++) {
            if (!chosen(used, v)) continue;
            line += ",";
            if (chosen(r.set, v)) {
                line += value_text(v, p);
                p += DATALOG_ValueSize(v);
            } else if (v == DATALOG_FIRST_GPS) {
                line += ",";
            }
        }
        fprintf(out, "%s\n", line.c_str());
    }
    return whole;
}
