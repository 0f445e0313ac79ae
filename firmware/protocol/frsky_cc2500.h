// FrSky D8 (two-way) and V8 (one-way) on the CC2500: the pieces other modules and the tests reach.
// The sensor-hub decoder belongs to the two-way module and serves every FrSky module that carries
// hub data in its telemetry; its state lives here, once, as only one module runs at a time.
#pragma once
#include <cstdint>

// Back to an idle hub parser with no partial values, cells or current integration.
void FRSKY_ResetHub();
// One byte of the hub stream: frames 0x5E id low high 0x5E, 0x5D escaping the next byte.
void FRSKY_ParseTelemStream(uint8_t byte);
// One hub value into the FrSky layout of the telemetry store.
void FRSKY_ProcessHubPacket(uint8_t id, uint16_t value);
// Clears the altitude reference and the discharge accumulator and raises the minimum cell.
void FRSKY_ResetTelemetry();

// The FrSky layout's compound values, for the hub handler and for modules whose sensor frames carry
// the same values in other encodings.
// Replaces one cell voltage (cells 0 to 5, others ignored) and keeps the sum of all cells in step.
void FRSKY_SetCell(unsigned cell, int32_t voltage);
// The minimum cell: the lowest of cells 0 to `cells` - 1 (at most six; none when 0).
void FRSKY_SetMinCell(unsigned cells);
// An altitude in cm; the first one becomes the model's ground level, the store holds the height above it.
void FRSKY_SetAltitude(int32_t altitude);
// Current in tenths of an amp; the discharge in mAh integrates it over the ms between values.
void FRSKY_SetCurrent(int32_t current);
// The packed GPS time from year (counted from 2000), month, day, hour, minute and second.
void FRSKY_SetGpsTime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                      uint32_t second);

// The two-way module's check of one reply of `length` bytes against its id: a valid one sets the
// link values and passes its stream bytes to the hub parser. Tests feed it replies of their own.
void FRSKY2WAY_ParseReply(const uint8_t *reply, unsigned length);
