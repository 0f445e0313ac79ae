// The window's mouse gimbals (F5): a window "Sticks" beside the transmitter with one square
// gimbal per stick and a slider per knob, which move the emulated controls over the whole
// -10000..10000 range instead of the keys' 11 steps.
#pragma once

// Gimbal and slider geometry, for the tests: a gimbal is GIMBAL_SIZE pixels square, a slider
// GIMBAL_SIZE pixels wide; pixel p (0 at the left or, for a gimbal's vertical axis, the bottom)
// is position p * STICKS_STEP - 10000.
constexpr int STICKS_GIMBAL_SIZE = 161, STICKS_STEP = 125;
static_assert((STICKS_GIMBAL_SIZE - 1) * STICKS_STEP == 20000);

// Opens the window beside the transmitter's at (x, y, w), or closes it when it is open.
void STICKS_Toggle(int x, int y, int w);
