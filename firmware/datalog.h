// The data logger: records chosen values into "datalog.bin" while the model's logging switch is on.
#pragma once
#include <cstdint>

enum {
    DATALOG_NUM_RATES = 5,
    DATALOG_NAME_LEN = 24,
    DATALOG_HEADER_SIZE = 20, // a run header: 3, 126, the interval index, the chosen-value set
    DATALOG_HEADER_ID0 = 3,
    DATALOG_HEADER_ID1 = 126,
    DATALOG_RECORD_MARK = 0xFF, // first byte of every record
    DATALOG_FIRST_TELEMETRY = 4,
    DATALOG_FIRST_SOURCE = 62,
    DATALOG_FIRST_GPS = 126,
};

// At start-up: opens the existing log file (a missing one leaves logging off for the run), finds the
// end of what was logged and requests a run header before the next record.
void DATALOG_Init();
// Every 100 ms: writes a record when one is due.
void DATALOG_Update();
// After the settings changed: the next record comes 4 s from now and starts a new run.
void DATALOG_UpdateState();
// Erases the log: the whole file becomes zero bytes, keeping its size.
void DATALOG_Reset();
// Why there is no log to fill or erase: 0 while the file is open, else the errno value of what
// failed (ENOENT the file is missing, EROFS or EACCES it cannot be written, EIO a failed read or
// write, EINVAL it is no regular file).
int DATALOG_OpenError();
// Bytes left between the write position and the end of the file (0 without a file).
uint32_t DATALOG_Remaining();
// Data size of one record (without its marker) for a chosen-value set; every value for nullptr.
unsigned DATALOG_GetSize(const uint8_t *set);
// Bytes one loggable value takes in a record (0 past the last value).
unsigned DATALOG_ValueSize(unsigned value);
// Chooses or drops a loggable value in the model's settings.
void DATALOG_ApplyMask(unsigned value, bool on);
// The values are numbered 0..NUM_DATALOG_SOURCES - 1 (config/model.h); a chosen-value set holds
// DATALOG_SOURCE_BYTES bytes, bit i of byte i / 8 for value i.
// Name of loggable value 0..129 (DATALOG_NAME_LEN bytes of buffer), and of logging interval 0..4.
const char *DATALOG_Source(char *buffer, unsigned value);
const char *DATALOG_RateString(unsigned rate);
