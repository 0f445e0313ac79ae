// Channel traces: one CSV row per mixer pass (`ms,Ch1,...`, the values on the scale where 10000 is
// 100 %), written by the headless `trace` command and the --trace option.
//
// The interrupt work calls TRACE_Pass after each mixer pass, which only records the row (rows with
// the same values at a steady step as one run); a writer thread formats and writes them. Headless
// the pass waits when the writer is far behind; in the window (TRACE_Start with `threaded`) it may
// not wait, and a row that finds no room is dropped and counted in the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Opens `path` and writes the header for the output channels `channels` (indices 0..15; empty:
// all 16). False, with the reason in `why`, when the file cannot be opened or written; a trace
// already running goes on unchanged then. Otherwise a running trace is stopped first.
bool TRACE_Start(const char *path, std::span<const uint8_t> channels, bool threaded, std::string *why);
// Writes what is left and closes the file. A write that failed during the trace is reported once
// (HOST_ReportError), so that a clean exit status becomes 1.
void TRACE_Stop();
// One mixer pass happened: records the emulated time and the traced channels.
void TRACE_Pass();
// Whether a trace runs (every mixer pass must then record its row).
bool TRACE_Active();
