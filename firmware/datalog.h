// The data logger.
#pragma once
void DATALOG_Init();
void DATALOG_Update();

// ---- used by the model file; not built yet ---------------------------------------------------------
enum { DATALOG_NUM_RATES = 5, DATALOG_NAME_LEN = 24 };
// Name of loggable value 0..129 (DATALOG_NAME_LEN bytes of buffer), and of logging interval 0..4.
const char *DATALOG_Source(char *buffer, unsigned value);
const char *DATALOG_RateString(unsigned rate);
