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

// The two-way module's check of one reply of `length` bytes against its id: a valid one sets the
// link values and passes its stream bytes to the hub parser. Tests feed it replies of their own.
void FRSKY2WAY_ParseReply(const uint8_t *reply, unsigned length);
