// Reading a data log back: the records of a "datalog.bin" as CSV, for a spreadsheet or a script.
#pragma once
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// The value names come from the firmware's current model (its telemetry layout, virtual channel
// names); the caller reads the model first.
// Writes the log as CSV to `out`: a header row "run" and the name of every value chosen in any run
// of the log, in value order (GPS coordinates as two columns), then one row per record with its run
// number (1 for the first run header of the file) and its values; a value its run does not log is
// an empty cell. Timers are whole seconds, telemetry values the signed 16-bit number logged, inputs
// and channels percent, GPS time as "YYYY-MM-DD HH:MM:SS". Returns true when the whole log was
// read; otherwise the rows before the fault are written and *why says what is wrong and where.
bool DATALOG_WriteCsv(std::span<const uint8_t> log, FILE *out, std::string *why);
