// The Flysky module's A7105 set-up, which the radio test shares.
#pragma once

// Writes the id and the register image ("CX20" receivers' values when `cx20`) and runs the filter
// bank and two VCO calibrations, then sets the VCO band by hand; false at the first calibration
// that fails or does not end in time (the rest is not written).
bool FLYSKY_SetupChip(bool cx20);
