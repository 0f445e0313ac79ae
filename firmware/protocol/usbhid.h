// The USB joystick's report builder, for the benchmark.
#pragma once
#include <cstdint>

constexpr unsigned USBHID_REPORT_LEN = 9;

// Writes the report of the channels the running joystick sends: eight signed axes, then the buttons.
void USBHID_BuildReport(int8_t *report);
