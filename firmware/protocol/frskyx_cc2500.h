// FrSky X on the CC2500: the check of one telemetry reply, which the module runs on every reply
// it takes in its receive window. Tests feed it replies of their own through here.
#pragma once
#include <cstdint>

// Checks one reply of `length` bytes against the running module's id and CRC; a valid one sets
// the link values, advances the reply sequence and passes its stream bytes to the sensor parser.
void FRSKYX_CheckTelemetry(const uint8_t *reply, unsigned length);
